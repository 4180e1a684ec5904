// The Images Palette's commands on the main window: the open dialog with its
// filter rows and preview, files dropped onto the window (real drop events),
// the clipboard's picture (the real clipboard) and removal.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/openimagedialog.h"
#include "app/startup.h"
#include "fakeclock.h"
#include "palettes/pxmultiio.h"
#include "../palettes/imagefixtures.h"
#include "../palettes/mediafixtures.h"
#include "../palettes/modernfixtures.h"
#include "findnamed.h"

namespace quill {
namespace {

namespace fx = fixtures;

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Waits for `done`, letting events through, for at most five seconds.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class ImagesCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    fake.now = 7'250;
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    Settle();
  }
  void TearDown() override { QGuiApplication::clipboard()->clear(); }

  TPxMultiView& Palette() const { return form->ImagesPalette(); }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return testing_app::FindNamed<T>(*form, name);
  }

  QString Write(const char* name, const fx::Bytes& bytes) const {
    const QString path = dir.filePath(QString::fromUtf8(name));
    fx::WriteFile(path.toStdString(), bytes);
    return path;
  }

  // Three files, the second a GIF of four frames.
  QStringList ThreeFiles() const {
    const std::vector<fx::GifFrame> frames = {
        {0, 0, 8, 6, 1, 10, 1}, {0, 0, 8, 6, 1, 10, 2}, {0, 0, 8, 6, 1, 10, 3}, {0, 0, 8, 6, 1, 10, 4}};
    return {Write("first.png", fx::Png(5, 4, 2, 8)), Write("anim.gif", fx::Gif(8, 6, 0, frames)),
            Write("last.jpg", fx::Jpeg(7, 3, fx::Pattern))};
  }

  TOpenImageDialog* Dialog() const { return Find<TOpenImageDialog>("OpenImageDialog1"); }

  // Clicks "Add Image(s) from File(s)..." and chooses `files` in the dialog
  // the way a user types them: quoted names in the file name box.
  void OpenFiles(const QStringList& files) {
    QTimer::singleShot(0, form.get(), [this, files] {
      TOpenImageDialog* dialog = Dialog();
      dialog->setDirectory(dir.path());
      QStringList quoted;
      for (const QString& file : files) quoted << '"' + QFileInfo(file).fileName() + '"';
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(quoted.join(' '));
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    Find<QAbstractButton>("btnOpenImage")->click();
  }

  // A real drag of the local files onto the window, then the drop.
  bool Drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    return drop.isAccepted();
  }

  void Paste() { Find<QAbstractButton>("bt_Paste")->click(); }

  std::vector<std::string> Captions(TPxMText* (TPxMultiView::*caption)(int)) const {
    std::vector<std::string> texts;
    for (int i = 0; i < Palette().EntryCount(); ++i) texts.push_back((Palette().*caption)(i)->Caption());
    return texts;
  }
  std::vector<std::string> Tops() const { return Captions(&TPxMultiView::TopCaption); }
  std::vector<std::string> Bottoms() const { return Captions(&TPxMultiView::BottomCaption); }
  std::vector<std::string> Infos() const { return Captions(&TPxMultiView::InfoCaption); }

  void ExpectStatusIdle() {
    EXPECT_FALSE(Find<QProgressBar>("ProgressBar2")->isVisible());
    EXPECT_EQ(Find<QProgressBar>("ProgressBar2")->value(), 0);
    EXPECT_EQ(Find<QLabel>("Panel5Caption")->text(), QString());
  }

  QTemporaryDir dir;
  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

// --- the open dialog -----------------------------------------------------------

TEST_F(ImagesCommands, OpeningThreeFilesWithAFourFrameGifGivesSixNumberedEntriesTheLastSelected) {
  // What the status strip shows while each file is read.
  struct Seen {
    QString text;
    bool barVisible;
    int value, maximum;
  };
  std::vector<Seen> seen;
  Palette().OnFinishWork = [&](TPxView*) {
    auto* bar = Find<QProgressBar>("ProgressBar2");
    seen.push_back({Find<QLabel>("Panel5Caption")->text(), bar->isVisible(), bar->value(), bar->maximum()});
  };
  OpenFiles(ThreeFiles());

  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3", "Frame 4", "Frame 5", "Frame 6"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"first.png", "anim.gif", "anim.gif", "anim.gif", "anim.gif",
                                                 "last.jpg"}));
  // Every entry shows its size at once, as after a drop.
  EXPECT_EQ(Infos(), (std::vector<std::string>{"5 x 4", "8 x 6", "8 x 6", "8 x 6", "8 x 6", "7 x 3"}));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Palette().TopCaption(i)->Background(), clWhite);
    EXPECT_EQ(Palette().BottomCaption(i)->Background(), clWhite);
  }
  EXPECT_EQ(Palette().EntryWidth(1), 8);
  EXPECT_EQ(Palette().EntryWidth(5), 7);
  EXPECT_EQ(Palette().SelectedIndex(), 5);
  ASSERT_EQ(seen.size(), 3u);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(seen[j].text, QStringLiteral("Loading Images..."));
    EXPECT_TRUE(seen[j].barVisible);
    EXPECT_EQ(seen[j].value, j + 1);
    EXPECT_EQ(seen[j].maximum, 3);
  }
  ExpectStatusIdle();
}

