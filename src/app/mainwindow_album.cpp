// Albums as documents: the application menu at the right end of the tab
// strip ("New Album", "Open Album...", "Save Album", "Save Album As...",
// "Recent Albums"), the window's title naming the open album and marking
// unsaved changes, and the question before unsaved changes would be lost.
//
// Closing never asks: the kept work remembers the open album and its
// unsaved changes and brings both back at the next start.
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>

#include "album/document.h"
#include "album/pagerender.h"
#include "album/storedpictures.h"
#include "app/artwork.h"
#include "app/mainwindow.h"

namespace quill {

namespace {

// The recent albums live under this settings key; when there are no settings, recentAlbums_ holds
// the same list for this run only.
const QString kRecentAlbumsKey = QStringLiteral("albums/recent");
const QString kAlbumFilter = QStringLiteral("Quillmere albums (*.quillmere)");

}  // namespace

// --- the menu ---------------------------------------------------------------------------

void TForm1::CreateAlbumMenu() {
  AlbumMenu = new QMenu(this);
  AlbumMenu->setObjectName(QStringLiteral("AlbumMenu"));
  // Each action goes into the menu and onto the window itself, so its window-wide shortcut works
  // while the menu is closed. For example, Ctrl+O opens an album from anywhere in the window.
  const auto item = [this](const char* name, const char* caption, const QKeySequence& shortcut) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    AlbumMenu->addAction(action);
    addAction(action);
    return action;
  };
  NewAlbum1 = item("NewAlbum1", "New Album", QKeySequence());
  OpenAlbum1 = item("OpenAlbum1", "Open Album...", QKeySequence(Qt::CTRL | Qt::Key_O));
  // The submenu is rebuilt from the stored list every time it is about to show, so it never lags
  // behind the list.
  RecentAlbums1 = AlbumMenu->addMenu(QStringLiteral("Recent Albums"));
  RecentAlbums1->setObjectName(QStringLiteral("RecentAlbums1"));
  AlbumMenu->addSeparator();
  SaveAlbum1 = item("SaveAlbum1", "Save Album", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  SaveAlbumAs1 = item("SaveAlbumAs1", "Save Album As...", QKeySequence());
  connect(NewAlbum1, &QAction::triggered, this, [this] { NewAlbum(); });
  connect(OpenAlbum1, &QAction::triggered, this, [this] { OpenAlbum(); });
  connect(SaveAlbum1, &QAction::triggered, this, [this] { SaveAlbum(); });
  connect(SaveAlbumAs1, &QAction::triggered, this, [this] { SaveAlbumAs(); });
  connect(RecentAlbums1, &QMenu::aboutToShow, this, [this] { ShowRecentAlbums(); });
  // Filled once now as well, so the submenu starts out disabled when there are no recent albums,
  // before it is ever opened.
  ShowRecentAlbums();

  // The menu's button at the right end of the tab strip.
  AlbumButton = new QToolButton(TabControl);
  AlbumButton->setObjectName(QStringLiteral("AlbumButton"));
  AlbumButton->setIcon(MenuIcon(QStringLiteral("album_menu")));
  AlbumButton->setText(QStringLiteral("Album"));
  AlbumButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  AlbumButton->setToolTip(QStringLiteral("New, open and save albums"));
  AlbumButton->setAutoRaise(true);
  AlbumButton->setPopupMode(QToolButton::InstantPopup);
  AlbumButton->setMenu(AlbumMenu);
  TabControl->setCornerWidget(AlbumButton, Qt::TopRightCorner);
  // Any change in either the work history or the text steps marks the album as having unsaved
  // changes.
  connect(history_.get(), &TWorkHistory::Changed, this, [this] { AlbumChanged(); });
  connect(&textRecorder_->Steps(), &TWorkHistory::Changed, this, [this] { AlbumChanged(); });
  ShowAlbumTitle();
}

// The old entries are cleared, and each path is captured by value, so an action keeps its own path
// after the list changes.
void TForm1::ShowRecentAlbums() {
  RecentAlbums1->clear();
  for (const QString& path : RecentAlbums()) {
    QAction* action = RecentAlbums1->addAction(QFileInfo(path).fileName());
    action->setToolTip(path);
    action->setData(path);
    connect(action, &QAction::triggered, this, [this, path] {
      if (AskToKeepChanges()) OpenAlbumFile(path);
    });
  }
  RecentAlbums1->setEnabled(!RecentAlbums().isEmpty());
}

QStringList TForm1::RecentAlbums() const {
  // The settings are preferred when present. Otherwise the list kept in memory is returned.
  return settings_ ? settings_->value(kRecentAlbumsKey).toStringList() : recentAlbums_;
}

// Moves the path to the front without duplicates and drops the oldest entries past
// kRecentAlbumCount. For example, [a, b, c] with b remembered becomes [b, a, c].
void TForm1::RememberRecentAlbum(const QString& path) {
  QStringList recent = RecentAlbums();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentAlbumCount) recent.removeLast();
  // The in-memory copy is updated even when settings exist, so it stays current if the settings go
  // away.
  recentAlbums_ = recent;
  if (settings_) settings_->setValue(kRecentAlbumsKey, recent);
  ShowRecentAlbums();
}

