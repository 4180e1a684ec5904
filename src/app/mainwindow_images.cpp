// The commands that fill and empty the Images Palette: pictures from files
// chosen in the open dialog, files dropped onto the window, the clipboard's
// picture, and removing the selected entries. They also write the entries'
// captions: "Frame N" at the top, the file's name (or "Clipboard") at the
// bottom, and for dropped files the picture's size as the info caption.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/openimagedialog.h"
#include "app/widgets/speedbutton.h"
#include "palettes/pxmultiio.h"
#include "platform/gui/clipboard.h"
#include "platform/gui/unicodetext.h"
#include "system/sysfacts.h"

namespace quill {

namespace {

const QString kLoadingText = QStringLiteral("Loading Images...");
// A file of this many frames or more has the bar follow its frames.
constexpr int kFramesTheBarFollows = 16;
// How often files handed over are offered again while the window is busy.
constexpr int kHandOverRetryMilliseconds = 200;

// The extensions taken from dropped files, compared with the lower-cased
// extension of each path. Narrower than the open dialog's filter: only kinds
// a file manager is likely to hold as pictures.
constexpr std::array<const char*, 22> kDroppedExtensions = {
    ".bmp", ".jpg", ".jpeg", ".jpe", ".jif", ".jp2", ".j2k", ".jpc", ".j2c", ".tif", ".tiff",
    ".gif", ".pcx", ".dib", ".rle", ".ico", ".png", ".tga", ".pix", ".wmf", ".emf", ".psd"};
// Photographs as phones, cameras and the web make them today.
constexpr std::array<const char*, 5> kDroppedModernExtensions = {".heic", ".heif", ".avif", ".webp", ".jxl"};

// The file name of a path (bytes): what follows its last "/".
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDroppablePicture(const std::string& path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* accepted : kDroppedExtensions)
    if (extension == accepted) return true;
  for (const char* accepted : kDroppedModernExtensions)
    if (extension == accepted) return true;
  return false;
}

// The local files among the dragged items, in the order given, as the
// bytes of their names: a URL's percent-escapes are undone byte by byte, so
// a name that is not UTF-8 keeps its bytes.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
      paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  return paths;
}

void SetWhiteCaption(TPxMText* caption, const std::string& text) {
  if (caption == nullptr) return;
  caption->SetCaption(text);
  caption->SetBackground(clWhite);
}

std::string FrameCaption(int index) { return "Frame " + std::to_string(index + 1); }

}  // namespace

void TForm1::BindImagesCommands() {
  OpenImageDialog1 = new TOpenImageDialog(this);
  connect(btnOpenImage, &QAbstractButton::clicked, this, [this] { btnOpenImageClick(); });
  connect(bt_Paste, &QAbstractButton::clicked, this, [this] { bt_PasteClick(); });
  connect(btnDeleteAllImages, &QAbstractButton::clicked, this, [this] { btnDeleteAllImagesClick(); });
}

// --- captions and the status strip ------------------------------------------------

void TForm1::RenumberImages() {
  TPxMultiView& palette = *MultiView1;
  for (int i = 0; i < palette.EntryCount(); ++i) {
    SetWhiteCaption(palette.TopCaption(i), FrameCaption(i));
    SetWhiteCaption(palette.InfoCaption(i),
                    std::to_string(palette.EntryWidth(i)) + " x " + std::to_string(palette.EntryHeight(i)));
  }
}

void TForm1::AddNextImageFile(TPxReadAhead& files) {
  const std::string path = files.NextFile();
  TPxMultiView& palette = *MultiView1;
  const int first = palette.EntryCount();
  // With nothing selected the new entries go to the end of the palette.
  palette.ClearSelection();
  // While a film or a file of many frames (a long animation, a scanned
  // document) is read the bar follows its frames, since such a file could
  // otherwise hold it still for minutes; then it counts files again.
  TPxMultiIO& io = palette.MultiIO();
  const int fileMaximum = ProgressBar2->maximum(), fileValue = ProgressBar2->value();
  palette.OnProgress = [this, &io](TPxView*, int percent) {
    if (!io.LoadingFilm() && io.LoadingFrames() < kFramesTheBarFollows) return;
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(percent);
    ProgressBar2->repaint();
  };
  struct TFileEnd {
    TForm1& window;
    TPxMultiView& palette;
    int maximum, value;
    ~TFileEnd() {
      palette.OnProgress = nullptr;
      window.ProgressBar2->setRange(0, maximum);
      window.ProgressBar2->setValue(value);
    }
  } end{*this, palette, fileMaximum, fileValue};
  files.InsertNext();
  // Names are bytes; they are shown as UTF-8, whatever the locale, with
  // U+FFFD for each byte that is not.
  const std::string name = ValidUtf8(FileNameOf(path));
  for (int i = first; i < palette.EntryCount(); ++i) SetWhiteCaption(palette.BottomCaption(i), name);
  if (const std::optional<TPxShortRead>& cut = io.ShortRead()) ShowShortRead(*cut, name);
}