TEST_F(ImagesCommands, OpeningRenumbersEveryEntryAndKeepsEarlierBottomCaptions) {
  QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
  Paste();
  Paste();
  Palette().SetSelectedIndex(0);
  Find<QAbstractButton>("btnDeleteAllImages")->click();
  ASSERT_EQ(Tops(), (std::vector<std::string>{"Frame 2"}));

  OpenFiles({Write("one.png", fx::Png(3, 3, 2, 8))});
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 2"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"Clipboard", "one.png"}));
  EXPECT_EQ(Palette().SelectedIndex(), 1);
}

TEST_F(ImagesCommands, WhileAFilmLoadsTheBarFollowsItsFramesThenCountsFilesAgain) {
  const QString film = dir.filePath(QStringLiteral("clip.avi"));
  ASSERT_TRUE(fx::WriteFilm(film.toStdString(), "avi", 32, 16, 10));
  std::vector<std::pair<int, int>> seen;  // value and maximum at each file's end
  Palette().OnFinishWork = [&](TPxView*) {
    auto* bar = Find<QProgressBar>("ProgressBar2");
    seen.emplace_back(bar->value(), bar->maximum());
  };
  OpenFiles({Write("first.png", fx::Png(5, 4, 2, 8)), film, Write("last.jpg", fx::Jpeg(7, 3, fx::Pattern))});
  EXPECT_EQ(Palette().EntryCount(), 12);
  EXPECT_EQ(Bottoms()[5], "clip.avi");
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {90, 100}, {3, 3}}));
  ExpectStatusIdle();
}

// So it does for a file of many frames of any kind; a file of a few frames
// leaves the bar counting files.
TEST_F(ImagesCommands, WhileAFileOfManyFramesLoadsTheBarFollowsItsFrames) {
  const std::vector<fx::GifFrame> many(20, {0, 0, 4, 4, 1, 10, 2});
  std::vector<std::pair<int, int>> seen;  // value and maximum at each file's end
  Palette().OnFinishWork = [&](TPxView*) {
    auto* bar = Find<QProgressBar>("ProgressBar2");
    seen.emplace_back(bar->value(), bar->maximum());
  };
  OpenFiles({Write("many.gif", fx::Gif(4, 4, 0, many)), Write("few.tif", fx::Tiff(4, 4, 3)),
             Write("pages.tif", fx::Tiff(4, 4, 16))});
  EXPECT_EQ(Palette().EntryCount(), 39);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{95, 100}, {2, 3}, {93, 100}}));
  ExpectStatusIdle();
}

TEST_F(ImagesCommands, CancellingTheDialogChangesNothing) {
  auto* bar = Find<QProgressBar>("ProgressBar2");
  const int value = bar->value();
  QTimer::singleShot(0, form.get(), [this] { Dialog()->reject(); });
  Find<QAbstractButton>("btnOpenImage")->click();
  EXPECT_EQ(Palette().EntryCount(), 0);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(bar->value(), value);
}

