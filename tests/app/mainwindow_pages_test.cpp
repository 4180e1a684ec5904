// The Pages Palette's commands, driven through the window's real buttons,
// its save dialogs and the clipboard. Errors are clicked with the mouse, so
// that they reach the application object's error box as in the program.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/pagesetupdialog.h"
#include "desktopinput.h"
#include "fakeclock.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "output/pximagewriter.h"
#include "platform/widgets/application.h"
#include "platform/widgets/pxviewhost.h"
#include "privatecups.h"
#include "findnamed.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

class PagesCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
    folder = fs::temp_directory_path() / ("quill_pages_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    App()->SetErrorReporter([this](const QString& message) { errors.push_back(message.toStdString()); });
  }
  void TearDown() override {
    App()->SetErrorReporter({});
    form.reset();
    fs::remove_all(folder);
  }

  static TQuillApplication* App() { return static_cast<TQuillApplication*>(QCoreApplication::instance()); }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return testing_app::FindNamed<T>(*form, name);
  }

  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
  // A click with the mouse, through the application's event handling.
  void MouseClick(const char* name) const {
    QAbstractButton* button = Find<QAbstractButton>(name);
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QCoreApplication::sendEvent(button, &release);
  }

  // Clicks `button`, which opens the file dialog `dialogName`; `answer`
  // fills it in and closes it.
  void ClickAndAnswer(const char* button, const char* dialogName, std::function<void(QFileDialog*)> answer,
                      bool withMouse = false) {
    StartAndAnswer(button, dialogName, std::move(answer), withMouse);
    WaitForSave();
  }

  // ClickAndAnswer without waiting for a save to end.
  void StartAndAnswer(const char* button, const char* dialogName, std::function<void(QFileDialog*)> answer,
                      bool withMouse = false) {
    bool answered = false;
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = Find<QFileDialog>(dialogName);
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(dialog->isVisible());
      answered = true;
      answer(dialog);
    });
    if (withMouse)
      MouseClick(button);
    else
      Click(button);
    EXPECT_TRUE(answered) << dialogName << " did not open";
  }

  // Lets the window's messages through until a save running in the
  // background has ended and said so.
  void WaitForSave() const {
    QElapsedTimer waited;
    waited.start();
    while (form->SavingPages() && waited.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_FALSE(form->SavingPages()) << "the save did not end";
  }

  // Types `name` in the dialog with the filter row `row` chosen, and saves.
  // `name` is typed relative to the test's folder.
  std::function<void(QFileDialog*)> Type(const std::string& name, int row = -1) const {
    return [this, name, row](QFileDialog* dialog) {
      if (row >= 0) dialog->selectNameFilter(dialog->nameFilters().at(row));
      dialog->setDirectory(QString::fromStdString(folder.string()));
      // Typed into the name box, as a user types it (selectFile leaves a box
      // that has the focus alone).
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(edit, nullptr);
      edit->setText(QString::fromStdString(name));
      // Pressing Save: QFileDialog keeps its accept() protected.
      static_cast<QDialog*>(dialog)->accept();
    };
  }

  TEaselView& Easel() const { return form->Easel(); }
  TPxMultiView& Pages() const { return form->PagesPalette(); }

  // A box filling the given page rectangle in `colour`.
  int AddBox(int left, int top, int width, int height, TColor colour) const {
    const int h = Easel().AddObject();
    Easel().SetObjKind(h, pxvkBox);
    Easel().SetObjLeft(h, left);
    Easel().SetObjTop(h, top);
    Easel().SetObjWidth(h, width);
    Easel().SetObjHeight(h, height);
    Easel().SetObjBrushStyle(h, bsSolid);
    Easel().SetObjBrushColor(h, colour);
    Easel().SetObjPenColor(h, colour);
    return h;
  }

  // Adds a page that is all `colour`.
  void AddPage(TColor colour) {
    AddBox(0, 0, 2100, 2970, colour);
    Click("LMDSpeedButton2");
  }

  std::string CaptionOf(int index) const {
    const TPxMText* caption = Pages().TopCaption(index);
    return caption != nullptr ? caption->Caption() : "(none)";
  }

  TPxBitmap PageOf(int index) const {
    TPxBitmap page;
    Pages().CopyEntryBitmap(index, page);
    return page;
  }

  static TColor PixelOf(const TPxBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.Scanline(y) + 3 * x;
    return RGBColor(p[2], p[1], p[0]);
  }

  static bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
    for (int y = 0; y < a.Height(); ++y)
      if (!std::equal(a.Scanline(y), a.Scanline(y) + 3 * a.Width(), b.Scanline(y))) return false;
    return true;
  }

  static TColor PixelOf(const QImage& image, int x, int y) {
    const QRgb rgb = image.pixel(x, y);
    return RGBColor(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                    static_cast<uint8_t>(qBlue(rgb)));
  }

  std::vector<std::string> FilesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  fs::path folder;
  std::vector<std::string> errors;
};

// --- adding pages -----------------------------------------------------------------------

