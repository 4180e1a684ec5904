/*
 * Builds the non-native open dialog for pictures and does its own file filtering and previewing.
 * The constructor places a TImageFileFilterProxy between the dialog's file model and its view. It
 * lists each row of ImageFilterRows() by description and applies the first row. Whenever a row is
 * chosen, UseFilter finds it by description and hands its pattern string to the proxy, which
 * compiles case-insensitive wildcard expressions and filters again. As the highlighted entry
 * changes, ShowPreview reads the file with TPxImageIO and shows it scaled into a fixed square
 * label with its pixel size. done() hides any open completion popup before closing.
 */
#include "app/openimagedialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/pxbitmap.h"
#include "imageformats/imageio.h"
#include "platform/gui/qimagebridge.h"

namespace quill {

namespace {

// Side in pixels of the square preview label.
constexpr int kPreviewSize = 160;
// Files larger than this are not read for the preview: reading them would
// hold the dialog up noticeably.
constexpr qint64 kPreviewFileLimit = 64 * 1024 * 1024;

}  // namespace

// A function-local static, built on the first call and returned by reference from then on. Its
// order gives the indices used by FilterRow and SelectFilterRow. Descriptions must stay distinct,
// since UseFilter and FilterRow look rows up by description and take the first that is equal.
const std::vector<TImageFilterRow>& ImageFilterRows() {
  static const std::vector<TImageFilterRow> rows = {
      {"Common Graphic Files (*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;"
       "*.jp2;*.j2k;*.dcx;*.crw;*.psd;*.pxv;*.lyr;*.all;*.avi;*.mpg;*.wmv)",
       "*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*.dcx;*.crw;"
       "*.psd;*.pxv;*.lyr;*.all;*.avi;*.mpg;*.wmv"},
      {"All Files (*.*)", "*.*"},
      {"TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)", "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif"},
      {"CompuServe Bitmap (*.gif)", "*.gif"},
      {"JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)", "*.jpg;*.jpeg;*.jpe;*.jif"},
      {"PaintBrush (*.pcx)", "*.pcx"},
      {"Windows Bitmap (*.bmp;*.dib;*.rle)", "*.bmp;*.dib;*.rle"},
      {"Windows Icon (*.ico)", "*.ico"},
      {"Windows Cursor (*.cur)", "*.cur"},
      {"Portable Network Graphics (*.png)", "*.png"},
      {"DICOM Bitmap (*.dcm;*.dic;*.dicom;*.v2)", "*.dcm;*.dic;*.dicom;*.v2"},
      {"Windows Metafile (*.wmf)", "*.wmf"},
      {"Enhanced Windows Metafile (*.emf)", "*.emf"},
      {"Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
      {"Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)", "*.pxm;*.ppm;*.pgm;*.pbm"},
      {"Wireless Bitmap (*.wbmp)", "*.wbmp"},
      {"JPEG2000 (*.jp2)", "*.jp2"},
      {"JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)", "*.j2k;*.jpc;*.j2c"},
      {"Multipage PCX (*.dcx)", "*.dcx"},
      {"Camera RAW (*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)",
       "*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2"},
      {"Photoshop PSD (*.psd)", "*.psd"},
      // Photographs as phones, cameras and the web make them today.
      {"Modern Photo Files (*.heic;*.heif;*.avif;*.webp;*.jxl)", "*.heic;*.heif;*.avif;*.webp;*.jxl"},
  };
  return rows;
}

// --- the filter proxy ---------------------------------------------------------

TImageFileFilterProxy::TImageFileFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

// Rebuilds the pattern list from scratch on each call. Each piece between semicolons is trimmed
// and turned into a case-insensitive wildcard expression, and empty pieces are dropped. A "*.*" or
// "*" anywhere in the list sets everyFile_. Example: "*.jpg; *.JPEG" yields two expressions,
// matching both "a.JPG" and "b.jpeg".
void TImageFileFilterProxy::SetPatterns(const QString& patterns) {
  everyFile_ = false;
  patterns_.clear();
  for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString p = pattern.trimmed();
    if (p == QLatin1String("*.*") || p == QLatin1String("*")) everyFile_ = true;
    patterns_.emplace_back(QRegularExpression::wildcardToRegularExpression(p), QRegularExpression::CaseInsensitiveOption);
  }
  // Without this, rows already listed would stay filtered by the old patterns.
  invalidateFilter();
}

// Checks everyFile_ first, then each expression in turn against the whole name. Returns false when
// no pattern is held and everyFile_ is unset.
bool TImageFileFilterProxy::MatchesName(const QString& fileName) const {
  if (everyFile_) return true;
  for (const QRegularExpression& pattern : patterns_)
    if (pattern.match(fileName).hasMatch()) return true;
  return false;
}

// Folders always pass, so the user can still move between them; files pass only by name. If the
// source is not a QFileSystemModel, every row passes.
bool TImageFileFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (files == nullptr) return true;
  const QModelIndex index = files->index(sourceRow, 0, sourceParent);
  return files->isDir(index) || MatchesName(files->fileName(index));
}

// The file model marks files outside Qt's reading of the filter as disabled;
// every file this proxy keeps is one the user may choose.
Qt::ItemFlags TImageFileFilterProxy::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
  // Only valid indexes are made enabled and selectable; the invalid root index keeps the base
  // flags.
  if (index.isValid()) flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return flags;
}