// Between files the window's messages run: what they do to the window or the
// palette must not trip the load.
TEST_F(ImagesCommands, ClosingTheWindowDuringALoadStopsItAtTheNextFile) {
  bool queued = false;
  Palette().OnFinishWork = [&](TPxView*) {
    if (!queued) QTimer::singleShot(0, form.get(), [this] { form->close(); });
    queued = true;
  };
  OpenFiles(ThreeFiles());
  EXPECT_EQ(Palette().EntryCount(), 0);  // emptied by the close, nothing read after it
  ExpectStatusIdle();
}

TEST_F(ImagesCommands, DestroyingTheWindowDuringALoadLeavesTheCommandAtOnce) {
  bool queued = false;
  Palette().OnFinishWork = [&](TPxView*) {
    if (!queued) QTimer::singleShot(0, qApp, [this] { form.reset(); });
    queued = true;
  };
  QPointer<QAbstractButton> button = Find<QAbstractButton>("btnOpenImage");
  OpenFiles(ThreeFiles());
  EXPECT_EQ(form, nullptr);
  EXPECT_TRUE(button.isNull());
}

TEST_F(ImagesCommands, RemovingEntriesDuringALoadLeavesTheLaterFilesCaptionedRight) {
  int reads = 0;
  Palette().OnFinishWork = [&](TPxView*) {
    if (++reads == 1)
      QTimer::singleShot(0, form.get(), [this] {
        Palette().SetSelectedIndex(0);
        Find<QAbstractButton>("btnDeleteAllImages")->click();
        Paste();  // nothing on the clipboard: adds nothing
      });
  };
  OpenFiles(ThreeFiles());
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3", "Frame 4", "Frame 5"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"anim.gif", "anim.gif", "anim.gif", "anim.gif", "last.jpg"}));
  EXPECT_EQ(Palette().SelectedIndex(), 4);
}

TEST_F(ImagesCommands, DropsAreRefusedWhileTheOpenCommandReads) {
  const QString png = Write("dropped.png", fx::Png(2, 2, 2, 8));
  bool dropped = true;
  bool queued = false;
  Palette().OnFinishWork = [&](TPxView*) {
    if (!queued) QTimer::singleShot(0, form.get(), [&] { dropped = Drop({png}); });
    queued = true;
  };
  OpenFiles(ThreeFiles());
  EXPECT_FALSE(dropped);
  EXPECT_EQ(Palette().EntryCount(), 6);
  EXPECT_TRUE(Drop({png}));
  EXPECT_EQ(Palette().EntryCount(), 7);
}

// Each row lists its own kind of file and no text file ("All Files" lists
// every file). The user moves through the rows with the arrow keys.
TEST_F(ImagesCommands, EachFilterRowListsItsKindAndNoTextFile) {
  const std::vector<TImageFilterRow>& rows = ImageFilterRows();
  ASSERT_EQ(rows.size(), 22u);
  // Today's photographs have a row of their own, the last; the first row,
  // which the dialog opens on, does not list them.
  EXPECT_STREQ(rows.back().description, "Modern Photo Files (*.heic;*.heif;*.avif;*.webp;*.jxl)");
  EXPECT_EQ(std::string(rows.front().patterns).find("webp"), std::string::npos);
  // One file per pattern of every row, named after it in capitals, so that
  // matching without regard to case is shown too.
  QStringList names;
  for (const TImageFilterRow& row : rows)
    for (const QString& pattern : QString::fromLatin1(row.patterns).split(';'))
      if (pattern != QLatin1String("*.*")) names << QStringLiteral("PIC") + pattern.mid(1).toUpper();
  names.removeDuplicates();
  for (const QString& name : names) Write(name.toLatin1().constData(), {1});
  Write("notes.txt", {1});
  Write("noextension", {1});

  TOpenImageDialog* dialog = Dialog();
  dialog->setDirectory(dir.path());
  dialog->show();
  TImageFileFilterProxy* proxy = dialog->FilterProxy();
  auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
  ASSERT_NE(files, nullptr);
  const auto listed = [&] {
    QStringList shown;
    const QModelIndex folder = proxy->mapFromSource(files->index(dir.path()));
    for (int r = 0; r < proxy->rowCount(folder); ++r) {
      const QModelIndex item = proxy->index(r, 0, folder);
      if (proxy->flags(item) & Qt::ItemIsEnabled) shown << proxy->data(item).toString();
    }
    shown.sort();
    return shown;
  };
  ASSERT_TRUE(WaitFor([&] { return listed().size() > 2; }));

  auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (i > 0) {
      combo->setFocus();
      QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(combo, &down);
    }
    Settle();
    SCOPED_TRACE(rows[i].description);
    EXPECT_EQ(dialog->FilterRow(), i);
    EXPECT_EQ(combo->currentText(), QString::fromLatin1(rows[i].description));
    QStringList expected;
    if (i == 1) {
      expected = names;
      expected << "notes.txt" << "noextension";
    } else {
      for (const QString& pattern : QString::fromLatin1(rows[i].patterns).split(';'))
        expected << QStringLiteral("PIC") + pattern.mid(1).toUpper();
    }
    expected.removeDuplicates();
    expected.sort();
    EXPECT_TRUE(WaitFor([&] { return listed() == expected; })) << listed().join(' ').toStdString();
  }
  dialog->hide();
}