TEST_F(PagesCommands, AddingFlattensPictureAndTextIntoPageOne) {
  TPxBitmap picture(20, 10, pxpf24RGB);
  picture.Fill(clRed);
  const int p = Easel().AddObject();
  Easel().SetObjKind(p, pxvkPicture);
  Easel().SetObjBitmap(p, &picture);
  Easel().SetObjLeft(p, 100);
  Easel().SetObjTop(p, 100);
  Easel().SetObjWidth(p, 400);
  Easel().SetObjHeight(p, 200);
  const int t = Easel().AddObject();
  Easel().SetObjKind(t, pxvkText);
  Easel().Object(t)->Text = "Hello";
  Easel().Object(t)->TextBorderStyle = psClear;
  Easel().SetObjLeft(t, 100);
  Easel().SetObjTop(t, 1000);
  Easel().SetObjWidth(t, 1200);
  Easel().SetObjHeight(t, 400);
  Easel().SelectObject(t);

  Click("LMDSpeedButton2");

  ASSERT_EQ(Pages().EntryCount(), 1);
  EXPECT_EQ(Pages().EntryWidth(0), 2100);
  EXPECT_EQ(Pages().EntryHeight(0), 2970);
  EXPECT_EQ(CaptionOf(0), "Page 1");
  EXPECT_EQ(Pages().TopCaption(0)->BackgroundStyle(), bsClear);
  EXPECT_EQ(Pages().TopCaption(0)->Background(), clWhite);
  EXPECT_EQ(Pages().BottomCaption(0)->Caption(), "");
  EXPECT_EQ(Pages().SelectedIndex(), 0);
  EXPECT_EQ(Pages().MultiSelectedEntries(), std::vector<int>{0});

  // The easel has no objects left and still shows them, flattened.
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  EXPECT_EQ(Easel().SelObjectsCount(), 0);
  const TPxBitmap& shown = Easel().ViewBitmap();
  EXPECT_EQ(PixelOf(shown, 300, 200), clRed);
  EXPECT_EQ(PixelOf(shown, 1800, 2800), clWhite);
  int inked = 0;
  for (int y = 1000; y < 1400; ++y)
    for (int x = 100; x < 1300; ++x)
      if (PixelOf(shown, x, y) != clWhite) ++inked;
  EXPECT_GT(inked, 100) << "the text is not on the page";

  // The page in the palette is that page.
  EXPECT_TRUE(SamePixels(PageOf(0), shown));
}

TEST_F(PagesCommands, AddingWhileTheEditorIsOpenPutsTheTypedTextOnThePage) {
  const int t = Easel().AddObject();
  Easel().SetObjKind(t, pxvkText);
  Easel().Object(t)->TextBorderStyle = psClear;
  Easel().SetObjLeft(t, 100);
  Easel().SetObjTop(t, 1000);
  Easel().SetObjWidth(t, 1200);
  Easel().SetObjHeight(t, 400);
  Easel().StartTextEdit(t);
  ASSERT_EQ(Easel().EditedObject(), t);
  auto* easelWidget = Find("VectView1");
  ASSERT_NE(easelWidget, nullptr);
  auto* editorWidget = easelWidget->findChild<TPxViewHost*>();
  ASSERT_NE(editorWidget, nullptr);
  ASSERT_TRUE(editorWidget->isVisible());
  for (QChar c : QStringLiteral("Typed")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(editorWidget, &press);
  }
  ASSERT_EQ(Easel().TextEditor().Text(), "Typed");

  Click("LMDSpeedButton2");

  EXPECT_EQ(Easel().EditedObject(), -1);
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  ASSERT_EQ(Pages().EntryCount(), 1);
  const TPxBitmap page = PageOf(0);
  int inked = 0;
  for (int y = 1000; y < 1400; ++y)
    for (int x = 100; x < 1300; ++x)
      if (PixelOf(page, x, y) != clWhite) ++inked;
  EXPECT_GT(inked, 100) << "the typed text is not on the page";
}

TEST_F(PagesCommands, AnEaselWithoutObjectsAddsThePageAsItIs) {
  Click("LMDSpeedButton2");
  ASSERT_EQ(Pages().EntryCount(), 1);
  EXPECT_TRUE(SamePixels(PageOf(0), form->BlankPage()));
  EXPECT_EQ(CaptionOf(0), "Page 1");
}

TEST_F(PagesCommands, RemovingKeepsNumbersUntilTheNextPageRenumbers) {
  AddPage(clRed);
  AddPage(clLime);
  AddPage(clBlue);
  Pages().SetSelectedIndex(1);
  Click("LMDSpeedButton4");
  ASSERT_EQ(Pages().EntryCount(), 2);
  EXPECT_EQ(CaptionOf(0), "Page 1");
  EXPECT_EQ(CaptionOf(1), "Page 3");
  EXPECT_EQ(PixelOf(PageOf(1), 5, 5), clBlue);

  AddPage(clYellow);
  ASSERT_EQ(Pages().EntryCount(), 3);
  EXPECT_EQ(CaptionOf(0), "Page 1");
  EXPECT_EQ(CaptionOf(1), "Page 2");
  EXPECT_EQ(CaptionOf(2), "Page 3");
  EXPECT_EQ(Pages().SelectedIndex(), 2);
  EXPECT_EQ(Pages().MultiSelectedEntries(), std::vector<int>{2});
  EXPECT_EQ(PixelOf(PageOf(2), 5, 5), clYellow);

  // Removing from an empty palette does nothing.
  Pages().RemoveAllEntries();
  Click("LMDSpeedButton4");
  EXPECT_EQ(Pages().EntryCount(), 0);
}

