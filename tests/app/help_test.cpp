/*
 * Tests the help features: the per-control help entries, the rich-text panel that shows an entry,
 * the Help command that opens the PDF guide, the lookup of the guide file, and the about box. The
 * panel is checked through Paragraphs and Joined, which flatten its document into styled runs so a
 * test can compare text, boldness, colour and pixel size. The Help command gets an injected open
 * function, and MessageBoxDuring closes and reports the warning box that the command blocks on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include "app/help/aboutbox.h"
#include "app/help/helpdocument.h"
#include "app/help/helpentries.h"
#include "app/help/helprichview.h"
#include "platform/widgets/gradient.h"

namespace quill {
namespace {

// One text fragment: a stretch of a paragraph whose character format does not change.
struct TShownRun {
  QString text;
  bool bold;
  QColor colour;
  int pixelSize;
};

// The panel's text as paragraphs of runs, as a reader sees it.
std::vector<std::vector<TShownRun>> Paragraphs(const THelpRichView& view) {
  std::vector<std::vector<TShownRun>> paragraphs;
  // Each QTextBlock is a paragraph, and Qt splits a block into fragments wherever the format
  // changes. A paragraph of plain text, then a bold navy quote, then plain text therefore yields
  // three runs, as the Add Page test expects.
  for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
    auto& runs = paragraphs.emplace_back();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      runs.push_back({f.text(), f.charFormat().font().bold(), f.charFormat().foreground().color(),
                      f.charFormat().font().pixelSize()});
    }
  }
  return paragraphs;
}

// A paragraph's text with its formats dropped, for whole-line comparisons.
QString Joined(const std::vector<TShownRun>& runs) {
  QString text;
  for (const TShownRun& r : runs) text += r.text;
  return text;
}

// The colour of titles and emphasised words.
const QColor kNavy(0, 0, 128);

TEST(HelpEntries, EveryOneOfTheFortyOneControlsHasItsOwnTitledEntry) {
  const auto names = HelpControlNames();
  EXPECT_EQ(names.size(), 41u);
  for (std::string_view name : names) {
    const THelpEntry& entry = HelpEntryFor(name);
    // Compared by address: a name without an entry gets the default entry itself, so identity
    // tells a missing entry apart from one with the same content.
    ASSERT_NE(&entry, &DefaultHelpEntry()) << name;
    ASSERT_GE(entry.size(), 2u) << name;
    EXPECT_EQ(entry[0].Style, hsTitle) << name;
    EXPECT_TRUE(entry[1].NewParagraph) << name << ": every body starts a paragraph after the title";
  }
  EXPECT_EQ(&HelpEntryFor("cb_PenWidth"), &DefaultHelpEntry()) << "the pen-width list itself has no entry";
  EXPECT_EQ(HelpEntryFor("LMDSpeedButton7").size(), HelpEntryFor("LMDSpeedButton8").size());
}

TEST(HelpRichView, AddPageEntryShowsTitleSentenceAndImportantParagraph) {
  THelpRichView view;
  view.ShowEntry(HelpEntryFor("LMDSpeedButton2"));
  const auto paragraphs = Paragraphs(view);
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(Joined(paragraphs[0]), "Add Page to Pages Palette");
  EXPECT_TRUE(paragraphs[0][0].bold);
  EXPECT_EQ(paragraphs[0][0].colour, kNavy);
  EXPECT_EQ(paragraphs[0][0].pixelSize, 12) << "9 points at 96 pixels per inch";

  ASSERT_EQ(paragraphs[1].size(), 3u);
  EXPECT_EQ(paragraphs[1][0].text, "Click this button. Page with images and objects will be added to ");
  EXPECT_FALSE(paragraphs[1][0].bold);
  EXPECT_EQ(paragraphs[1][0].pixelSize, 11);
  EXPECT_EQ(paragraphs[1][1].text, "\"Pages Palette\"");
  EXPECT_TRUE(paragraphs[1][1].bold);
  EXPECT_EQ(paragraphs[1][1].colour, kNavy);
  EXPECT_EQ(paragraphs[1][2].text, ".");

  EXPECT_EQ(paragraphs[2][0].text, "Important! ");
  EXPECT_TRUE(paragraphs[2][0].bold);
}

TEST(HelpRichView, ImagesPaletteEntryHasFourEmphasisedRunsInItsLastParagraph) {
  THelpRichView view;
  view.ShowEntry(HelpEntryFor("MultiView1"));
  const auto paragraphs = Paragraphs(view);
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(Joined(paragraphs[1]), "Contains images for editing. ");
  int emphasised = 0;
  // A bool adds as 0 or 1, so this counts the bold runs.
  for (const TShownRun& run : paragraphs[2]) emphasised += run.bold;
  EXPECT_EQ(emphasised, 4);
  EXPECT_TRUE(Joined(paragraphs[2]).startsWith("Click button \"Add Image(s) from File(s)... \" to add"));
}

TEST(HelpRichView, ShowsCurlyQuotesAndEllipsisAndReplacesTheWholeText) {
  THelpRichView view;
  view.ShowEntry(HelpEntryFor("bt_ColorPaper"));
  EXPECT_TRUE(view.toPlainText().contains(QString::fromUtf8("\"Page Color\u2026\" ")));
  // The second entry must replace the first, not follow it: three paragraphs and none of the
  // earlier text.
  view.ShowEntry(DefaultHelpEntry());
  const auto paragraphs = Paragraphs(view);
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(Joined(paragraphs[0]), "Quillmere");
  EXPECT_EQ(Joined(paragraphs[1]), QString::fromUtf8(
      "Using \u201CQuillmere\u201D you can easily create memorable photo album, collage or postcard. "));
  EXPECT_FALSE(view.toPlainText().contains("Page Color"));
}

TEST(HelpRichView, IsAReadOnlySelectablePanelWithoutVerticalScrollBar) {
  THelpRichView view;
  EXPECT_TRUE(view.isReadOnly());
  EXPECT_TRUE(view.textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // Base is the palette role the panel's background is painted with.
  EXPECT_EQ(view.palette().color(QPalette::Base), QColor(255, 245, 236));
  EXPECT_TRUE(view.focusPolicy() & Qt::TabFocus);
}

// --- the Help command -------------------------------------------------------

// Runs `action` while watching for a modal message box, which is closed and
// reported.
QString MessageBoxDuring(const std::function<void()>& action, QString* caption = nullptr) {
  // Filled only if a message box appears while the action runs; otherwise it stays empty, which is
  // what the no-warning test checks.
  QString text;
  QTimer watcher;
  // A modal box runs its own event loop, so the timer keeps firing inside it. Accepting the box
  // lets that loop end and the action return.
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Ticks that find no modal widget, or a modal widget that is not a QMessageBox, do nothing.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      if (caption) *caption = box->windowTitle();
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      box->accept();
    }
  });
  // Polls every 10 ms. The timer is a local, so it stops when this function returns.
  watcher.start(10);
  action();
  return text;
}

TEST(HelpDocument, WithoutAPdfProgramTheWarningIsShown) {
  QString opened, caption;
  const QString text = MessageBoxDuring([&] {
    // The open function records the path it is asked to open and answers NoAssociation, the only
    // outcome that leads to the warning.
    OpenHelpDocument(nullptr, [&](const QString& path) {
      opened = path;
      return TShellOpenResult::NoAssociation;
    });
  }, &caption);
  EXPECT_EQ(opened, QCoreApplication::applicationDirPath() + "/quillmere_help.pdf");
  // Any PDF viewer serves on this system: the message says that none is
  // installed and where the guide is, to open it some other way.
  EXPECT_EQ(text, "Sorry, no program to show PDF documents is installed on your system.\n\n"
                  "The user guide is the file " + opened + "; it opens in any PDF viewer.");
  EXPECT_EQ(caption, "Warning");
}

TEST(HelpDocument, OtherOutcomesShowNothing) {
  // Both the success and the plain failure outcome must pass silently.
  for (TShellOpenResult result : {TShellOpenResult::Opened, TShellOpenResult::Failed}) {
    const QString text = MessageBoxDuring([&] { OpenHelpDocument(nullptr, [&](const QString&) { return result; }); });
    EXPECT_TRUE(text.isEmpty());
  }
}

TEST(HelpDocument, AMissingDocumentFailsWithoutAsking) {
  // A path that does not exist gives Failed, not NoAssociation, so no warning follows.
  EXPECT_EQ(ShellOpen("/nonexistent/quillmere_help.pdf"), TShellOpenResult::Failed);
}

// An installed copy keeps its guide in ../share/quillmere; a copy run from
// its build folder has it beside the executable, which wins.
TEST(HelpDocument, TheGuideIsLookedForBesideTheProgramThenInTheSharedFolder) {
  // Builds a bin folder and a share/quillmere folder side by side, as in an installed layout. The
  // search is then run from bin.
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QDir dir(root.path());
  ASSERT_TRUE(dir.mkpath("bin") && dir.mkpath("share/quillmere"));
  const QString bin = dir.filePath("bin");
  // With no guide in either place, and with an empty folder name, the search finds nothing.
  EXPECT_EQ(FindHelpDocument(bin), QString());
  EXPECT_EQ(FindHelpDocument(QString()), QString());

  // A folder of that name is no guide.
  ASSERT_TRUE(dir.mkpath("share/quillmere/quillmere_help.pdf"));
  EXPECT_EQ(FindHelpDocument(bin), QString());
  ASSERT_TRUE(dir.rmdir("share/quillmere/quillmere_help.pdf"));

  // Creates an empty file; only its being a regular file matters to the search.
  const auto touch = [&](const QString& path) {
    QFile file(dir.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  touch("share/quillmere/quillmere_help.pdf");
  EXPECT_EQ(FindHelpDocument(bin), dir.filePath("share/quillmere/quillmere_help.pdf"));
  // Once a copy exists beside the program it wins over the shared one.
  touch("bin/quillmere_help.pdf");
  EXPECT_EQ(FindHelpDocument(bin), dir.filePath("bin/quillmere_help.pdf"));
}

TEST(HelpDocument, TheBuiltGuideIsAReadablePdf) {
  // QUILL_HELP_DOCUMENT names the guide produced by the build.
  ASSERT_TRUE(QFileInfo(QUILL_HELP_DOCUMENT).isFile()) << QUILL_HELP_DOCUMENT;
  QProcess text;
  // pdftotext writes the extracted text to standard output when the output name is "-".
  text.start("pdftotext", {QUILL_HELP_DOCUMENT, "-"});
  // If pdftotext cannot be started or runs past 30 s, waitForFinished returns false and the test
  // stops here.
  ASSERT_TRUE(text.waitForFinished(30000));
  ASSERT_EQ(text.exitCode(), 0);
  const QString guide = QString::fromUtf8(text.readAllStandardOutput());
  for (const char* words : {"Quillmere User Guide", "Images Palette", "Pages Palette", "Easel",
                            "Save Pages As Images", "Print Pages", "Ctrl+N"})
    EXPECT_TRUE(guide.contains(words)) << words;
}

// --- the about box ----------------------------------------------------------

TEST(AboutBox, LaysOutPictureNameVersionAndDefaultOk) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "About");
  EXPECT_EQ(box.size(), QSize(369, 206));
  EXPECT_TRUE(box.isModal());
  EXPECT_EQ(box.OKButton()->text(), "OK");
  // The button is centred: (369 − 75) / 2 = 147.
  EXPECT_EQ(box.OKButton()->geometry(), QRect(147, 172, 75, 25));
  EXPECT_TRUE(box.OKButton()->isDefault());
  auto* picture = box.findChild<QLabel*>("ProgramIcon");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size(), QSize(110, 110));
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_EQ(box.findChild<QLabel*>("ProductName")->text(), "Quillmere");
  EXPECT_EQ(box.findChild<QLabel*>("Version")->text(), "Version 1.1");
}

// The box's background is the window's: the same 200 bands of white to grey,
// drawn by the same helper, show in the margin left of the white panel.
TEST(AboutBox, BackgroundIsTheWindowsSteppedGradient) {
  TAboutBox box;
  // grab renders the box off screen, so the test needs no visible window.
  const QImage drawn = box.grab().toImage();
  ASSERT_EQ(drawn.height(), 206);
  QImage reference(box.size(), QImage::Format_RGB32);
  QPainter painter(&reference);
  // The reference is painted with the same helper and gradient constant as the box. A change to
  // either one shows up as a mismatch here.
  PaintGradient(painter, reference.rect(), kWindowGradient);
  painter.end();
  for (int y = 0; y < 206; ++y)
    for (int x : {0, 4, 7}) ASSERT_EQ(drawn.pixelColor(x, y), reference.pixelColor(x, y)) << x << "," << y;
  // The ends of the gradient: white at the top row, grey at the bottom row.
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(255, 255, 255));
  EXPECT_EQ(drawn.pixelColor(0, 205), QColor(160, 160, 164));
}

TEST(AboutBox, OkAndEnterClose) {
  for (bool useEnter : {false, true}) {
    TAboutBox box;
    // A zero-time shot runs once exec has started the dialog's event loop; sent earlier, the click
    // or key would come before the loop.
    QTimer::singleShot(0, [&] {
      if (useEnter) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return reaches the dialog, which hands it to its default button. That is why the OK
        // button must be the default.
        QCoreApplication::sendEvent(&box, &enter);
      } else {
        box.OKButton()->click();
      }
    });
    // Both the click and the Return key must end exec with Accepted.
    EXPECT_EQ(box.exec(), QDialog::Accepted);
  }
}

}  // namespace
}  // namespace quill