TEST_F(ImagesCommands, TheDialogOpensOnTheFirstRowForSeveralFilesWithAPreview) {
  TOpenImageDialog* dialog = Dialog();
  EXPECT_EQ(dialog->FilterRow(), 0);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));

  const QString png = Write("look.png", fx::Png(30, 20, 2, 8));
  dialog->setDirectory(dir.path());
  dialog->show();
  // The file the user clicks in the list becomes the current one.
  auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  auto* files = qobject_cast<QFileSystemModel*>(dialog->FilterProxy()->sourceModel());
  ASSERT_TRUE(WaitFor([&] {
    list->setCurrentIndex(dialog->FilterProxy()->mapFromSource(files->index(png)));
    return dialog->Preview()->pixmap().width() > 0;
  }));
  EXPECT_LE(dialog->Preview()->pixmap().width(), 160);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("PreviewSize"))->text(), QStringLiteral("30 x 20"));
  dialog->hide();
}

// A name typed and taken with Enter while its completions show: the list
// goes with the dialog, or it would stay over the window and take the keys.
TEST_F(ImagesCommands, TheNameCompletionsCloseWithTheDialog) {
  Write("look.png", fx::Png(30, 20, 2, 8));
  TOpenImageDialog* dialog = Dialog();
  dialog->setDirectory(dir.path());
  dialog->show();
  auto* completer = dialog->findChild<QCompleter*>();
  ASSERT_NE(completer, nullptr);
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("look.png"));
  QAbstractItemView* completions = completer->popup();
  completions->show();
  ASSERT_TRUE(completions->isVisible());
  static_cast<QDialog*>(dialog)->accept();  // as Enter in the name does
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(completions->isVisible());
}

// --- dropped files ------------------------------------------------------------------

TEST_F(ImagesCommands, DroppedCapitalExtensionsAreTakenAndTextFilesSkipped) {
  const QString jpg = Write("PHOTO.JPG", fx::Jpeg(6, 4, fx::Pattern));
  const QString text = Write("readme.txt", {'h', 'i'});
  const QString tga = Write("shot.Tga", fx::Targa(3, 2, false));
  ASSERT_TRUE(Drop({jpg, text, tga}));
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 2"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"PHOTO.JPG", "shot.Tga"}));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"6 x 4", "3 x 2"}));
  EXPECT_EQ(Palette().InfoCaption(1)->Background(), clWhite);
  EXPECT_EQ(Palette().SelectedIndex(), 0);
  ExpectStatusIdle();
}