// --- the clipboard -------------------------------------------------------------------------

TEST_F(PagesCommands, CopyingPutsOnlyThePageAtSelectedIndexOnTheClipboard) {
  AddPage(clRed);
  AddPage(clLime);
  AddPage(clBlue);
  // Pages 2 and 3 selected, 3 last: the one at SelectedIndex.
  Pages().SetSelectedIndex(1);
  Pages().SetViewY(Pages().MaxViewY());
  const TPoint cell = Pages().EntryPosition(2);
  const int x = cell.X - Pages().ViewX() + 20, y = cell.Y - Pages().ViewY() + 20;
  ASSERT_EQ(Pages().HitTest(x, y), 2);
  Pages().MouseDown(mbLeft, ssCtrl, x, y);
  Pages().MouseUp(mbLeft, ssCtrl, x, y);
  ASSERT_EQ(Pages().MultiSelectedEntries().size(), 2u);
  ASSERT_EQ(Pages().SelectedIndex(), 2);

  Click("bt_Copy");
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), QSize(2100, 2970));
  EXPECT_EQ(PixelOf(copied, 1000, 1000), clBlue);
  // The page itself is left as it was.
  EXPECT_EQ(PixelOf(PageOf(2), 1000, 1000), clBlue);
}

TEST_F(PagesCommands, CopyingWithNoPageSelectedLeavesTheClipboardAlone) {
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  Click("bt_Copy");  // no pages
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  AddPage(clRed);
  Pages().ClearSelection();
  ASSERT_EQ(Pages().SelectedIndex(), -1);
  Click("bt_Copy");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasImage());
}

// --- saving pages as images ---------------------------------------------------------------

TEST_F(PagesCommands, SavingWritesOneNumberedFilePerPage) {
  AddPage(clRed);
  AddPage(clBlue);
  ClickAndAnswer("bt_Save", "SaveImageDialog1", Type("card.png"));
  EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"card_1.png", "card_2.png"}));
  const QImage first(QString::fromStdString((folder / "card_1.png").string()));
  const QImage second(QString::fromStdString((folder / "card_2.png").string()));
  EXPECT_EQ(first.size(), QSize(2100, 2970));
  EXPECT_EQ(PixelOf(first, 10, 10), clRed);
  EXPECT_EQ(PixelOf(second, 10, 10), clBlue);
  EXPECT_TRUE(errors.empty());
}

TEST_F(PagesCommands, TheDialogOffersTheSevenRowsAndAddsTheChosenRowsExtension) {
  AddPage(clRed);
  struct Case {
    const char* typed;
    int row;  // -1: as the dialog opens
    const char* written;
  } cases[] = {
      {"card", 4, "card_1.png"},        // PNG row, no extension typed
      {"plain", -1, "plain_1.jpg"},     // the first row as the dialog opens
      {"photo.bmp", 0, "photo_1.bmp"},  // a typed extension wins over the row
      {"old", 6, "old_1.bmp"},          // OS/2 Bitmap writes a .bmp too
      {"trip.v2", 0, ""},               // an extension no writer claims: nothing
      {"cap.JPG", 4, "cap_1.JPG"},      // the typed extension as it was typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fs::remove_all(folder);
    fs::create_directories(folder);
    QStringList offered;
    QString selected;
    ClickAndAnswer("bt_Save", "SaveImageDialog1", [&](QFileDialog* dialog) {
      offered = dialog->nameFilters();
      selected = dialog->selectedNameFilter();
      Type(c.typed, c.row)(dialog);
    });
    EXPECT_EQ(offered, (QStringList{"JPEG Bitmap (JPG) (*.jpg)", "CompuServe Bitmap (GIF) (*.gif)",
                                    "TIFF Bitmap (TIF) (*.tif)", "PaintBrush (PCX) (*.pcx)",
                                    "Portable Network Graphics (PNG) (*.png)", "Windows Bitmap (BMP) (*.bmp)",
                                    "OS/2 Bitmap (BMP) (*.bmp)"}));
    if (c.row < 0) {
      EXPECT_EQ(selected, offered.front());
    }
    const std::vector<std::string> expected =
        *c.written ? std::vector<std::string>{c.written} : std::vector<std::string>{};
    EXPECT_EQ(FilesInFolder(), expected);
    // Set the first row back for the next case.
    Find<QFileDialog>("SaveImageDialog1")->selectNameFilter(offered.front());
  }
  EXPECT_TRUE(errors.empty());
}

