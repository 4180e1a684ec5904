/*
 * Implements the non-native save dialog for PDF export, with a box for choosing how pages are
 * stored and the file size each choice would give. The sizes come from an estimator passed to
 * ShowSizes. UpdateSizes calls it once for each storage kind with the current quality and formats
 * each result with DocumentSizeText. UseSettings loads the last choice from a QSettings object,
 * and done() writes the choice back only when the dialog is accepted. Changing the quality selects
 * JPEG and recomputes the sizes.
 */
#include "app/pdfsavedialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>

namespace quill {

namespace {

// Settings keys, read in UseSettings and written in done().
const QString kCompressionKey = QStringLiteral("pdf/compression");
const QString kQualityKey = QStringLiteral("pdf/jpegQuality");

// Every value other than JPEG and LZW is stored as "none", which CompressionNamed reads back as
// PdfRaw.
QString CompressionName(TPdfCompression compression) {
  switch (compression) {
    case TPdfCompression::PdfJpeg: return QStringLiteral("jpeg");
    case TPdfCompression::PdfLzw: return QStringLiteral("lzw");
    default: return QStringLiteral("none");
  }
}

// Any other name, including that of a missing setting, gives JPEG.
TPdfCompression CompressionNamed(const QString& name) {
  if (name == QStringLiteral("lzw")) return TPdfCompression::PdfLzw;
  if (name == QStringLiteral("none")) return TPdfCompression::PdfRaw;
  return TPdfCompression::PdfJpeg;
}

QLabel* SizeLabel(const char* name) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The minimum width is that of a wide sample text, so the labels keep their width as the figures
  // change.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("about 888.8 MB")));
  return label;
}

}  // namespace

// Below 1,000,000 bytes the size is shown in whole kilobytes, rounded up: 1 byte gives "1 kB" and
// 999,500 gives "1000 kB". Above that it is shown in megabytes, with one decimal below 100:
// 2,345,678 gives "2.3 MB" and 123,456,789 gives "123 MB". Unless `exact` is set, "about " is put
// in front.
QString DocumentSizeText(uint64_t bytes, bool exact) {
  if (bytes == 0) return QStringLiteral("no pages");
  const QString about = exact ? QString() : QStringLiteral("about ");
  // Decimal units, as file managers show sizes.
  if (bytes < 1000 * 1000) return about + QString::number((bytes + 999) / 1000) + QStringLiteral(" kB");
  const double megabytes = static_cast<double>(bytes) / 1e6;
  return about + QString::number(megabytes, 'f', megabytes < 100 ? 1 : 0) + QStringLiteral(" MB");
}

TPdfSaveDialog::TPdfSaveDialog(QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Save Pages to Adobe Acrobat format file")) {
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setNameFilter(QStringLiteral("Adobe Acrobat (*.pdf)"));
  // A typed name without a suffix gets ".pdf" appended.
  setDefaultSuffix(QStringLiteral("pdf"));

  auto* box = new QGroupBox(QStringLiteral("Pages stored as"));
  box->setObjectName(QStringLiteral("pdfCompression"));
  auto* grid = new QGridLayout(box);
  jpeg_ = new QRadioButton(QStringLiteral("JPEG, quality"));
  jpeg_->setObjectName(QStringLiteral("pdfJpeg"));
  quality_ = new QSpinBox;
  quality_->setObjectName(QStringLiteral("pdfJpegQuality"));
  quality_->setRange(kMinimumQuality, kMaximumQuality);
  lzw_ = new QRadioButton(QStringLiteral("Lossless (LZW)"));
  lzw_->setObjectName(QStringLiteral("pdfLzw"));
  none_ = new QRadioButton(QStringLiteral("None (largest)"));
  none_->setObjectName(QStringLiteral("pdfNone"));
  jpegSize_ = SizeLabel("pdfJpegSize");
  lzwSize_ = SizeLabel("pdfLzwSize");
  noneSize_ = SizeLabel("pdfNoneSize");
  grid->addWidget(jpeg_, 0, 0);
  grid->addWidget(quality_, 0, 1);
  grid->addWidget(jpegSize_, 0, 3);
  grid->addWidget(lzw_, 1, 0, 1, 2);
  grid->addWidget(lzwSize_, 1, 3);
  grid->addWidget(none_, 2, 0, 1, 2);
  grid->addWidget(noneSize_, 2, 3);
  // Column 2 holds nothing and takes the spare width, which pushes the size labels in column 3 to
  // the right edge.
  grid->setColumnStretch(2, 1);

  // Below the dialog's own rows, across all its columns.
  if (auto* dialogGrid = qobject_cast<QGridLayout*>(layout()))
    dialogGrid->addWidget(box, dialogGrid->rowCount(), 0, 1, dialogGrid->columnCount());

  // estimate_ is still empty at this point, so the UpdateSizes call inside SetChoice leaves the
  // labels blank.
  SetChoice(TPdfCompression::PdfJpeg, kDefaultQuality);
  // Editing the quality implies the JPEG choice, so that button is checked and all three sizes are
  // recomputed.
  connect(quality_, &QSpinBox::valueChanged, this, [this] {
    jpeg_->setChecked(true);
    UpdateSizes();
  });
}

