// Undo and pages in any order as a person meets them on a desktop: an X
// display with a window manager, the pointer and the keys from xdotool.
// Three pages are made, page 3 is dragged before page 1, all pages are
// removed and Ctrl+Z brings them back in the new order; a page with a typo
// is double-clicked, its text corrected and the page replaced; the PDF
// written from the pages shows the corrected text. Run by CTest under Xvfb
// with openbox; skipped elsewhere. Screenshots, the PDF and its rendering
// go to QUILL_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/mainwindow.h"
#include "app/utext.h"
#include "desktopinput.h"
#include "fakeclock.h"
#include "palettes/pxmultiview.h"
#include "platform/widgets/pxviewhost.h"

namespace quill {
namespace {

class HistoryOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    QString missing;
    if (!input.Available(&missing)) GTEST_SKIP() << missing.toStdString();
    pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) GTEST_SKIP() << "needs pdftoppm";
    form = std::make_unique<TForm1>(fake.Clock());
    dialog = new Tftext(form.get());
    form->SetDialogs(dialog, nullptr);
    form->resize(1200, 950);
    form->move(40, 40);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::qWait(500);  // the window manager has placed the window
    easel = form->findChild<TPxViewHost*>(QStringLiteral("VectView1"));
    pagesWidget = form->findChild<TPxViewHost*>(QStringLiteral("MultiView2"));
    ASSERT_TRUE(easel && pagesWidget);
    // The text tool stands on the page "Text, Line, Shape".
    form->findChild<QTabWidget*>()->setCurrentIndex(1);
    const QByteArray folder = qgetenv("QUILL_SCREENSHOT_DIR");
    out = folder.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(folder);
  }

  void ClickOn(QWidget* w, QPoint p, int clicks = 1) { input.Click(w, p, clicks); }
  void ClickOn(const char* button) { input.Click(form->findChild<QAbstractButton*>(QString::fromLatin1(button))); }
  void Drag(QWidget* w, QPoint from, QPoint to) { input.Drag(w, from, to, {(from * 3 + to) / 4, (from + to) / 2}); }
  void Keys(const char* keys) { input.Keys(keys); }
  void Type(const char* text) { input.Type(text); }
  void Screenshot(const char* name) const {
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(out).filePath(QString::fromLatin1(name)));
  }

  TEaselView& Easel() const { return form->Easel(); }
  TPxMultiView& Pages() const { return form->PagesPalette(); }
  QPoint At(int x, int y) const { return QPoint(Easel().BitmapToScreenX(x), Easel().BitmapToScreenY(y)); }
  // A point inside page k's cell of the Pages Palette, scrolled into view.
  QPoint Page(int k, int dy = 70) {
    const TPoint cell = Pages().EntryPosition(k);
    if (cell.Y - Pages().ViewY() < 0 || cell.Y - Pages().ViewY() + 150 > Pages().ClientHeight()) Pages().SetViewY(cell.Y - 4);
    return QPoint(cell.X - Pages().ViewX() + 60, cell.Y - Pages().ViewY() + dy);
  }
  std::vector<uint64_t> Order() const {
    std::vector<uint64_t> ids;
    for (int i = 0; i < Pages().EntryCount(); ++i) ids.push_back(Pages().EntryId(i));
    return ids;
  }
  // One page with one text box, made with the text tool and "Add".
  void MakePage(const char* text) {
    ClickOn("bt_AddText");
    Drag(easel, At(200, 300), At(1900, 900));
    ASSERT_GE(Easel().EditedObject(), 0);
    Type(text);
    Keys("Escape");
    ClickOn("LMDSpeedButton2");
    // The easel shows the page just made until "New Page".
    ClickOn("bt_NewPage");
  }
  // The box around the red (text) pixels of a page of the palette, and of
  // a rendering, in the rendering's pixels (`scale` page pixels each).
  static bool Red(int r, int g, int b) { return r > 160 && g < 140 && b < 140; }
  QRect RedBoxOfPage(int k, int scale) const {
    TPxBitmap page;
    Pages().CopyEntryBitmap(k, page);
    QRect box;
    for (int y = 0; y < page.Height(); ++y)
      for (int x = 0; x < page.Width(); ++x)
        if (const auto c = page.PixelRGB(x, y); Red(c.r, c.g, c.b)) box |= QRect(x / scale, y / scale, 1, 1);
    return box;
  }
  static QRect RedBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (const QColor c = image.pixelColor(x, y); Red(c.red(), c.green(), c.blue())) box |= QRect(x, y, 1, 1);
    return box;
  }
  // Longer than a double-click: the next press is a press of its own.
  static void Pause() { QTest::qWait(QApplication::doubleClickInterval() + 200); }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  Tftext* dialog = nullptr;
  TPxViewHost* easel = nullptr;
  TPxViewHost* pagesWidget = nullptr;
  TDesktopInput input;
  QString pdftoppm, out;
  static constexpr int kScale = 5;  // page pixels in a dot of the rendering
};