// A page is the paper in tenths of a millimetre: every file says 254 pixels
// per inch, so that it prints at the paper's size (an A4 page at 210 x 297
// mm, not at the 178 x 251 mm of 300 per inch).
TEST_F(PagesCommands, SavedPagesCarryTheTrueResolution) {
  AddPage(clRed);
  for (const char* extension : {"jpg", "png", "bmp", "tif", "pcx"}) {
    SCOPED_TRACE(extension);
    const std::string typed = std::string("page.") + extension;
    ClickAndAnswer("bt_Save", "SaveImageDialog1", Type(typed));
    const std::string written = (folder / (std::string("page_1.") + extension)).string();
    ASSERT_TRUE(fs::exists(written));
    QProcess identify;
    identify.start(QStringLiteral("identify"), {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                                                QStringLiteral("-format"), QStringLiteral("%x %y"),
                                                QString::fromStdString(written)});
    ASSERT_TRUE(identify.waitForFinished(60000));
    const QStringList resolution = QString::fromUtf8(identify.readAllStandardOutput()).split(u' ');
    ASSERT_EQ(resolution.size(), 2) << identify.readAllStandardError().toStdString();
    EXPECT_NEAR(resolution[0].toDouble(), 254.0, 0.01);
    EXPECT_NEAR(resolution[1].toDouble(), 254.0, 0.01);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PagesCommands, SavingWithoutPagesOrCancelledWritesNothing) {
  bool opened = false;
  QTimer::singleShot(0, form.get(), [&] {
    if (auto* dialog = form->findChild<QFileDialog*>("SaveImageDialog1"); dialog && dialog->isVisible()) {
      opened = true;
      dialog->reject();
    }
  });
  Click("bt_Save");
  QCoreApplication::processEvents();
  EXPECT_FALSE(opened);

  AddPage(clRed);
  ClickAndAnswer("bt_Save", "SaveImageDialog1", [&](QFileDialog* dialog) {
    dialog->selectFile(QString::fromStdString((folder / "card.png").string()));
    dialog->reject();
  });
  EXPECT_TRUE(FilesInFolder().empty());
}

// A file that cannot be created ends the command with one message naming
// it; the pages after it are not written.
TEST_F(PagesCommands, AnUnwritableFolderGivesOneMessageAndStops) {
  AddPage(clRed);
  AddPage(clBlue);
  std::ofstream(folder / "regular.txt") << "a file, not a folder";
  const fs::path cases[] = {"missing/card.png", "regular.txt/card.png"};
  for (const fs::path& typed : cases) {
    SCOPED_TRACE(typed.string());
    const fs::path chosen = folder / typed;
    errors.clear();
    ClickAndAnswer("bt_Save", "SaveImageDialog1", Type(typed.string()), true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Cannot create file"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find((chosen.parent_path() / "card_1.png").string()), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("card_2.png"), std::string::npos) << errors[0];
  }
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"regular.txt"});
  EXPECT_EQ(Pages().EntryCount(), 2);
}

// --- saving in the background ------------------------------------------------------------

void AddPhotoPage(TEaselView& easel, TPxMultiView& pages, const std::function<void()>& addPage, int seed);

// The middle of the first cell of the Pages Palette, from its top left.
constexpr int kPageCellCentre = TForm1::kPagesCellSize / 2;

QString HelpStrip(const TForm1& form) { return testing_app::FindNamed<QTextBrowser>(form, "HelpRichView")->toPlainText(); }

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pages go to their files on threads of their own: the bar follows them,
// another save waits, and the help strip says when they are saved. Each file
// holds the very bytes the same page written on its own gives.
TEST_F(PagesCommands, PagesAreSavedInTheBackgroundByteForByteAsWrittenOneByOne) {
  for (TColor colour : {clRed, clLime, clBlue}) AddPhotoPage(Easel(), Pages(), [this] { Click("LMDSpeedButton2"); }, int(colour % 7));
  for (const char* extension : {"png", "jpg"}) {
    SCOPED_TRACE(extension);
    StartAndAnswer("bt_Save", "SaveImageDialog1", Type(std::string("card.") + extension));
    ASSERT_TRUE(form->SavingPages());
    auto* bar = Find<QProgressBar>("ProgressBar2");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_EQ(Find<QLabel>("Panel5Caption")->text(), "Saving Pages...");
    EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Saving 3 pages as card_1.%1 \u2026 card_3.%1").arg(extension)))
        << HelpStrip(*form).toStdString();
    EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Esc stops it")));
    // A second save is refused while the first runs, with a word why.
    bool opened = false;
    QTimer::singleShot(0, form.get(), [&] {
      if (auto* dialog = Find<QFileDialog>("SaveImageDialog1"); dialog->isVisible()) {
        opened = true;
        dialog->reject();
      }
    });
    Click("bt_Save");
    EXPECT_FALSE(opened);
    EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Pages are being saved")));
    WaitForSave();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("3 pages saved as card_1.%1 \u2026 card_3.%1").arg(extension)))
        << HelpStrip(*form).toStdString();
    for (int i = 0; i < 3; ++i) {
      const fs::path saved = folder / ("card_" + std::to_string(i + 1) + "." + extension);
      const fs::path alone = folder / (std::string("alone.") + extension);
      ASSERT_TRUE(WriteImageFile(PageOf(i), *Pages().MultiIO().EntryParams(i), alone.string()));
      const std::vector<uint8_t> expected = FileBytes(alone);
      ASSERT_GT(expected.size(), 1000u);
      EXPECT_EQ(FileBytes(saved), expected) << saved;
    }
  }
  EXPECT_TRUE(errors.empty());
}

