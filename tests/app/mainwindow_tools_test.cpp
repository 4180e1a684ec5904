// The window's mouse tools, driven through the real buttons and mouse and
// key events sent to the easel's widget, and the text style dialog that
// accompanies text editing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSpinBox>

#include "app/mainwindow.h"
#include "app/utext.h"
#include "fakeclock.h"
#include "platform/widgets/pxviewhost.h"

namespace quill {
namespace {

class EaselTools : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    dialog = new Tftext(form.get());
    form->SetDialogs(dialog, nullptr);
    form->show();
    QCoreApplication::processEvents();
    easelWidget = form->findChild<QWidget*>(QStringLiteral("VectView1"));
    ASSERT_NE(easelWidget, nullptr);
  }

  TEaselView& Easel() const { return form->Easel(); }
  QAbstractButton* Button(const char* name) const {
    return form->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }

  // The client point that shows page point (x, y).
  QPoint At(int x, int y) const { return QPoint(Easel().BitmapToScreenX(x), Easel().BitmapToScreenY(y)); }

  void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(easelWidget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(easelWidget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(easelWidget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(easelWidget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void Type(QWidget* w, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(w, &press);
    }
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  Tftext* dialog = nullptr;
  QWidget* easelWidget = nullptr;
};

TEST_F(EaselTools, ShapeButtonsWriteTheTemplateAndOneDragMakesOneObject) {
  struct Case {
    const char* button;
    TPxVObjectKind kind;
    bool border;
  };
  const Case cases[] = {
      {"bt_AddRectangle", pxvkBox, false},
      {"bt_AddShape", pxvkBox, true},
      {"bt_AddCircle", pxvkEllipse, false},
      {"bt_AddEllipse", pxvkEllipse, true},
  };
  int count = 0;
  for (const Case& c : cases) {
    Button(c.button)->click();
    EXPECT_EQ(Easel().VectInteract(), c.kind == pxvkBox ? pxvPutBox : pxvPutEllipse);
    EXPECT_EQ(Easel().ObjBrushStyle(TEaselView::kTemplate), bsSolid);
    EXPECT_EQ(Easel().ObjPenColor(TEaselView::kTemplate), c.border ? form->PenColor() : form->BrushColor());
    Drag(At(200, 300), At(1000, 900));
    ASSERT_EQ(Easel().ObjectsCount(), ++count);
    const int h = Easel().ObjectAt(count - 1);
    EXPECT_EQ(Easel().ObjKind(h), c.kind);
    EXPECT_NEAR(Easel().ObjLeft(h), 200, 10);
    EXPECT_NEAR(Easel().ObjWidth(h), 801, 20);
    // The window goes back to the selection tool after each object, and
    // the new object is the one selected, its grips ready to take.
    EXPECT_TRUE(Button("bt_Selection")->isChecked());
    EXPECT_EQ(Easel().VectInteract(), pxvSelectObjects);
    ASSERT_EQ(Easel().SelObjectsCount(), 1);
    EXPECT_EQ(Easel().SelObjects(0), h);
  }
}

TEST_F(EaselTools, LinesTakeThePenAndTheSelectionToolMovesThem) {
  Button("bt_AddLine")->click();
  // Level, so that a press on the row it was drawn on lies on it.
  Drag(At(100, 300), At(900, 300));
  ASSERT_EQ(Easel().ObjectsCount(), 1);
  const int h = Easel().ObjectAt(0);
  EXPECT_EQ(Easel().ObjKind(h), pxvkLine);
  EXPECT_EQ(Easel().ObjPenColor(h), form->PenColor());
  // Select it with a click, then drag it by its body.
  const QPoint middle = At(500, 300);
  Mouse(easelWidget, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
  Mouse(easelWidget, QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(Easel().IsSelectedObject(h));
  const int left = Easel().ObjLeft(h);
  Drag(middle, middle + QPoint(20, 0));
  EXPECT_NEAR(Easel().ObjLeft(h) - left, 20 * Easel().ZoomInverseX(), Easel().ZoomInverseX());
}

TEST_F(EaselTools, TextToolOpensTheEditorWithTheStyleDialog) {
  Button("bt_AddText")->click();
  const TPxVObject* tpl = Easel().Object(TEaselView::kTemplate);
  EXPECT_EQ(tpl->Font->Height, -133);
  EXPECT_EQ(tpl->Font->Face(), "Arial");
  EXPECT_EQ(tpl->PenColor, TColor{0x0000FF});
  EXPECT_FALSE(tpl->TextLockFont);
  EXPECT_TRUE(Easel().ObjAntialias());
  EXPECT_TRUE(form->findChild<QCheckBox*>(QStringLiteral("chb_Antialiasing"))->isChecked());

  Drag(At(100, 100), At(1500, 600));
  const int h = Easel().ObjectAt(0);
  ASSERT_EQ(Easel().EditedObject(), h);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->findChild<QSpinBox*>()->value(), 100);
  auto* editorWidget = easelWidget->findChild<TPxViewHost*>();
  ASSERT_NE(editorWidget, nullptr);
  EXPECT_TRUE(editorWidget->isVisible());
  Type(editorWidget, QStringLiteral("Hello"));
  EXPECT_EQ(Easel().TextEditor().Text(), "Hello");

  // Closing the dialog ends the editing and returns to the selection tool.
  dialog->close();
  EXPECT_EQ(Easel().EditedObject(), -1);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(editorWidget->isVisible());
  EXPECT_TRUE(Button("bt_Selection")->isChecked());
  EXPECT_EQ(Easel().VectInteract(), pxvSelectObjects);
  EXPECT_EQ(Easel().Object(h)->Text, "Hello");
}

}  // namespace
}  // namespace quill