// --- the title and changes -------------------------------------------------------------

void TForm1::AlbumChanged() {
  // Only the first change after a save or open rewrites the title. Changes made while
  // settingAlbum_ is set come from replacing the work, not from the user, so they are ignored.
  if (albumChanged_ || settingAlbum_) return;
  albumChanged_ = true;
  ShowAlbumTitle();
}

void TForm1::SetAlbum(const QString& path, bool changed) {
  albumPath_ = path;
  albumChanged_ = changed;
  ShowAlbumTitle();
}

void TForm1::ShowAlbumTitle() {
  // Nothing to name and nothing unsaved gives the bare title. Otherwise the title is "name —
  // Quillmere", with " *" appended while changes are unsaved. For example, a changed
  // /x/trip.quillmere shows "trip — Quillmere *".
  if (albumPath_.isEmpty() && !albumChanged_) {
    setWindowTitle(QStringLiteral("Quillmere"));
    return;
  }
  const QString name = albumPath_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(albumPath_).completeBaseName();
  setWindowTitle(QStringLiteral("%1 \u2014 Quillmere%2").arg(name, albumChanged_ ? QStringLiteral(" *") : QString()));
}

// Returns true when the caller may go on: there were no changes, they were discarded, or saving
// succeeded. A cancelled save dialog makes SaveAlbum return false, so it stops the caller just
// like Cancel does.
bool TForm1::AskToKeepChanges() {
  if (!albumChanged_) return true;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Quillmere"),
                  QStringLiteral("Save the changes to \"%1\" first?")
                      .arg(albumPath_.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(albumPath_).completeBaseName()),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("SaveChangesQuestion"));
  box.setInformativeText(QStringLiteral("Changes not saved are lost."));
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save: return SaveAlbum();
    case QMessageBox::Discard: return true;
    default: return false;
  }
}

// --- the commands ---------------------------------------------------------------------

void TForm1::NewAlbum() {
  if (!AskToKeepChanges()) return;
  // The flag is held around the reset, so emptying the work does not mark the fresh album as
  // changed.
  settingAlbum_ = true;
  StartEmpty();
  settingAlbum_ = false;
  SetAlbum(QString(), false);
  // The pictures stored in the previous album file are dropped, so the next save does not reuse
  // them.
  albumPictures_.clear();
  ShowHelpMessage(QStringLiteral("New Album"), QStringLiteral("A new, empty album."));
}