// Esc stops a save: no page is begun after it, the files written are whole,
// and a PDF document is not written at all (an earlier file stays whole).
TEST_F(PagesCommands, EscStopsASaveLeavingWholeFilesAndNoPartOfAPdf) {
  for (int i = 0; i < 8; ++i) AddPhotoPage(Easel(), Pages(), [this] { Click("LMDSpeedButton2"); }, i);
  // On the Pages Palette, where the mouse was.
  auto pressEscape = [this] { QTest::keyClick(Find<QWidget>("MultiView2"), Qt::Key_Escape); };

  const fs::path pdf = folder / "album.pdf";
  std::ofstream(pdf) << "the earlier album";
  StartAndAnswer("bt_SaveToPdf", "SaveDialog1", [&](QFileDialog* dialog) {
    dialog->findChild<QRadioButton*>(QStringLiteral("pdfLzw"))->setChecked(true);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    Type("album.pdf")(dialog);
  });
  ASSERT_TRUE(form->SavingPages());
  pressEscape();
  WaitForSave();
  EXPECT_EQ(FileBytes(pdf), (std::vector<uint8_t>{'t', 'h', 'e', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'a', 'l', 'b', 'u', 'm'}));
  EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Saving stopped: \"album.pdf\" was not written; the earlier file is as it was.")))
      << HelpStrip(*form).toStdString();
  fs::remove(pdf);
  StartAndAnswer("bt_SaveToPdf", "SaveDialog1", Type("album.pdf"));
  pressEscape();
  WaitForSave();
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{});

  StartAndAnswer("bt_Save", "SaveImageDialog1", Type("card.png"));
  pressEscape();
  WaitForSave();
  const std::vector<std::string> written = FilesInFolder();
  EXPECT_LT(written.size(), 8u);
  EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Saving stopped: %1 of 8 pages saved, each file whole.").arg(written.size())))
      << HelpStrip(*form).toStdString();
  for (const std::string& name : written) {
    ASSERT_EQ(name.rfind("card_", 0), 0u) << name;
    const int page = std::stoi(name.substr(5)) - 1;
    ASSERT_TRUE(WriteImageFile(PageOf(page), *Pages().MultiIO().EntryParams(page), (folder / "alone.tmp.png").string()));
    EXPECT_EQ(FileBytes(folder / name), FileBytes(folder / "alone.tmp.png")) << name;
    fs::remove(folder / "alone.tmp.png");
  }
  EXPECT_TRUE(errors.empty());
}

// A save that fails says so in the help strip, not that the pages were
// saved, besides the error box.
TEST_F(PagesCommands, AFailedSaveIsReportedAsAFailure) {
  AddPage(clRed);
  ClickAndAnswer("bt_Save", "SaveImageDialog1", Type("missing/card.png"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Saving failed: Cannot create file"))) << HelpStrip(*form).toStdString();
  EXPECT_FALSE(HelpStrip(*form).contains(QStringLiteral("saved as")));
  errors.clear();
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", Type("missing/album.pdf"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("\"album.pdf\" could not be saved: Cannot create file")))
      << HelpStrip(*form).toStdString();
}