// A file of which only some frames found room in the temporary folder: the
// help strip says so, since the palette alone would not show it.
void TForm1::ShowShortRead(const TPxShortRead& cut, const std::string& name) {
  ShowHelpMessage(QStringLiteral("Images"),
             QStringLiteral("Only %1 of the %2 frames of \"%3\" were added: the temporary folder has no room for more.")
                 .arg(cut.Stored)
                 .arg(cut.Frames)
                 .arg(QString::fromStdString(name)));
}

void TForm1::ShowLoading(int fileCount) {
  Panel5Caption->setText(kLoadingText);
  Panel5->repaint();
  ProgressBar2->setMaximum(fileCount);
  ProgressBar2->show();
}

void TForm1::HideLoading() {
  ProgressBar2->hide();
  ProgressBar2->setValue(0);
  Panel5Caption->clear();
  Panel5->repaint();
}

// --- the commands -------------------------------------------------------------------

// Reads the chosen files one by one, letting the window's messages through
// before each, so that the window repaints and answers during a long load.
// Whatever runs meanwhile is allowed to change the palette: each file's
// entries are found and captioned right after its read, and the rest reads
// the palette as it is then. Closing the window ends the load at the next
// file; if the window is destroyed the command returns without touching it.
// The pictures of the next files are decoded on the other cores meanwhile;
// they go into the palette in the files' order all the same.
void TForm1::btnOpenImageClick() {
  if (loadingImages_) return;
  if (OpenImageDialog1->exec() != QDialog::Accepted) return;
  const QStringList files = OpenImageDialog1->selectedFiles();
  if (files.isEmpty()) return;

  QPointer<TForm1> alive(this);
  const unsigned closes = closeCount_;
  loadingImages_ = true;
  // Clears the status strip however the command ends, by an error too.
  struct TLoadEnd {
    QPointer<TForm1>& window;
    ~TLoadEnd() {
      if (!window) return;
      window->loadingImages_ = false;
      window->HideLoading();
    }
  } end{alive};

  ShowLoading(static_cast<int>(files.size()));
  std::vector<std::string> paths;
  for (const QString& file : files)
    if (!file.isEmpty()) paths.push_back(QFile::encodeName(file).toStdString());
  TPxReadAhead reading(MultiView1->MultiIO(), std::move(paths), platform::ProcessorCount());
  bool closed = false;
  for (int j = 1; j <= files.size(); ++j) {
    QCoreApplication::processEvents();
    if (!alive) return;
    if (closeCount_ != closes) {
      closed = true;
      break;
    }
    ProgressBar2->setValue(j);
    if (files[j - 1].isEmpty()) continue;
    AddNextImageFile(reading);
  }
  if (!closed) {
    // The size lines too, as a drop writes them: a picture's size is worth
    // seeing however it came. What the files added is one step.
    RecordWork({}, [this] {
      RenumberImages();
      MultiView1->StepSelection(pxsdLast);
    });
  }
}

// Reads the dropped files in one go, without letting messages through (the
// next pictures decoding on the other cores); the drop is one step.
void TForm1::WMDropFiles(const std::vector<std::string>& paths) {
  // An album among the files is opened (the last one, when there are
  // several), as "Open Album..." opens it; the pictures join the Images
  // Palette.
  std::vector<std::string> pictures;
  std::string album;
  for (const std::string& path : paths) {
    if (IsAlbumFileName(path))
      album = path;
    else
      pictures.push_back(path);
  }
  if (!album.empty() && AskToKeepChanges()) OpenAlbumFile(QFile::decodeName(QByteArray::fromStdString(album)));
  if (!pictures.empty()) RecordWork({}, [&] { DropImageFiles(pictures); });
}