// Photographs, a file of several frames, a damaged file and files that
// are skipped, dropped together: whatever is decoded ahead on other cores,
// the entries come in the order of the files, each captioned with its own
// file's name and its picture's size, the damaged file with its placeholder.
TEST_F(ImagesCommands, DroppedFilesComeInTheirOrderWithTheirOwnCaptions) {
  const fx::Bytes jpeg = fx::Jpeg(6, 4, fx::Pattern);
  const QStringList files = ThreeFiles();
  ASSERT_TRUE(Drop({Write("a.jpg", jpeg), files[1], Write("readme.txt", {'h', 'i'}),
                    Write("damaged.jpg", fx::Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))),
                    files[0], Write("shot.tga", fx::Targa(3, 2, false)), files[2], Write("b.png", fx::Png(9, 2, 2, 8))}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"a.jpg", "anim.gif", "anim.gif", "anim.gif", "anim.gif", "damaged.jpg",
                                                 "first.png", "shot.tga", "last.jpg", "b.png"}));
  const std::string placeholder = std::to_string(Palette().ThumbWidth()) + " x " + std::to_string(Palette().ThumbHeight());
  EXPECT_EQ(Infos(), (std::vector<std::string>{"6 x 4", "8 x 6", "8 x 6", "8 x 6", "8 x 6", placeholder, "5 x 4", "3 x 2",
                                               "7 x 3", "9 x 2"}));
  EXPECT_EQ(Tops().back(), "Frame 10");
  ExpectStatusIdle();
}

// A file of which only some frames fit the temporary folder: the window
// says so in the help strip.
TEST_F(ImagesCommands, AFileCutShortForWantOfRoomIsNamedInTheHelpStrip) {
  // Pages of 10 × 10 grey take 320 bytes each in the store.
  Palette().ImageStore().SetFreeSpaceForTesting(3 * 320);
  ASSERT_TRUE(Drop({Write("five.tif", fx::Tiff(10, 10, 5))}));
  EXPECT_EQ(Palette().EntryCount(), 3);
  const QString help = form->findChild<QTextBrowser*>()->toPlainText();
  EXPECT_TRUE(help.contains(QStringLiteral(
      "Only 3 of the 5 frames of \"five.tif\" were added: the temporary folder has no room for more.")))
      << help.toStdString();
}

TEST_F(ImagesCommands, DroppedPhotographsOfTodaysFormatsAreTaken) {
  const auto grey = [](int, int, int, uint8_t* p) { p[0] = p[1] = p[2] = 120, p[3] = 255; };
  ASSERT_TRUE(Drop({Write("phone.HEIC", fx::Heif({fx::HeifPicture{}}, false)), Write("web.webp", fx::Webp(5, 3, 1, grey)),
                    Write("camera.jxl", fx::Jxl(4, 2, 1, grey))}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"phone.HEIC", "web.webp", "camera.jxl"}));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"64 x 48", "5 x 3", "4 x 2"}));
}

// The files named on the command line are taken as a drop: relative to the
// working folder, captioned with their names, text files skipped.
TEST_F(ImagesCommands, CommandLineFilesAreTakenAsDropped) {
  Write("left.png", fx::Png(2, 3, 2, 8));
  Write("notes.txt", {'x'});
  Write("right.bmp", fx::Bmp(4, 5, 24));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  AddPicturesToImagesPalette(*form, {"left.png", "notes.txt", "right.bmp"});
  QDir::setCurrent(before);
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 2"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"left.png", "right.bmp"}));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"2 x 3", "4 x 5"}));
  EXPECT_EQ(Palette().SelectedIndex(), 0);
  ExpectStatusIdle();
}

// A name whose bytes are not UTF-8 (a Latin-1 "café", say) still names its
// file, whether dropped or given on the command line.
TEST_F(ImagesCommands, NamesThatAreNotUtf8AreReadByTheirBytes) {
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  fx::WriteFile(folder + "/caf\xe9.png", fx::Png(2, 3, 2, 8));
  fx::WriteFile(folder + "/\xe9t\xe9.bmp", fx::Bmp(4, 5, 24));

  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"),
               "file://" + QByteArray::fromStdString(folder + "/caf\xe9.png").toPercentEncoding("/") + "\r\n");
  const QPointF at(5, 5);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);

  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  AddPicturesToImagesPalette(*form, {"\xe9t\xe9.bmp"});
  QDir::setCurrent(before);
  EXPECT_EQ(Infos(), (std::vector<std::string>{"2 x 3", "4 x 5"}));
  EXPECT_EQ(Palette().MultiIO().EntryParams(0)->FileName, folder + "/caf\xe9.png");
  EXPECT_EQ(Palette().MultiIO().EntryParams(1)->FileName, folder + "/\xe9t\xe9.bmp");
}