// The same on an X display with a window manager, as a person sees it: the
// bar moves while the pages are saved, a click on the Pages Palette selects
// the page clicked meanwhile, and Esc typed on the keyboard stops the save.
// Screenshots go to QUILL_SCREENSHOT_DIR when it is set. Run by CTest under
// Xvfb with openbox; skipped elsewhere.
TEST_F(PagesCommands, OnTheDesktopTheWindowAnswersWhilePagesAreSaved) {
  TDesktopInput input;
  QString missing;
  if (!input.Available(&missing)) GTEST_SKIP() << missing.toStdString();
  // Enough pages that the save lasts long enough to be watched and clicked
  // on while it runs, on a fast machine too.
  constexpr int kPageCount = 32;
  for (int i = 0; i < kPageCount; ++i) AddPhotoPage(Easel(), Pages(), [this] { Click("LMDSpeedButton2"); }, i);
  ASSERT_EQ(Pages().SelectedIndex(), kPageCount - 1);
  QTest::qWait(500);

  StartAndAnswer("bt_Save", "SaveImageDialog1", Type("card.png"));
  ASSERT_TRUE(form->SavingPages());
  auto* bar = Find<QProgressBar>("ProgressBar2");
  std::set<int> seen;
  auto follow = [&](int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (form->SavingPages() && waited.elapsed() < milliseconds) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
      if (form->SavingPages()) seen.insert(bar->value());
    }
  };
  follow(300);
  TDesktopInput::Screenshot("saving_1.png");
  // The page in the top cell of the Pages Palette (scrolled to the last
  // page added), clicked through the X server.
  QWidget* palette = Find<QWidget>("MultiView2");
  const QPoint topCell = palette->mapToGlobal(QPoint(kPageCellCentre, kPageCellCentre));
  input.Run({QStringLiteral("mousemove"), QString::number(topCell.x()), QString::number(topCell.y()),
             QStringLiteral("click"), QStringLiteral("1")},
            0);
  follow(300);
  // A page takes seconds in a sanitized build: the bar is followed until it
  // has moved, while the save runs.
  QElapsedTimer moving;
  moving.start();
  while (seen.size() < 2 && form->SavingPages() && moving.elapsed() < 60000) follow(100);
  ASSERT_TRUE(form->SavingPages()) << "the save ended before the window was tried";
  EXPECT_NE(Pages().SelectedIndex(), kPageCount - 1) << "the click selected no other page";
  EXPECT_GE(Pages().SelectedIndex(), 0);
  TDesktopInput::Screenshot("saving_2.png");
  EXPECT_GE(seen.size(), 2u) << "the bar did not move";
  input.Run({QStringLiteral("key"), QStringLiteral("Escape")}, 0);
  WaitForSave();
  TDesktopInput::Screenshot("saving_stopped.png");
  EXPECT_TRUE(HelpStrip(*form).contains(QStringLiteral("Saving stopped:"))) << HelpStrip(*form).toStdString();
  EXPECT_LT(FilesInFolder().size(), size_t{kPageCount});
  EXPECT_TRUE(errors.empty());
}

// --- saving to PDF ----------------------------------------------------------------------------

TEST_F(PagesCommands, SavingToPdfWritesEveryPageAndAnEmptyPaletteAnEmptyFile) {
  const fs::path pdf = folder / "album.pdf";
  std::ofstream(pdf) << "an older file";
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", [&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Adobe Acrobat (*.pdf)"});
    EXPECT_EQ(dialog->defaultSuffix(), "pdf");
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    Type("album.pdf")(dialog);
  });
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(fs::file_size(pdf), 0u);

  AddPage(clRed);
  AddPage(clBlue);
  // The default extension is added to a name typed without one.
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", Type("two"));
  const fs::path two = folder / "two.pdf";
  ASSERT_TRUE(fs::exists(two));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(two.string())});
  ASSERT_TRUE(info.waitForFinished(60000));
  EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
  const QString report = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << report.toStdString();

  // A folder that is missing: the message names the file.
  errors.clear();
  const fs::path missing = folder / "missing" / "album.pdf";
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", Type("missing/album.pdf"), true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Cannot create file"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(missing.string()), std::string::npos) << errors[0];
}

// Each page keeps the paper and orientation it was made on: a landscape
// page after a portrait one gets a landscape sheet of its own, filled by
// the page as a portrait page fills a portrait sheet.
TEST_F(PagesCommands, PdfPagesKeepThePaperTheyWereMadeOn) {
  AddPage(clRed);
  QTimer::singleShot(0, form.get(), [this] {
    auto* dialog = Find<TPageSetupDialog>("PageSetupDialog1");
    dialog->findChild<QRadioButton*>(QStringLiteral("Landscape"))->setChecked(true);
    dialog->accept();
  });
  Click("bt_PageSetup");
  AddBox(0, 0, 2970, 2100, clBlue);
  Click("LMDSpeedButton2");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Pages().MultiIO().EntryParams(i)->DpiX, 254);

  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", Type("both.pdf"));
  const std::string pdf = (folder / "both.pdf").string();
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("2"), QString::fromStdString(pdf)});
  ASSERT_TRUE(info.waitForFinished(60000));
  const QString report = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("Page +1 size: +595 x 842 pts"))))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("Page +2 size: +842 x 595 pts"))))
      << report.toStdString();

  // The landscape page at 72 per inch: blue from edge to edge, but for the
  // point the fit leaves on the right and at the bottom.
  const std::string rendered = (folder / "second").string();
  QProcess render;
  render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                            QStringLiteral("2"), QStringLiteral("-singlefile"),
                                            QString::fromStdString(pdf), QString::fromStdString(rendered)});
  ASSERT_TRUE(render.waitForFinished(60000));
  const QImage page(QString::fromStdString(rendered + ".ppm"));
  ASSERT_EQ(page.size(), QSize(842, 595));
  for (const QPoint& p : {QPoint(0, 0), QPoint(839, 0), QPoint(0, 592), QPoint(839, 592), QPoint(421, 297)}) {
    const TColor pixel = PixelOf(page, p.x(), p.y());
    EXPECT_TRUE(BlueOf(pixel) > 245 && RedOf(pixel) < 10 && GreenOf(pixel) < 10) << p.x() << ", " << p.y();
  }
}

