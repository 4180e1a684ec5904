#pragma once
// TPdfSaveDialog: the dialog "Save Pages to Adobe Acrobat format file" opens.
// Qt's own file dialog with one row, "Adobe Acrobat (*.pdf)", and under it
// how the pages are stored in the document:
//
//   ( ) JPEG, quality [90]   about 2.4 MB
//   ( ) Lossless (LZW)       about 21 MB
//   ( ) None (largest)       56 MB
//
// beside each choice the size the document of the current pages would
// have. JPEG at quality 90 is chosen at first; the choice made when the
// dialog is accepted is kept in the program's settings, when it has any,
// and comes back at the next start.
#include <QFileDialog>
#include <cstdint>
#include <functional>

#include "common/pxioparams.h"

class QLabel;
class QRadioButton;
class QSettings;
class QSpinBox;

namespace quill {

class TPdfSaveDialog : public QFileDialog {
  Q_OBJECT

 public:
  static constexpr int kMinimumQuality = 50;
  static constexpr int kMaximumQuality = 100;
  static constexpr int kDefaultQuality = 90;

  explicit TPdfSaveDialog(QWidget* parent = nullptr);

  // The document's bytes for a compression and JPEG quality; 0 when there
  // are no pages.
  using TSizeEstimate = std::function<uint64_t(TPdfCompression compression, int jpegQuality)>;
  // Shows the sizes `estimate` gives beside the choices, now and whenever
  // the quality changes.
  void ShowSizes(TSizeEstimate estimate);

  // The choice: PdfJpeg, PdfLzw or PdfRaw, and the JPEG quality.
  TPdfCompression Compression() const;
  int JpegQuality() const;
  void SetChoice(TPdfCompression compression, int jpegQuality);

  // Takes the choice kept in `settings` (none: the first choice) and keeps
  // each accepted one there; null keeps nothing.
  void UseSettings(QSettings* settings);

  void done(int result) override;

 private:
  void UpdateSizes();

  QRadioButton* jpeg_ = nullptr;
  QRadioButton* lzw_ = nullptr;
  QRadioButton* none_ = nullptr;
  QSpinBox* quality_ = nullptr;
  QLabel* jpegSize_ = nullptr;
  QLabel* lzwSize_ = nullptr;
  QLabel* noneSize_ = nullptr;
  TSizeEstimate estimate_;
  QSettings* settings_ = nullptr;
};

// "about 2.4 MB", "about 655 kB", "18.7 MB" (exact = no "about"), "no pages".
QString DocumentSizeText(uint64_t bytes, bool exact);

}  // namespace quill