// --- the dialog ---------------------------------------------------------------

TOpenImageDialog::TOpenImageDialog(QWidget* parent) : QFileDialog(parent) {
  setObjectName(QStringLiteral("OpenImageDialog1"));
  setWindowTitle(QStringLiteral("Open"));
  setOption(QFileDialog::DontUseNativeDialog, true);
  // Several files may be chosen at once, and each must already exist.
  setFileMode(QFileDialog::ExistingFiles);
  setAcceptMode(QFileDialog::AcceptOpen);

  QStringList descriptions;
  for (const TImageFilterRow& row : ImageFilterRows()) descriptions << QString::fromLatin1(row.description);
  // The proxy must exist before SelectFilterRow below runs, because UseFilter writes its patterns
  // into proxy_.
  proxy_ = new TImageFileFilterProxy(this);
  setProxyModel(proxy_);
  // Every file stays in the file model, greyed out where Qt's own reading of
  // the filter misses it; the proxy above decides what is listed.
  if (auto* files = qobject_cast<QFileSystemModel*>(proxy_->sourceModel())) files->setNameFilterDisables(true);
  setNameFilters(descriptions);
  // SelectFilterRow applies the first row's patterns itself, since filterSelected is connected
  // only on the next line.
  SelectFilterRow(0);
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& description) { UseFilter(description); });

  // The preview at the right of the file list: the picture scaled to fit,
  // its size in pixels under it.
  auto* previewBox = new QWidget(this);
  previewBox->setObjectName(QStringLiteral("PreviewBox"));
  auto* column = new QVBoxLayout(previewBox);
  column->setContentsMargins(4, 0, 0, 0);
  preview_ = new QLabel(previewBox);
  preview_->setObjectName(QStringLiteral("Preview"));
  preview_->setFixedSize(kPreviewSize, kPreviewSize);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameShape(QFrame::StyledPanel);
  previewSize_ = new QLabel(previewBox);
  previewSize_->setObjectName(QStringLiteral("PreviewSize"));
  previewSize_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(preview_);
  column->addWidget(previewSize_);
  column->addStretch(1);
  // Places the preview box in a new column after the grid's last one, spanning rows 1 and 2.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(previewBox, 1, grid->columnCount(), 2, 1);
  // Fires for folders as well as files; ShowPreview leaves the preview empty for anything that is
  // not a file.
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { ShowPreview(path); });
}

// Compares the filter text shown now with each row's description. Returns -1 when none is equal.
int TOpenImageDialog::FilterRow() const {
  const QString shown = selectedNameFilter();
  const std::vector<TImageFilterRow>& rows = ImageFilterRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (shown == QLatin1String(rows[i].description)) return static_cast<int>(i);
  return -1;
}

// Out-of-range rows, negative ones included, are ignored and leave the current filter in place.
// Otherwise it both shows the row in the dialog and applies its patterns to the proxy.
void TOpenImageDialog::SelectFilterRow(int row) {
  const std::vector<TImageFilterRow>& rows = ImageFilterRows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const QString description = QString::fromLatin1(rows[static_cast<size_t>(row)].description);
  selectNameFilter(description);
  UseFilter(description);
}

void TOpenImageDialog::done(int result) {
  // A name typed and taken with Enter while the file name's completions
  // show would leave their list open over the window after the dialog has
  // gone, holding the keyboard until Esc.
  for (QCompleter* completer : findChildren<QCompleter*>())
    if (completer->popup() != nullptr) completer->popup()->hide();
  QFileDialog::done(result);
}

// An unknown description leaves the proxy's patterns unchanged.
void TOpenImageDialog::UseFilter(const QString& description) {
  for (const TImageFilterRow& row : ImageFilterRows()) {
    if (description == QLatin1String(row.description)) {
      proxy_->SetPatterns(QString::fromLatin1(row.patterns));
      return;
    }
  }
}

// Both labels are cleared first, so every early return leaves an empty preview rather than the
// previous file. The test is `>`, so a file of exactly 64 * 1024 * 1024 = 67,108,864 bytes is
// still read. A load failure or an empty bitmap also leaves the preview empty.
void TOpenImageDialog::ShowPreview(const QString& path) {
  preview_->clear();
  previewSize_->clear();
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kPreviewFileLimit) return;
  TPxImageIO reader;
  // The path is handed to the reader in the local 8-bit file-name encoding that QFile::encodeName
  // produces.
  if (!reader.LoadFromFile(QFile::encodeName(path).toStdString()) || reader.Bitmap().IsEmpty()) return;
  const TPxBitmap& bitmap = reader.Bitmap();
  const QImage image = ToQImage(bitmap);
  // Scaled into the label's contents rectangle, inside its frame, keeping the aspect ratio. For
  // example, with a 150 x 150 rectangle a 1600 x 800 picture becomes 150 x 75.
  preview_->setPixmap(QPixmap::fromImage(
      image.scaled(preview_->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  // The text gives the bitmap's own size, not the scaled one.
  previewSize_->setText(QStringLiteral("%1 x %2").arg(bitmap.Width()).arg(bitmap.Height()));
}

}  // namespace quill