// A picture is captioned with its name as it reads in any script; bytes
// that are not UTF-8 show as U+FFFD each, whatever the locale says.
TEST_F(ImagesCommands, PicturesAreCaptionedWithTheirNamesInEveryScript) {
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  const std::pair<std::string, std::string> names[] = {
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA.png", "Łódź.png"},
      {"Привет.png", "Привет.png"},
      {"Αθήνα.png", "Αθήνα.png"},
      {"東京.png", "東京.png"},
      {"\xE5\x86\xAC\xE3\x81\xAE\xE6\x97\xA5.png", "冬の日.png"},
      {"\U0001F44D\U0001F3FD \U0001F1F5\U0001F1F1.png", "👍🏽 🇵🇱.png"},
      {"cafe\u0301.png", "cafe\u0301.png"},
      {"caf\xE9.png", "caf\uFFFD.png"},
      {"\xFF\xFE.png", "\uFFFD\uFFFD.png"},
  };
  std::vector<std::string> paths, shown;
  for (const auto& [bytes, caption] : names) {
    paths.push_back(folder + "/" + bytes);
    fx::WriteFile(paths.back(), fx::Png(2, 2, 2, 8));
    shown.push_back(caption);
  }
  form->DropFiles(paths);
  EXPECT_EQ(Bottoms(), shown);
  for (const std::string& path : paths) std::filesystem::remove(path);  // names the folder cannot list
}

TEST_F(ImagesCommands, KindsOnlyTheDialogOffersAreNotTakenFromDrops) {
  ASSERT_TRUE(Drop({Write("icon.cur", fx::Icon({16}, 2)), Write("grey.pgm", fx::Pnm(5, 2, 2)),
                    Write("page.dcx", fx::Dcx({fx::Pcx(2, 2, 8, 1)}))}));
  EXPECT_EQ(Palette().EntryCount(), 0);
}

TEST_F(ImagesCommands, DragsWithoutLocalFilesAreRefused) {
  QMimeData data;
  data.setText(QStringLiteral("just text"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// Removal leaves the numbers as they were; pasting numbers only its own
// entry; the next drop renumbers all and writes every size caption.
TEST_F(ImagesCommands, NumbersStayAfterRemovalAndPasteUntilTheNextDrop) {
  ASSERT_TRUE(Drop({Write("a.png", fx::Png(2, 3, 2, 8)), Write("b.png", fx::Png(4, 5, 2, 8)),
                    Write("c.png", fx::Png(6, 7, 2, 8))}));
  Palette().SetSelectedIndex(1);
  Find<QAbstractButton>("btnDeleteAllImages")->click();
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 3"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"a.png", "c.png"}));

  QGuiApplication::clipboard()->setImage(QImage(9, 8, QImage::Format_RGB32));
  Paste();
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 3", "Frame 3"}));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"2 x 3", "6 x 7", ""}));

  ASSERT_TRUE(Drop({Write("only.txt", {'x'})}));
  EXPECT_EQ(Tops(), (std::vector<std::string>{"Frame 1", "Frame 2", "Frame 3"}));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"2 x 3", "6 x 7", "9 x 8"}));
  EXPECT_EQ(Bottoms(), (std::vector<std::string>{"a.png", "c.png", "Clipboard"}));
  EXPECT_EQ(Palette().SelectedIndex(), 0);
}

TEST_F(ImagesCommands, RemovingFromAnEmptyPaletteDoesNothing) {
  Find<QAbstractButton>("btnDeleteAllImages")->click();
  EXPECT_EQ(Palette().EntryCount(), 0);
}

// --- the clipboard ---------------------------------------------------------------------