TEST_F(HistoryOnTheDesktop, PagesMovedRemovedBroughtBackEditedAndReplaced) {
  Screenshot("history_0_start.png");
  MakePage("One");
  MakePage("Twoo");  // the typo corrected below
  MakePage("Three");
  ASSERT_EQ(Pages().EntryCount(), 3);
  const std::vector<uint64_t> made = Order();

  // Page 3 selected, then dragged before page 1.
  ClickOn(pagesWidget, Page(2));
  Pause();
  const QPoint from = Page(2);
  Pages().SetViewY(0);
  Drag(pagesWidget, from, Page(0, 8));
  const std::vector<uint64_t> moved{made[2], made[0], made[1]};
  EXPECT_EQ(Order(), moved);
  EXPECT_EQ(Pages().TopCaption(0)->Caption(), "Page 1");
  Screenshot("history_1_moved.png");

  // Every page selected and removed, without a question; Ctrl+Z brings them
  // back in the new order.
  Pause();
  ClickOn(pagesWidget, Page(0));
  Pause();
  input.Run(TDesktopInput::PointerTo(pagesWidget, Page(2)) + QStringList{QStringLiteral("keydown"), QStringLiteral("shift"),
                                                                   QStringLiteral("click"), QStringLiteral("1"),
                                                                   QStringLiteral("keyup"), QStringLiteral("shift")});
  ClickOn("LMDSpeedButton4");
  EXPECT_EQ(Pages().EntryCount(), 0);
  Screenshot("history_2_removed.png");
  Keys("ctrl+z");
  EXPECT_EQ(Order(), moved);
  Screenshot("history_3_back.png");

  // The page with the typo (now page 3) double-clicked: its text box back
  // on the easel, corrected, and the page replaced.
  const QRect typo = RedBoxOfPage(2, kScale);
  Pause();
  ClickOn(pagesWidget, Page(2), 2);
  ASSERT_EQ(Easel().ObjectsCount(), 1);
  const int box = Easel().ObjectAt(0);
  const TPxVFrame f = Normalized(Easel().Object(box)->Frame);
  ClickOn(easel, At((f.X1 + f.X2) / 2, (f.Y1 + f.Y2) / 2), 2);
  ASSERT_EQ(Easel().EditedObject(), box);
  Keys("ctrl+End");
  Keys("BackSpace");
  Keys("Escape");
  EXPECT_EQ(Easel().Object(box)->Text.value_or(""), "Two");
  Keys("ctrl+shift+a");
  ASSERT_EQ(Pages().EntryCount(), 3);
  EXPECT_EQ(Pages().EntryId(0), moved[0]);
  EXPECT_EQ(Pages().EntryId(1), moved[1]);
  EXPECT_NE(Pages().EntryId(2), moved[2]) << "replaced";
  Screenshot("history_4_replaced.png");

  // The PDF shows the pages as the palette holds them: the corrected text.
  const QString pdf = QDir(out).filePath(QStringLiteral("history_walkthrough.pdf"));
  QFile::remove(pdf);
  // The file name typed into the save dialog once it shows, as a person
  // does: a click into the name box, the name, Return.
  QTimer waitForDialog;
  waitForDialog.setInterval(100);
  QObject::connect(&waitForDialog, &QTimer::timeout, form.get(), [&] {
    auto* save = form->findChild<QFileDialog*>(QStringLiteral("SaveDialog1"));
    if (save == nullptr || !save->isVisible() || !save->isActiveWindow()) return;
    waitForDialog.stop();
    auto* name = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ClickOn(name, name->rect().center());
    Keys("ctrl+a");
    Type(pdf.toLocal8Bit().constData());
    Screenshot("history_5_save_dialog.png");
    Keys("Return");
  });
  waitForDialog.start();
  ClickOn("bt_SaveToPdf");
  // The document is written inside the click's handling: once it is there
  // it is whole.
  for (int i = 0; i < 600 && !QFile::exists(pdf); ++i) QTest::qWait(100);
  waitForDialog.stop();
  ASSERT_TRUE(QFile::exists(pdf));
  Screenshot("history_6_saved.png");
  // At 50.8 dots per inch a dot is 0.5 mm, five page pixels of 0.1 mm: the
  // rendering of page 3 is the page reduced five times, its red text where
  // the corrected page has it, one letter narrower than the typo's.
  QProcess render;
  render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("50.8"), QStringLiteral("-f"), QStringLiteral("3"),
                          QStringLiteral("-l"), QStringLiteral("3"), QStringLiteral("-png"), pdf,
                          QDir(out).filePath(QStringLiteral("history_walkthrough_page"))});
  ASSERT_TRUE(render.waitForFinished(60000));
  const QImage rendered(QDir(out).filePath(QStringLiteral("history_walkthrough_page-3.png")));
  ASSERT_FALSE(rendered.isNull());
  EXPECT_NEAR(rendered.width(), 420, 1) << "A4";
  EXPECT_NEAR(rendered.height(), 594, 1) << "A4";
  const QRect corrected = RedBoxOfPage(2, kScale), shown = RedBox(rendered);
  ASSERT_FALSE(corrected.isEmpty());
  EXPECT_LT(corrected.width(), typo.width() * 9 / 10) << "the page was replaced by the corrected one";
  EXPECT_NEAR(shown.left(), corrected.left(), 2);
  EXPECT_NEAR(shown.right(), corrected.right(), 2);
  EXPECT_NEAR(shown.top(), corrected.top(), 2);
  EXPECT_NEAR(shown.bottom(), corrected.bottom(), 2);
}

}  // namespace
}  // namespace quill