void TForm1::DropImageFiles(const std::vector<std::string>& paths) {
  ProgressBar2->setMaximum(static_cast<int>(paths.size()));
  ProgressBar2->show();
  struct TDropEnd {
    TForm1& window;
    ~TDropEnd() { window.HideLoading(); }
  } end{*this};

  std::vector<std::string> pictures;
  for (const std::string& path : paths)
    if (IsDroppablePicture(path) && !path.empty()) pictures.push_back(path);
  TPxReadAhead reading(MultiView1->MultiIO(), std::move(pictures), platform::ProcessorCount());
  for (size_t j = 1; j <= paths.size(); ++j) {
    ProgressBar2->setValue(static_cast<int>(j));
    const std::string& path = paths[j - 1];
    if (!IsDroppablePicture(path)) continue;
    Panel5Caption->setText(kLoadingText);
    Panel5->repaint();
    if (!path.empty()) AddNextImageFile(reading);
  }
  if (MultiView1->EntryCount() > 0) {
    RenumberImages();
    MultiView1->SetSelectedIndex(0);
  }
}

// Adds the clipboard's picture as one 24-bit entry at the end. Only the new
// entry gets its number; the others keep theirs.
void TForm1::bt_PasteClick() {
  RecordWork(QStringLiteral("Paste Image"), [this] { PasteImage(); });
}

void TForm1::PasteImage() {
  TPxMultiView& palette = *MultiView1;
  const bool pasted = UseClipboardBitmap([&palette](const TPlatformBitmap& bitmap) {
    palette.ClearSelection();
    const int i = palette.AddEntry();
    try {
      palette.StoreVclBitmap(i, bitmap);
    } catch (...) {
      // An entry without a picture would stay behind empty.
      palette.RemoveEntry(i);
      throw;
    }
    SetWhiteCaption(palette.TopCaption(i), FrameCaption(i));
    SetWhiteCaption(palette.BottomCaption(i), "Clipboard");
  });
  if (pasted) palette.StepSelection(pxsdLast);
}

// Removes the selected entries; the others keep their numbers until the next
// file command renumbers them. The entries go into the history, so Ctrl+Z
// brings them back.
void TForm1::btnDeleteAllImagesClick() {
  if (MultiView1->EntryCount() == 0) return;
  const int count = TakeSelectedEntries(*imagesRecorder_);
  if (count > 0) {
    ShowHelpMessage(QStringLiteral("Removed"),
                    QStringLiteral("%1 removed — Ctrl+Z brings %2 back")
                        .arg(count == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(count),
                             count == 1 ? QStringLiteral("it") : QStringLiteral("them")));
  }
}

int TForm1::TakeSelectedEntries(TPaletteRecorder& recorder) {
  TPxMultiView& palette = recorder.Palette();
  std::vector<int> selected = palette.MultiSelectedEntries();
  if (palette.SelectedIndex() >= 0) selected.push_back(palette.SelectedIndex());
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  RecordWork({}, [&] {
    palette.LockUpdate();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) recorder.Take(*it);
    palette.UnlockUpdate();
  });
  return static_cast<int>(selected.size());
}

// --- files dropped from the desktop ------------------------------------------------------

// Drops are taken while the window accepts them (from its first showing to
// its destruction), except while the open-dialog command is reading files.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!loadingImages_ && !DroppedPaths(event->mimeData()).empty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!loadingImages_ && !DroppedPaths(event->mimeData()).empty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = DroppedPaths(event->mimeData());
  if (loadingImages_ || paths.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  WMDropFiles(paths);
}

void TForm1::DropFiles(const std::vector<std::string>& paths) {
  if (!loadingImages_ && !paths.empty()) WMDropFiles(paths);
}

// --- files handed over by a later start -------------------------------------------------

void TForm1::OpenHandedOverFiles(std::vector<std::string> paths) {
  BringToFront();
  handedOver_.push_back(std::move(paths));
  TakeHandedOverFiles();
}

void TForm1::TakeHandedOverFiles() {
  if (handedOver_.empty() || closeCount_ > 0) return;
  // A drop is refused while the open command reads files, and cannot reach
  // a window behind a dialog: the files wait meanwhile instead of being lost.
  if (loadingImages_ || QApplication::activeModalWidget() != nullptr) {
    if (!handOverRetry_) {
      handOverRetry_ = true;
      QTimer::singleShot(kHandOverRetryMilliseconds, this, [this] {
        handOverRetry_ = false;
        TakeHandedOverFiles();
      });
    }
    return;
  }
  const std::vector<std::vector<std::string>> lists = std::move(handedOver_);
  handedOver_.clear();
  for (const std::vector<std::string>& paths : lists)
    if (!paths.empty()) WMDropFiles(paths);
}

void TForm1::BringToFront() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

}  // namespace quill
