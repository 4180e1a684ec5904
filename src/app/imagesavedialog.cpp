/*
 * Extends Qt's non-native save dialog with a "Format options" group: the JPEG quality, the TIFF
 * compression and the PNG compression level, each starting at the value of a default
 * TIOParamsVals. The group is placed under the dialog's own rows in its grid layout. After the
 * dialog is run, the caller uses ApplyOptions to copy the three choices into each page's parameter
 * record.
 */
#include "app/imagesavedialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace quill {

namespace {

// The TIFF compressions offered, by the record's codes.
struct TTiffChoice {
  const char* text;
  int code;
};
// Each code is stored as the combo box item's data, so the code is read back from the item itself,
// whatever position the row has in this list.
constexpr TTiffChoice kTiffChoices[] = {
    {"None", 0}, {"LZW", 5}, {"Deflate (ZIP)", 9}, {"PackBits", 8}, {"JPEG (at the JPEG quality)", 7},
};

// The box is created without a parent; adding it to the options grid later parents it to the group
// box.
QSpinBox* SpinBox(const char* name, int low, int high, int value) {
  auto* box = new QSpinBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setRange(low, high);
  box->setValue(value);
  return box;
}

}  // namespace

const QStringList& TImageSaveDialog::FilterRows() {
  // Built on the first call and kept afterwards, so both calls in the constructor get the same
  // list.
  static const QStringList rows = {
      QStringLiteral("JPEG Bitmap (JPG) (*.jpg)"),
      QStringLiteral("CompuServe Bitmap (GIF) (*.gif)"),
      QStringLiteral("TIFF Bitmap (TIF) (*.tif)"),
      QStringLiteral("PaintBrush (PCX) (*.pcx)"),
      QStringLiteral("Portable Network Graphics (PNG) (*.png)"),
      QStringLiteral("Windows Bitmap (BMP) (*.bmp)"),
      QStringLiteral("OS/2 Bitmap (BMP) (*.bmp)"),
  };
  return rows;
}

TImageSaveDialog::TImageSaveDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Save Pages As Images")) {
  // The options group is added to the grid layout of the Qt-drawn dialog. That is why the native
  // dialog is turned off.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  // The name chosen is not written itself: the pages go to numbered files
  // beside it, which are replaced without a question.
  setOption(QFileDialog::DontConfirmOverwrite);
  // The first row is selected at first; later the dialog opens on the row
  // chosen last.
  setNameFilters(FilterRows());
  selectNameFilter(FilterRows().front());

  // A default-constructed record supplies each control's starting value.
  const TIOParamsVals defaults;
  auto* box = new QGroupBox(QStringLiteral("Format options"));
  box->setObjectName(QStringLiteral("imageOptions"));
  auto* grid = new QGridLayout(box);
  // JPEG quality ranges from 1 to 100.
  jpegQuality_ = SpinBox("jpegQuality", 1, 100, defaults.JpegQuality);
  tiffCompression_ = new QComboBox;
  tiffCompression_->setObjectName(QStringLiteral("tiffCompression"));
  for (const TTiffChoice& choice : kTiffChoices) {
    tiffCompression_->addItem(QString::fromLatin1(choice.text), choice.code);
    // Selects the row whose code matches the default. If no row matches, the combo box stays on
    // the first row added, "None".
    if (choice.code == defaults.TiffCompression) tiffCompression_->setCurrentIndex(tiffCompression_->count() - 1);
  }
  // PNG compression level ranges from 0 to 9.
  pngCompression_ = SpinBox("pngCompression", 0, 9, defaults.PngCompression);
  pngCompression_->setToolTip(QStringLiteral("0 stores the pixels as they are, 9 packs them tightest (slowest)"));
  grid->addWidget(new QLabel(QStringLiteral("JPEG quality:")), 0, 0);
  grid->addWidget(jpegQuality_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("TIFF compression:")), 0, 2);
  grid->addWidget(tiffCompression_, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("PNG compression:")), 0, 4);
  grid->addWidget(pngCompression_, 0, 5);
  // Column 6 takes all spare width, which keeps the three label and control pairs packed at the
  // left.
  grid->setColumnStretch(6, 1);

  // Below the dialog's own rows, across all its columns.
  if (auto* dialogGrid = qobject_cast<QGridLayout*>(layout()))
    dialogGrid->addWidget(box, dialogGrid->rowCount(), 0, 1, dialogGrid->columnCount());
}

void TImageSaveDialog::ApplyOptions(TIOParamsVals& params) const {
  params.JpegQuality = jpegQuality_->value();
  // currentData holds the code taken from kTiffChoices, for example 5 when the "LZW" row is
  // chosen.
  params.TiffCompression = tiffCompression_->currentData().toInt();
  params.PngCompression = pngCompression_->value();
}

}  // namespace quill
