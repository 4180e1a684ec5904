// The window's help: entries follow the mouse over the controls, "Help"
// opens the guide, "About" shows the about box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTextBlock>
#include <QTimer>
#include <string>
#include <string_view>

#include "app/help/aboutbox.h"
#include "app/help/helpdocument.h"
#include "app/help/helpentries.h"
#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "fakeclock.h"

namespace quill {
namespace {

class WindowHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
    help = form->findChild<THelpRichView*>("HelpRichView");
    ASSERT_NE(help, nullptr);
  }

  void Send(const char* control, QEvent::Type type) {
    QWidget* widget = form->findChild<QWidget*>(control);
    ASSERT_NE(widget, nullptr) << control;
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
  }

  QStringList Paragraphs() const {
    QStringList paragraphs;
    for (QTextBlock b = help->document()->begin(); b.isValid(); b = b.next()) paragraphs << b.text();
    return paragraphs;
  }

  QString DefaultText() const {
    THelpRichView reference;
    reference.ShowEntry(DefaultHelpEntry());
    return reference.toPlainText();
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  THelpRichView* help = nullptr;
};

TEST_F(WindowHelp, StartsWithTheDefaultEntry) { EXPECT_EQ(help->toPlainText(), DefaultText()); }

TEST_F(WindowHelp, EnteringAddPageShowsItsThreeParagraphs) {
  Send("LMDSpeedButton2", QEvent::Enter);
  const QStringList paragraphs = Paragraphs();
  ASSERT_EQ(paragraphs.size(), 3);
  EXPECT_EQ(paragraphs[0], "Add Page to Pages Palette");
  EXPECT_EQ(paragraphs[1], "Click this button. Page with images and objects will be added to \"Pages Palette\".");
  EXPECT_TRUE(paragraphs[2].startsWith("Important! When adding page"));
}

TEST_F(WindowHelp, LeavingAnyControlRestoresTheDefaultEntry) {
  // Buttons, check boxes, labels and both palette areas by their widgets.
  for (const char* control : {"bt_Print", "chb_SoftShadow", "Label1", "Label5", "MultiView1",
                              "MultiView2"}) {
    Send(control, QEvent::Enter);
    EXPECT_NE(help->toPlainText(), DefaultText()) << control;
    Send(control, QEvent::Leave);
    EXPECT_EQ(help->toPlainText(), DefaultText()) << control;
  }
}

TEST_F(WindowHelp, EveryControlOfTheHelpTableShowsItsEntry) {
  int bound = 0;
  for (std::string_view name : HelpControlNames()) {
    const std::string widget(name);
    THelpRichView reference;
    reference.ShowEntry(HelpEntryFor(name));
    Send(widget.c_str(), QEvent::Enter);
    EXPECT_EQ(help->toPlainText(), reference.toPlainText()) << name;
    Send(widget.c_str(), QEvent::Leave);
    EXPECT_EQ(help->toPlainText(), DefaultText()) << name;
    ++bound;
  }
  EXPECT_EQ(bound, 41);
}

// The pen-width list is not one of the help controls: over it the panel
// shows the default text, over the area around it the pen-width entry. The
// events come as Qt sends them when the mouse moves from the area onto the
// list, back, and away.
TEST_F(WindowHelp, ThePenWidthListShowsTheDefaultEntryAndItsSurroundingsPenWidth) {
  THelpRichView penWidth;
  penWidth.ShowEntry(HelpEntryFor("Label5"));
  Send("Label5", QEvent::Enter);
  EXPECT_EQ(Paragraphs().value(0), "Pen Width");
  Send("cb_PenWidth", QEvent::Enter);
  EXPECT_EQ(help->toPlainText(), DefaultText());
  Send("cb_PenWidth", QEvent::Leave);
  EXPECT_EQ(help->toPlainText(), penWidth.toPlainText());
  Send("Label5", QEvent::Leave);
  EXPECT_EQ(help->toPlainText(), DefaultText());
}

TEST_F(WindowHelp, ThePalettesAndTheEaselShowTheirOwnEntries) {
  Send("MultiView1", QEvent::Enter);
  EXPECT_EQ(Paragraphs().value(0), "Images Palette");
  Send("MultiView1", QEvent::Leave);
  Send("VectView1", QEvent::Enter);
  EXPECT_EQ(Paragraphs().value(0), "Easel");
  EXPECT_EQ(Paragraphs().value(1), "Contains editing page.");
  Send("VectView1", QEvent::Leave);
  EXPECT_EQ(help->toPlainText(), DefaultText());
}

// Clicks `button` while watching for a modal message box; returns its text.
QString MessageAfterClicking(QAbstractButton* button) {
  QString text;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      box->accept();
    }
  });
  watcher.start(10);
  button->click();
  QCoreApplication::processEvents();
  return text;
}

TEST_F(WindowHelp, HelpWarnsOnlyWhenNoProgramHandlesPdf) {
  auto* button = form->findChild<QAbstractButton*>("bt_Help");
  QString asked;
  form->SetDocumentOpener([&](const QString& path) {
    asked = path;
    return TShellOpenResult::NoAssociation;
  });
  const QString message = MessageAfterClicking(button);
  EXPECT_TRUE(asked.endsWith("/quillmere_help.pdf"));
  EXPECT_EQ(message, NoPdfViewerMessage(asked));

  // The desktop's own opener, with no guide beside the test program: nothing.
  form->SetDocumentOpener(ShellOpen);
  EXPECT_TRUE(MessageAfterClicking(button).isEmpty());
}

TEST_F(WindowHelp, AboutShowsTheAboutBoxModally) {
  auto* about = new TAboutBox(form.get());
  form->SetDialogs(nullptr, about);
  bool shownModal = false;
  QTimer::singleShot(0, [&] {
    shownModal = QApplication::activeModalWidget() == about;
    about->accept();
  });
  form->findChild<QAbstractButton*>("bt_About")->click();
  EXPECT_TRUE(shownModal);
  EXPECT_FALSE(about->isVisible());
}

}  // namespace
}  // namespace quill