// A page whose right half is a photograph-like picture (shading, grain),
// so that each way of storing it gives a file of its own size.
void AddPhotoPage(TEaselView& easel, TPxMultiView& pages, const std::function<void()>& addPage, int seed) {
  TPxBitmap picture(600, 800, pxpf24RGB);
  uint32_t grain = static_cast<uint32_t>(seed);
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.Scanline(y);
    for (int x = 0; x < picture.Width() * 3; ++x) {
      grain = grain * 1103515245u + 12345u;
      p[x] = static_cast<uint8_t>((x / 3 + y * (seed + 1)) / 6 % 200 + (grain >> 16) % 40);
    }
  }
  const int h = easel.AddObject();
  easel.SetObjKind(h, pxvkPicture);
  easel.SetObjBitmap(h, &picture);
  easel.SetObjLeft(h, 1050);
  easel.SetObjTop(h, 0);
  easel.SetObjWidth(h, 1050);
  easel.SetObjHeight(h, 1400);
  const int before = pages.EntryCount();
  addPage();
  ASSERT_EQ(pages.EntryCount(), before + 1);
}

// "about 1.3 MB" or "655 kB" in bytes; 0 when it names no size.
double LabelBytes(const QString& text) {
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("([0-9.]+) (kB|MB)")).match(text);
  if (!match.hasMatch()) return 0;
  return match.captured(1).toDouble() * (match.captured(2) == QStringLiteral("MB") ? 1e6 : 1e3);
}

TEST_F(PagesCommands, ThePdfDialogOffersThreeWaysToStoreThePagesWithTheirSizes) {
  for (int i = 0; i < 2; ++i) AddPhotoPage(Easel(), Pages(), [this] { Click("LMDSpeedButton2"); }, i);
  struct Case {
    const char* choice;  // the radio button
    int quality;         // 0: left as it is
    const char* label;
    const char* filter;  // in the file; "" for none
  } cases[] = {
      {"pdfJpeg", 0, "pdfJpegSize", "/DCTDecode"},
      {"pdfJpeg", 60, "pdfJpegSize", "/DCTDecode"},
      {"pdfLzw", 0, "pdfLzwSize", "/LZWDecode"},
      {"pdfNone", 0, "pdfNoneSize", ""},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choice) + " " + std::to_string(c.quality));
    QString sizeText;
    ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", [&](QFileDialog* dialog) {
      auto* quality = dialog->findChild<QSpinBox*>(QStringLiteral("pdfJpegQuality"));
      ASSERT_NE(quality, nullptr);
      if (first) {
        // As it first opens: JPEG at quality 90, within 50 to 100.
        EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("pdfJpeg"))->isChecked());
        EXPECT_EQ(dialog->findChild<QRadioButton*>(QStringLiteral("pdfJpeg"))->text(), "JPEG, quality");
        EXPECT_EQ(dialog->findChild<QRadioButton*>(QStringLiteral("pdfLzw"))->text(), "Lossless (LZW)");
        EXPECT_EQ(dialog->findChild<QRadioButton*>(QStringLiteral("pdfNone"))->text(), "None (largest)");
        EXPECT_EQ(quality->value(), 90);
        EXPECT_EQ(quality->minimum(), 50);
        EXPECT_EQ(quality->maximum(), 100);
        first = false;
      }
      dialog->findChild<QRadioButton*>(QString::fromLatin1(c.choice))->setChecked(true);
      if (c.quality != 0) quality->setValue(c.quality);
      sizeText = dialog->findChild<QLabel*>(QString::fromLatin1(c.label))->text();
      dialog->setOption(QFileDialog::DontConfirmOverwrite);
      Type("album.pdf")(dialog);
    });
    const fs::path pdf = folder / "album.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (*c.filter != '\0') {
      EXPECT_NE(bytes.find(std::string("/Filter /") + (c.filter + 1)), std::string::npos);
    } else {
      EXPECT_EQ(bytes.find("/Filter"), std::string::npos);
    }
    const double shown = LabelBytes(sizeText);
    EXPECT_NEAR(shown / static_cast<double>(bytes.size()), 1.0, 0.10)
        << sizeText.toStdString() << " for a file of " << bytes.size() << " bytes";
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(PagesCommands, ThePdfChoiceIsRememberedInTheSettings) {
  const QString file = QString::fromStdString((folder / "settings.ini").string());
  form->UseSettings(std::make_unique<QSettings>(file, QSettings::IniFormat));
  AddPage(clRed);
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", [&](QFileDialog* dialog) {
    dialog->findChild<QSpinBox*>(QStringLiteral("pdfJpegQuality"))->setValue(72);
    dialog->findChild<QRadioButton*>(QStringLiteral("pdfLzw"))->setChecked(true);
    Type("kept.pdf")(dialog);
  });
  // A cancelled dialog keeps nothing.
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", [&](QFileDialog* dialog) {
    dialog->findChild<QRadioButton*>(QStringLiteral("pdfNone"))->setChecked(true);
    dialog->reject();
  });

  // The next start: a new window with the same settings.
  form.reset();
  form = std::make_unique<TForm1>(fake.Clock());
  form->UseSettings(std::make_unique<QSettings>(file, QSettings::IniFormat));
  form->show();
  AddPage(clBlue);
  ClickAndAnswer("bt_SaveToPdf", "SaveDialog1", [&](QFileDialog* dialog) {
    EXPECT_TRUE(dialog->findChild<QRadioButton*>(QStringLiteral("pdfLzw"))->isChecked());
    EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("pdfJpegQuality"))->value(), 72);
    dialog->reject();
  });
}

