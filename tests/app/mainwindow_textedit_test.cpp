// The keyboard while a text box is edited, pressed as a person does: keys
// go through Qt's shortcut handling to the focused widget of the shown
// window, where the window's own shortcuts (Delete, Ctrl+L, Ctrl+R, Ctrl+B,
// Ctrl+F, ...) could take them first.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFontDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

#include "app/mainwindow.h"
#include "app/utext.h"
#include "desktopinput.h"
#include "fakeclock.h"
#include "platform/widgets/pxviewhost.h"

namespace quill {
namespace {

class TextEditKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    dialog = new Tftext(form.get());
    form->SetDialogs(dialog, nullptr);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    easelWidget = form->findChild<TPxViewHost*>(QStringLiteral("VectView1"));
    ASSERT_NE(easelWidget, nullptr);
    // Count every trigger of the window's commands that have shortcuts.
    for (const char* name : {"NewPage2", "FittoPage2", "BringtoFront2", "SendtoBack2", "FlipLeft2", "FlipRight2",
                             "DeleteObject2", "PageSetup1"}) {
      auto* action = form->findChild<QAction*>(QString::fromLatin1(name));
      ASSERT_NE(action, nullptr) << name;
      QObject::connect(action, &QAction::triggered, form.get(), [this, name] { ++triggered[name]; });
    }
  }

  TEaselView& Easel() const { return form->Easel(); }
  QAbstractButton* Button(const char* name) const {
    return form->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }
  QPoint At(int x, int y) const { return QPoint(Easel().BitmapToScreenX(x), Easel().BitmapToScreenY(y)); }

  // Draws a text box with the text tool and types into it; returns its handle.
  int NewTextBox(const char* text) {
    Button("bt_AddText")->click();
    QTest::mousePress(easelWidget, Qt::LeftButton, Qt::NoModifier, At(100, 100));
    QTest::mouseMove(easelWidget, At(800, 400));
    QTest::mouseRelease(easelWidget, Qt::LeftButton, Qt::NoModifier, At(1500, 600));
    const int h = Easel().EditedObject();
    EXPECT_GE(h, 0);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
    return h;
  }

  // A key pressed on whatever has the focus in the active window.
  static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }

  std::string Text() const { return std::string(Easel().TextEditor().Text()); }
  TPxTextControl& Editor() const { return Easel().TextEditor(); }
  QWidget* EditorWidget() const { return easelWidget->ChildHost(); }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  Tftext* dialog = nullptr;
  TPxViewHost* easelWidget = nullptr;
  std::map<std::string, int> triggered;
};

TEST_F(TextEditKeys, TheEditorTakesItsOwnKeysAndTheWindowKeepsTheRest) {
  const int h = NewTextBox("Hello");
  ASSERT_EQ(Text(), "Hello");
  ASSERT_EQ(QApplication::focusWidget(), EditorWidget());
  const TPxVFrame frame = Easel().Object(h)->Frame;

  Press(Qt::Key_Home, Qt::ControlModifier);
  Press(Qt::Key_Delete);
  EXPECT_EQ(Text(), "ello");  // one character, not the whole object
  Press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Editor().CharFormat(0).Alignment, taRightJustify);
  Press(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(Editor().CharFormat(0).Alignment, taLeftJustify);
  Press(Qt::Key_B, Qt::ControlModifier);
  EXPECT_NE(Editor().TypingFormat().Style & fsBold, 0);
  // Ctrl+F opens the editor's font dialog.
  bool fontDialog = false;
  QTimer::singleShot(0, form.get(), [&] {
    if (auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      fontDialog = true;
      d->reject();
    }
  });
  Press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(fontDialog);
  // The window is active again once the dialog has gone, the editor focused.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), EditorWidget());
  // Ctrl+A selects the whole text, the caret after it.
  Press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Editor().SelStart(), 0);
  EXPECT_EQ(Editor().SelEnd(), 4);
  EXPECT_EQ(Editor().Caret(), 4);

  EXPECT_TRUE(triggered.empty()) << triggered.begin()->first;
  EXPECT_EQ(Easel().EditedObject(), h);
  EXPECT_EQ(Easel().Object(h)->Frame, frame);  // not turned

  // With the edit closed the keys are the window's shortcuts again.
  Press(Qt::Key_Escape);
  ASSERT_EQ(Easel().EditedObject(), -1);
  ASSERT_TRUE(Easel().IsSelectedObject(h));
  Press(Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(triggered["FlipLeft2"], 1);
  Press(Qt::Key_Delete);
  EXPECT_EQ(triggered["DeleteObject2"], 1);
  EXPECT_EQ(Easel().ObjectsCount(), 0);
}

TEST_F(TextEditKeys, TheEditorsKeysTypedInTheSizeFieldAreNoShortcutsOfTheWindow) {
  const int h = NewTextBox("abc");
  const TPxVFrame frame = Easel().Object(h)->Frame;
  // Keys pressed in Text Style's size field (the one place that window takes
  // the keyboard; TextEditOnTheDesktop clicks into it for real).
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("FontSize"));
  for (const auto& [key, modifiers] : std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
           {Qt::Key_L, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier}, {Qt::Key_B, Qt::ControlModifier},
           {Qt::Key_F, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}})
    QTest::keyClick(field, key, modifiers);
  EXPECT_TRUE(triggered.empty()) << triggered.begin()->first;
  EXPECT_EQ(Easel().EditedObject(), h);
  EXPECT_EQ(Easel().Object(h)->Frame, frame);
  EXPECT_EQ(Text(), "abc");
}