void TForm1::OpenAlbum() {
  if (!AskToKeepChanges()) return;
  QFileDialog dialog(this, QStringLiteral("Open Album"));
  dialog.setObjectName(QStringLiteral("OpenAlbumDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(kAlbumFilter);
  // The dialog opens in the current album's folder, if there is one.
  if (!albumPath_.isEmpty()) dialog.setDirectory(QFileInfo(albumPath_).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenAlbumFile(dialog.selectedFiles().first());
}

bool TForm1::SaveAlbum() {
  // An album that was never saved needs a file name first.
  if (albumPath_.isEmpty()) return SaveAlbumAs();
  return SaveAlbumTo(albumPath_);
}

bool TForm1::SaveAlbumAs() {
  QFileDialog dialog(this, QStringLiteral("Save Album As"));
  dialog.setObjectName(QStringLiteral("SaveAlbumDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(kAlbumFilter);
  dialog.setDefaultSuffix(QStringLiteral("quillmere"));
  if (!albumPath_.isEmpty()) dialog.selectFile(albumPath_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  QString path = dialog.selectedFiles().first();
  // A name chosen without the album extension gets the extension appended.
  if (!IsAlbumFileName(path.toStdString())) path += QLatin1String(kAlbumExtension);
  return SaveAlbumTo(path);
}

bool TForm1::SaveAlbumTo(const QString& path) {
  // The path is made absolute, so the title, albumPath_ and the recent list all hold the same
  // form.
  const std::string target = QFileInfo(path).absoluteFilePath().toStdString();
  try {
    TKeptSnapshot snapshot = SnapshotWork({}, QStringLiteral("album"));
    const auto fetch = [this](int palette, uint64_t serial, TPxBitmap& bitmap) {
      return CopyEntryImage(palette, serial, bitmap);
    };
    // After a restart the album's pictures are known by the album file
    // itself, which holds them as they were stored, whether or not the
    // files they were read from are still there.
    if (albumPictures_.empty() && !albumPath_.isEmpty()) albumPictures_ = ReadStoredPictures(albumPath_.toStdString());
    // The returned list of stored pictures replaces albumPictures_ and is handed back on the next
    // save.
    albumPictures_ = WriteAlbumDocument(target, std::move(snapshot), fetch, albumPictures_);
  } catch (const std::exception& error) {
    // On failure the path and the unsaved flag stay as they were. Returning false also stops a
    // caller that asked to keep changes.
    QMessageBox::critical(this, QStringLiteral("Save Album"),
                          QStringLiteral("The album could not be saved as \"%1\".\n%2")
                              .arg(path, QString::fromLocal8Bit(error.what())));
    return false;
  }
  // The album is marked saved only after the write has succeeded.
  SetAlbum(QString::fromStdString(target), false);
  RememberRecentAlbum(albumPath_);
  WorkChanged();
  ShowHelpMessage(QStringLiteral("Save Album"), QStringLiteral("The album is saved as \"%1\".").arg(albumPath_));
  return true;
}

bool TForm1::OpenAlbumFile(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // The document is read and checked before the window lets go of its work.
  std::unique_ptr<TAlbumReader> reader;
  try {
    // Opening and checking the file comes first, so a bad file leaves the current work untouched.
    reader = std::make_unique<TAlbumReader>(absolute.toStdString());
  } catch (const EWorkNewer& error) {
    QMessageBox::warning(this, QStringLiteral("Open Album"),
                         QStringLiteral("\"%1\" was saved by a newer version of Quillmere and cannot be opened here (%2).")
                             .arg(absolute, QString::fromLocal8Bit(error.what())));
    return false;
  } catch (const std::exception& error) {
    QMessageBox::warning(this, QStringLiteral("Open Album"),
                         QStringLiteral("\"%1\" cannot be opened: %2.").arg(absolute, QString::fromLocal8Bit(error.what())));
    return false;
  }
  // Set before StartEmpty, so the reset and the restore do not mark the album as changed.
  settingAlbum_ = true;
  try {
    StartEmpty();
    const auto read = [&reader](const std::string& name, int width, int height) {
      TPxBitmap image = reader->Image(name);
      // A width or height of 0 or less is not checked. For example, an expected width of 640 with
      // a stored image 600 wide throws.
      if ((width > 0 && image.Width() != width) || (height > 0 && image.Height() != height))
        throw EWorkDamaged("the image \"" + name + "\" has the wrong size");
      return TWorkImage{std::move(image), {}};
    };
    // quiet lives until the end of the try block, so the whole restore runs under the pause.
    const TEaselRecorder::TPause quiet(*easelRecorder_);
    RestoreKept(reader->Work(), read, nullptr);
  } catch (const std::exception& error) {
    // A restore that failed part way leaves half-built work. The window is emptied again and shows
    // an untitled, unchanged album, because the previous work is already gone at this point.
    StartEmpty();
    settingAlbum_ = false;
    SetAlbum(QString(), false);
    QMessageBox::warning(this, QStringLiteral("Open Album"),
                         QStringLiteral("\"%1\" is damaged and was not opened: %2.")
                             .arg(absolute, QString::fromLocal8Bit(error.what())));
    return false;
  }
  // Forgetting the history happens while settingAlbum_ is still set, so any change it signals does
  // not mark the newly opened album as changed.
  ForgetHistory();
  settingAlbum_ = false;
  // The reader's stored pictures are kept, so the next save of this album can reuse them.
  albumPictures_ = reader->Stored();
  SetAlbum(absolute, false);
  RememberRecentAlbum(absolute);
  WorkChanged();
  ShowHelpMessage(QStringLiteral("Open Album"), QStringLiteral("\"%1\" is open.").arg(absolute));
  return true;
}

}  // namespace quill