// Stores the estimator and fills the figures at once. Until this is called, the size labels stay
// blank.
void TPdfSaveDialog::ShowSizes(TSizeEstimate estimate) {
  estimate_ = std::move(estimate);
  UpdateSizes();
}

void TPdfSaveDialog::UpdateSizes() {
  if (!estimate_) return;
  // The estimator runs three times synchronously, and the wait cursor covers the whole
  // computation. Only the uncompressed size is shown as exact.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  jpegSize_->setText(DocumentSizeText(estimate_(TPdfCompression::PdfJpeg, quality_->value()), false));
  lzwSize_->setText(DocumentSizeText(estimate_(TPdfCompression::PdfLzw, quality_->value()), false));
  noneSize_->setText(DocumentSizeText(estimate_(TPdfCompression::PdfRaw, quality_->value()), true));
  QApplication::restoreOverrideCursor();
}

TPdfCompression TPdfSaveDialog::Compression() const {
  if (lzw_->isChecked()) return TPdfCompression::PdfLzw;
  if (none_->isChecked()) return TPdfCompression::PdfRaw;
  return TPdfCompression::PdfJpeg;
}

int TPdfSaveDialog::JpegQuality() const { return quality_->value(); }

// The quality is clamped to the spin box's range and set with its signals blocked, so the
// valueChanged handler does not switch the choice to JPEG. Any compression other than LZW or JPEG
// checks None.
void TPdfSaveDialog::SetChoice(TPdfCompression compression, int jpegQuality) {
  {
    const QSignalBlocker quiet(quality_);
    quality_->setValue(std::clamp(jpegQuality, kMinimumQuality, kMaximumQuality));
  }
  switch (compression) {
    case TPdfCompression::PdfLzw: lzw_->setChecked(true); break;
    case TPdfCompression::PdfJpeg: jpeg_->setChecked(true); break;
    default: none_->setChecked(true); break;
  }
  UpdateSizes();
}

// A null settings object keeps the current choice. A missing or non-numeric quality falls back to
// kDefaultQuality, and SetChoice clamps a quality that is out of range.
void TPdfSaveDialog::UseSettings(QSettings* settings) {
  settings_ = settings;
  if (settings_ == nullptr) return;
  bool number = false;
  const int quality = settings_->value(kQualityKey).toInt(&number);
  SetChoice(CompressionNamed(settings_->value(kCompressionKey).toString()), number ? quality : kDefaultQuality);
}

void TPdfSaveDialog::done(int result) {
  // The choice is saved only on acceptance, so a cancelled dialog leaves the stored choice as it
  // was.
  if (result == QDialog::Accepted && settings_ != nullptr) {
    settings_->setValue(kCompressionKey, CompressionName(Compression()));
    settings_->setValue(kQualityKey, JpegQuality());
  }
  QFileDialog::done(result);
}

}  // namespace quill