TEST_F(PagesCommands, TheImageDialogsOptionsReachTheSavedPages) {
  AddPhotoPage(Easel(), Pages(), [this] { Click("LMDSpeedButton2"); }, 3);
  // What ImageMagick reads back: the JPEG quality, the TIFF compression.
  auto identify = [this](const char* format, const char* name) {
    QProcess process;
    process.start(QStringLiteral("identify"),
                  {QStringLiteral("-format"), QString::fromLatin1(format), QString::fromStdString((folder / name).string())});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString();
  };
  auto save = [this](const char* name, const std::function<void(QFileDialog*)>& options) {
    ClickAndAnswer("bt_Save", "SaveImageDialog1", [&](QFileDialog* dialog) {
      options(dialog);
      Type(name)(dialog);
    });
  };
  auto spin = [](QFileDialog* dialog, const char* name) { return dialog->findChild<QSpinBox*>(QString::fromLatin1(name)); };

  // As the dialog first opens, the defaults of a page's record.
  save("plain.jpg", [&](QFileDialog* dialog) {
    EXPECT_EQ(spin(dialog, "jpegQuality")->value(), 80);
    EXPECT_EQ(spin(dialog, "pngCompression")->value(), 5);
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("tiffCompression"))->currentText(), "None");
  });
  EXPECT_EQ(identify("%Q", "plain_1.jpg"), "80");
  save("low.jpg", [&](QFileDialog* dialog) { spin(dialog, "jpegQuality")->setValue(37); });
  EXPECT_EQ(identify("%Q", "low_1.jpg"), "37");

  save("packed.tif", [&](QFileDialog* dialog) {
    auto* tiff = dialog->findChild<QComboBox*>(QStringLiteral("tiffCompression"));
    tiff->setCurrentIndex(tiff->findText(QStringLiteral("LZW")));
  });
  EXPECT_EQ(identify("%C", "packed_1.tif"), "LZW");

  save("stored.png", [&](QFileDialog* dialog) { spin(dialog, "pngCompression")->setValue(0); });
  save("tight.png", [&](QFileDialog* dialog) { spin(dialog, "pngCompression")->setValue(9); });
  // Level 0 stores the rows as they are: over 3 bytes a pixel.
  EXPECT_GT(fs::file_size(folder / "stored_1.png"), 3u * 2100 * 2970);
  EXPECT_LT(fs::file_size(folder / "tight_1.png"), fs::file_size(folder / "stored_1.png") / 2);
  EXPECT_TRUE(errors.empty());
}

// --- printing --------------------------------------------------------------------------------

class PagesPrinting : public PagesCommands {
 protected:
  void SetUp() override {
    if (!testing::TPrivateCups::RunningAsRoot()) GTEST_SKIP() << "the printer backends of cupsd need root";
    cups = std::make_unique<testing::TPrivateCups>();
    PagesCommands::SetUp();
  }
  void TearDown() override {
    for (const fs::path& pdf : printed) fs::remove(pdf);
    PagesCommands::TearDown();
    cups.reset();
  }
  std::unique_ptr<testing::TPrivateCups> cups;
  std::vector<fs::path> printed;
};

TEST_F(PagesPrinting, EveryPageIsAJobOfItsOwn) {
  cups->AddPdfQueue("QuillPages", true);
  AddPage(clRed);
  AddPage(clLime);
  AddPage(clBlue);
  MouseClick("bt_Print");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  ASSERT_TRUE(cups->WaitUntilIdle(std::chrono::seconds(180))) << cups->ErrorLog();
  const std::vector<testing::TPrivateCups::TJob> jobs = cups->Jobs();
  ASSERT_EQ(jobs.size(), 3u) << cups->ErrorLog();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(jobs[i].Title, "Quillmere page " + std::to_string(i + 1));
    EXPECT_EQ(jobs[i].State, IPP_JSTATE_COMPLETED) << cups->ErrorLog();
    if (fs::path pdf = testing::TPrivateCups::PdfOfJob(jobs[i].Title); !pdf.empty()) {
      printed.push_back(pdf);
    }
  }
}

TEST_F(PagesPrinting, WithoutAPrinterTheMessageSaysSo) {
  MouseClick("bt_Print");  // no pages: nothing to print, nothing to say
  EXPECT_TRUE(errors.empty());
  AddPage(clRed);
  MouseClick("bt_Print");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "There is no default printer currently selected");
  EXPECT_TRUE(cups->Jobs().empty());
}

}  // namespace
}  // namespace quill
