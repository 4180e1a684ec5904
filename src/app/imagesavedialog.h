#pragma once
// TImageSaveDialog: the dialog "Save Pages As Images" opens. Qt's own file
// dialog with the seven format rows, the first one chosen at first, and
// under them the options of the formats that have any: the JPEG quality
// (80 at first), the TIFF compression (none at first) and the PNG
// compression level (5 at first). Each page is written with them.
#include <QFileDialog>

#include "common/pxioparams.h"

class QComboBox;
class QSpinBox;

namespace quill {

class TImageSaveDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TImageSaveDialog(QWidget* parent = nullptr);

  // The rows, each its text and then its pattern in the last parentheses.
  static const QStringList& FilterRows();

  // Puts the options chosen into a page's record.
  void ApplyOptions(TIOParamsVals& params) const;

 private:
  QSpinBox* jpegQuality_ = nullptr;
  QComboBox* tiffCompression_ = nullptr;
  QSpinBox* pngCompression_ = nullptr;
};

}  // namespace quill