TEST_F(ImagesCommands, APastedScreenshotBecomesOneEntryCaptionedClipboard) {
  QImage shot(1920, 1080, QImage::Format_RGB32);
  shot.fill(QColor(10, 20, 30));
  shot.setPixel(1919, 1079, qRgb(200, 100, 50));
  QGuiApplication::clipboard()->setImage(shot);
  Drop({Write("first.png", fx::Png(2, 2, 2, 8))});
  Palette().SetSelectedIndex(0);
  Paste();

  ASSERT_EQ(Palette().EntryCount(), 2);
  EXPECT_EQ(Palette().TopCaption(1)->Caption(), "Frame 2");
  EXPECT_EQ(Palette().BottomCaption(1)->Caption(), "Clipboard");
  EXPECT_EQ(Palette().TopCaption(1)->Background(), clWhite);
  EXPECT_EQ(Palette().BottomCaption(1)->Background(), clWhite);
  EXPECT_EQ(Palette().InfoCaption(1)->Caption(), "");
  EXPECT_EQ(Palette().SelectedIndex(), 1);
  TPxBitmap stored;
  Palette().CopyEntryBitmap(1, stored);
  ASSERT_EQ(stored.Width(), 1920);
  ASSERT_EQ(stored.Height(), 1080);
  EXPECT_EQ(stored.PixelFormat(), pxpf24RGB);
  const uint8_t* first = stored.Scanline(0);
  EXPECT_EQ((std::vector<int>{first[0], first[1], first[2]}), (std::vector<int>{30, 20, 10}));
  const uint8_t* last = stored.Scanline(1079) + 3 * 1919;
  EXPECT_EQ((std::vector<int>{last[0], last[1], last[2]}), (std::vector<int>{50, 100, 200}));
}

TEST_F(ImagesCommands, TransparentPartsOfAPastedPictureComeOutWhite) {
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
  picture.setPixel(1, 0, qRgba(0, 0, 255, 255));
  QGuiApplication::clipboard()->setImage(picture);
  Paste();
  TPxBitmap stored;
  Palette().CopyEntryBitmap(0, stored);
  ASSERT_EQ(stored.Width(), 2);
  const uint8_t* row = stored.Scanline(0);
  EXPECT_EQ((std::vector<int>{row[0], row[1], row[2], row[3], row[4], row[5]}),
            (std::vector<int>{255, 255, 255, 255, 0, 0}));
}

TEST_F(ImagesCommands, PastingWithoutAPictureOnTheClipboardAddsNothing) {
  QGuiApplication::clipboard()->setText(QStringLiteral("words, not a picture"));
  Paste();
  QGuiApplication::clipboard()->clear();
  Paste();
  EXPECT_EQ(Palette().EntryCount(), 0);
}

// Under a real X display: a PNG put on the clipboard by another program is
// pasted with the button. CTest runs this under Xvfb; elsewhere it skips.
TEST_F(ImagesCommands, APngCopiedByXclipIsPastedAsAnEntry) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
  const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  ASSERT_FALSE(xclip.isEmpty()) << "xclip is missing";
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(0, 128, 255));
  {
    QPainter painter(&picture);
    painter.fillRect(16, 12, 32, 24, QColor(255, 200, 0));
  }
  const QString png = dir.filePath(QStringLiteral("copied.png"));
  ASSERT_TRUE(picture.save(png));
  // xclip stays in the background to serve the clipboard; it ends when the
  // clipboard changes hands or at the test's end.
  QProcess copy;
  copy.start(xclip, {"-selection", "clipboard", "-t", "image/png", "-i", png});
  ASSERT_TRUE(copy.waitForStarted());
  ASSERT_TRUE(WaitFor([] { return QGuiApplication::clipboard()->mimeData()->hasImage(); }));
  Paste();
  ASSERT_EQ(Palette().EntryCount(), 1);
  EXPECT_EQ(Palette().BottomCaption(0)->Caption(), "Clipboard");
  EXPECT_EQ(Palette().EntryWidth(0), 64);
  EXPECT_EQ(Palette().EntryHeight(0), 48);
  TPxBitmap stored;
  Palette().CopyEntryBitmap(0, stored);
  const uint8_t* centre = stored.Scanline(24) + 3 * 32;
  EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2]}), (std::vector<int>{0, 200, 255}));
  Settle();
  const QByteArray shots = qgetenv("QUILL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) form->grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("xclip_paste.png"));
  QGuiApplication::clipboard()->clear();
  copy.kill();
  copy.waitForFinished();
}

}  // namespace
}  // namespace quill