TEST_F(TextEditKeys, EscInTextStyleEndsTheEditAsItsCloseBoxDoes) {
  const int h = NewTextBox("kept");
  QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("FontSize")), Qt::Key_Escape);
  EXPECT_EQ(Easel().EditedObject(), -1);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(Button("bt_Selection")->isChecked());
  EXPECT_EQ(Easel().VectInteract(), pxvSelectObjects);
  EXPECT_EQ(Easel().Object(h)->Text, "kept");
}

// --- on a desktop -------------------------------------------------------------------
// The same as a person does it on an X display with a window manager: the
// pointer and the keys are xdotool's, through the X server, so that a click
// on the Text Style window makes it the active window as it does on a
// desktop. Run by CTest under Xvfb with openbox; skipped elsewhere.
class TextEditOnTheDesktop : public TextEditKeys {
 protected:
  void SetUp() override {
    QString missing;
    if (!input.Available(&missing)) GTEST_SKIP() << missing.toStdString();
    TextEditKeys::SetUp();
  }

  void ClickOn(QWidget* w, QPoint p) { input.Click(w, p); }
  void ClickOn(QWidget* w) { input.Click(w); }
  void DragOnEasel(QPoint from, QPoint to) { input.Drag(easelWidget, from, to, {(from + to) / 2}); }
  void Keys(const char* keys) { input.Keys(keys); }
  void Type(const char* text) { input.Type(text, 30); }
  static void Screenshot(const char* name) { TDesktopInput::Screenshot(name); }

  TDesktopInput input;
};

TEST_F(TextEditOnTheDesktop, TheBoxKeepsItsKeysAndTextStyleLeavesTypingInIt) {
  Button("bt_AddText")->click();
  DragOnEasel(At(100, 100), At(1900, 1000));
  const int h = Easel().EditedObject();
  ASSERT_GE(h, 0);
  Type("Hello");
  EXPECT_EQ(Text(), "Hello");

  // The editor's keys, not the window's Delete Object, Send to Back, Flip Left, Flip Right.
  Keys("ctrl+Home");
  Keys("Delete");
  EXPECT_EQ(Text(), "ello");
  Keys("ctrl+r");
  EXPECT_EQ(Editor().CharFormat(0).Alignment, taRightJustify);
  Keys("ctrl+l");
  EXPECT_EQ(Editor().CharFormat(0).Alignment, taLeftJustify);
  Keys("ctrl+End");
  Keys("ctrl+b");
  Type("X");
  EXPECT_EQ(Text(), "elloX");
  EXPECT_NE(Editor().CharFormat(4).Style & fsBold, 0);
  EXPECT_TRUE(triggered.empty()) << triggered.begin()->first;
  EXPECT_EQ(Easel().ObjectsCount(), 1);
  Screenshot("textedit_keys.png");

  // A click on Italic in Text Style; the letters typed next reach the box.
  ClickOn(dialog->findChild<QToolButton*>(QStringLiteral("ItalicButton")));
  EXPECT_EQ(QApplication::activeWindow(), form.get());
  EXPECT_EQ(QApplication::focusWidget(), EditorWidget());
  Type("cd");
  EXPECT_EQ(Text(), "elloXcd");
  EXPECT_NE(Editor().CharFormat(5).Style & fsItalic, 0);
  Screenshot("textedit_after_text_style.png");

  // A size typed into Text Style applies on Enter, and typing goes on in the box.
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("FontSize"));
  ClickOn(field);
  EXPECT_TRUE(field->hasFocus());
  Keys("ctrl+a");
  Type("118");
  Keys("Return");
  EXPECT_EQ(Editor().TypingFormat().Height, PointsToHeight(118));
  EXPECT_EQ(QApplication::focusWidget(), EditorWidget());
  Type("e");
  EXPECT_EQ(Text(), "elloXcde");
  EXPECT_TRUE(triggered.empty()) << triggered.begin()->first;

  // Esc in Text Style (its size field has the keyboard) ends the edit as its
  // close box does.
  ClickOn(field);
  Keys("Escape");
  EXPECT_EQ(Easel().EditedObject(), -1);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(Button("bt_Selection")->isChecked());
  EXPECT_EQ(Easel().Object(h)->Text, "elloXcde");

  // A double-click on the box opens the edit again; the keys are the
  // editor's once more.
  input.Run(TDesktopInput::PointerTo(easelWidget, At(1000, 550)) +
          QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
  ASSERT_EQ(Easel().EditedObject(), h);
  Keys("ctrl+End");
  Keys("BackSpace");
  Type("!");
  Keys("ctrl+Home");
  Keys("Delete");
  EXPECT_EQ(Text(), "lloXcd!");
  EXPECT_TRUE(triggered.empty()) << triggered.begin()->first;
  Keys("Escape");
  EXPECT_EQ(Easel().Object(h)->Text, "lloXcd!");

  // A box drawn is selected, its grips shown.
  Button("bt_AddRectangle")->click();
  DragOnEasel(At(300, 1300), At(1200, 2200));
  ASSERT_EQ(Easel().ObjectsCount(), 2);
  EXPECT_EQ(Easel().SelObjectsCount(), 1);
  EXPECT_EQ(Easel().SelObjects(0), Easel().ObjectAt(1));
  Screenshot("textedit_box_grips.png");
}

}  // namespace
}  // namespace quill
