// Undo and redo of the work: every kind of change done, undone and redone
// through the window's own buttons, mouse and keys, and the easel compared
// with its state before and after, object by object with every property,
// the pictures pixel for pixel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <functional>
#include <map>

#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "easel/pxpicturestore.h"
#include "fakeclock.h"
#include "findnamed.h"
#include "palettes/pxmultiview.h"

namespace quill {
namespace {

// A picture whose every pixel differs, so that a turn shows.
TPxBitmap Gradient(int width, int height) {
  TPxBitmap b(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Scanline(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 7);
      p[1] = static_cast<uint8_t>(y * 11);
      p[2] = static_cast<uint8_t>(x + y);
    }
  return b;
}

// The easel's work: each object with every property and its picture's
// pixels, and the z-order. (The selection is no part of the work: after an
// undo or a redo the objects it changed are selected.)
struct TScene {
  struct TObject {
    TPxVObject Record;
    std::optional<TPxBitmap> Picture;  // a copy: the easel's may change in place
    bool operator==(const TObject& o) const {
      if (!(Record == o.Record) || Picture.has_value() != o.Picture.has_value()) return false;
      return !Picture || SamePicture(*Picture, *o.Picture);
    }
  };
  std::map<int, TObject> Objects;
  std::vector<int> ZOrder;
  bool operator==(const TScene&) const = default;

  // The objects of `target` that differ from this scene's, in handle order:
  // those an undo or redo to `target` selects.
  std::vector<int> ChangedIn(const TScene& target) const {
    std::vector<int> changed;
    for (const auto& [h, o] : target.Objects)
      if (!Objects.contains(h) || !(Objects.at(h) == o)) changed.push_back(h);
    return changed;
  }
};

std::string List(const std::vector<int>& v) {
  std::string s;
  for (int i : v) s += std::to_string(i) + " ";
  return s;
}

// What differs between two scenes, for the failure messages.
std::string Differences(const TScene& a, const TScene& b) {
  std::string s;
  if (a.ZOrder != b.ZOrder) s += "z-order " + List(a.ZOrder) + "/ " + List(b.ZOrder) + "; ";
  for (const auto& [h, o] : a.Objects) {
    const auto other = b.Objects.find(h);
    if (other == b.Objects.end()) {
      s += "object " + std::to_string(h) + " missing; ";
    } else if (!(o == other->second)) {
      const TPxVFrame& f = o.Record.Frame;
      const TPxVFrame& g = other->second.Record.Frame;
      s += "object " + std::to_string(h) + " differs (frame " + std::to_string(f.X1) + "," + std::to_string(f.Y1) + "," +
           std::to_string(f.X2) + "," + std::to_string(f.Y2) + " / " + std::to_string(g.X1) + "," + std::to_string(g.Y1) +
           "," + std::to_string(g.X2) + "," + std::to_string(g.Y2) + "); ";
    }
  }
  for (const auto& [h, o] : b.Objects)
    if (!a.Objects.contains(h)) s += "object " + std::to_string(h) + " added; ";
  return s;
}

class History : public ::testing::Test {
 public:  // the table's changes act through it
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    easelWidget = Find<QWidget>("VectView1");
    form->ImagesPalette().AddEntryFromBitmap(Gradient(40, 30));
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return testing_app::FindNamed<T>(*form, name);
  }
  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
  TEaselView& Easel() const { return form->Easel(); }
  TWorkHistory& Steps() const { return form->History(); }

  TScene Scene() const {
    TScene scene;
    for (int h : Easel().ZOrder()) {
      const auto state = Easel().ObjectState(h);
      TScene::TObject& object = scene.Objects[h];
      object.Record = state->Record;
      if (state->Picture) object.Picture = *state->Picture;
    }
    scene.ZOrder = Easel().ZOrder();
    return scene;
  }

  QPoint At(int x, int y) const { return QPoint(Easel().BitmapToScreenX(x), Easel().BitmapToScreenY(y)); }
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(p), easelWidget->mapToGlobal(QPointF(p)), button, buttons, modifiers);
    QApplication::sendEvent(easelWidget, &event);
  }
  // One drag from page point `from` through `steps` moves to `to`.
  void Drag(QPoint from, QPoint to, int steps = 2, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, At(from.x(), from.y()), Qt::LeftButton, Qt::LeftButton, modifiers);
    for (int i = 1; i <= steps; ++i) {
      const QPoint p = from + (to - from) * i / steps;
      Mouse(QEvent::MouseMove, At(p.x(), p.y()), Qt::NoButton, Qt::LeftButton, modifiers);
    }
    Mouse(QEvent::MouseButtonRelease, At(to.x(), to.y()), Qt::LeftButton, Qt::NoButton, modifiers);
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : form.get(), key, modifiers);
  }
  void Undo() { Press(Qt::Key_Z); }
  void Redo() { Press(Qt::Key_Y); }
  void RedoShifted() { Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

  // A picture (from the Images Palette), a rectangle and an ellipse drawn
  // with the mouse; the picture is selected.
  void MakeScene() {
    Click("LMDSpeedButton1");
    picture = Easel().SelObjects(0);
    Click("bt_AddRectangle");
    Drag({1000, 1000}, {1400, 1300});
    box = Easel().SelObjects(0);
    Click("bt_AddEllipse");
    Drag({200, 1800}, {700, 2100});
    ellipse = Easel().SelObjects(0);
    Easel().SetSelection({picture});
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  QWidget* easelWidget = nullptr;
  int picture = -1, box = -1, ellipse = -1;
};

// Every kind of change to the objects: done, undone with Ctrl+Z, redone
// with Ctrl+Y, undone again and redone with Ctrl+Shift+Z, the easel checked
// against its state before and after each time.
TEST_F(History, EveryChangeOfTheObjectsIsUndoneAndRedone) {
  struct Case {
    const char* step;
    std::function<void(History&)> change;
  };
  const Case cases[] = {
      {"Create Rectangle", [](History& t) {
         t.Click("bt_AddRectangle");
         t.Drag({1500, 200}, {1900, 500});
       }},
      {"Create Line", [](History& t) {
         t.Click("bt_AddLine");
         t.Drag({100, 2500}, {1900, 2800});
       }},
      {"Add Picture", [](History& t) { t.Click("LMDSpeedButton1"); }},
      {"Move", [](History& t) { t.Drag({1100, 1150}, {1500, 1700}, 4); }},  // the rectangle, by its body
      {"Resize", [](History& t) {
         t.Easel().SetSelection({t.box});
         t.Drag({1400, 1300}, {1600, 1600});  // its lower right grip
       }},
      {"Flip Left", [](History& t) { t.Click("bt_RotateLeft"); }},
      {"Flip Right", [](History& t) {
         t.Easel().SetSelection({t.picture, t.box});
         t.Click("bt_RotateRight");
       }},
      {"Fit to Page", [](History& t) { t.Click("bt_FitToPage"); }},
      {"Bring to Front", [](History& t) { t.Click("LMDSpeedButton8"); }},
      {"Send to Back", [](History& t) {
         t.Easel().SetSelection({t.ellipse});
         t.Click("LMDSpeedButton7");
       }},
      {"Remove Object", [](History& t) { t.Click("bt_DeleteObject"); }},
      {"Remove 3 Objects", [](History& t) {
         t.Easel().SetSelection({t.box, t.picture, t.ellipse});
         t.Click("bt_DeleteObject");
       }},
      {"Transparency", [](History& t) {
         auto* slider = t.Find<QSlider>("tb_Transparency");
         slider->setValue(100);
         slider->setValue(60);  // the moves of one press are one step
       }},
      {"Aspect Ratio", [](History& t) { t.Click("cb_AspectRatio"); }},
      {"Soft Shadow", [](History& t) { t.Click("chb_SoftShadow"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SetUp();
    MakeScene();
    const int steps = Steps().Index();
    const TScene before = Scene();
    c.change(*this);
    const TScene after = Scene();
    ASSERT_FALSE(after == before) << "the change changed nothing";
    EXPECT_EQ(Steps().Index(), steps + 1) << "one step";
    EXPECT_EQ(Steps().UndoName().toStdString(), c.step);
    EXPECT_EQ(Find<QAction>("Undo1")->text().toStdString(), std::string("Undo ") + c.step);

    Undo();
    EXPECT_TRUE(Scene() == before) << "undone: " << Differences(Scene(), before);
    if (const std::vector<int> back = after.ChangedIn(before); !back.empty()) {
      EXPECT_EQ(Easel().Selection(), back) << "what came back is selected";
    }
    EXPECT_EQ(Find<QAction>("Redo1")->text().toStdString(), std::string("Redo ") + c.step);
    Redo();
    EXPECT_TRUE(Scene() == after) << "redone: " << Differences(Scene(), after);
    if (const std::vector<int> done = before.ChangedIn(after); !done.empty()) {
      EXPECT_EQ(Easel().Selection(), done) << "what was done again is selected";
    }
    Undo();
    EXPECT_TRUE(Scene() == before) << "undone again: " << Differences(Scene(), before);
    RedoShifted();
    EXPECT_TRUE(Scene() == after) << "redone with Ctrl+Shift+Z: " << Differences(Scene(), after);
    TearDown();
  }
}

TEST_F(History, TheStepsOfOneDragAreOneStepAndEachDragIsOne) {
  MakeScene();
  const int steps = Steps().Index();
  const int32_t left = Easel().ObjLeft(picture);
  Drag({100, 100}, {300, 200}, 6);
  EXPECT_EQ(Steps().Index(), steps + 1);
  Drag({300, 200}, {500, 300}, 6);
  EXPECT_EQ(Steps().Index(), steps + 2);
  // A drag back to where it started leaves nothing to undo.
  Mouse(QEvent::MouseButtonPress, At(500, 300), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, At(900, 700), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, At(500, 300), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, At(500, 300), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Steps().Index(), steps + 2);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Move");
  Undo();
  Undo();
  EXPECT_EQ(Easel().ObjLeft(picture), left);
}

TEST_F(History, UndoingSaysWhatWasUndoneAndStopsAtTheFirstStep) {
  MakeScene();
  Drag({100, 100}, {300, 200});
  Undo();
  const QString strip = Find<THelpRichView>("HelpRichView")->toPlainText();
  EXPECT_TRUE(strip.contains(QStringLiteral("Move undone"))) << strip.toStdString();
  while (Steps().CanUndo()) Undo();
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  EXPECT_FALSE(Find<QAction>("Undo1")->isEnabled());
  EXPECT_EQ(Find<QAction>("Undo1")->text().toStdString(), "Undo");
  Undo();  // nothing left: nothing happens
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  while (Steps().CanRedo()) Redo();
  EXPECT_EQ(Easel().ObjectsCount(), 3);
}

// A picture shared by two objects turns for both; undoing gives both back
// the picture as it was, held by the history by reference.
TEST_F(History, ATurnOfASharedPictureIsUndoneForEveryObjectShowingIt) {
  MakeScene();
  Click("LMDSpeedButton1");
  const int second = Easel().SelObjects(0);
  ASSERT_EQ(Easel().ObjBitmap(second), Easel().ObjBitmap(picture)) << "shared";
  const TScene before = Scene();
  Easel().SetSelection({picture});
  Click("bt_RotateLeft");
  EXPECT_EQ(Easel().ObjBitmap(second)->Width(), 30);
  Undo();
  EXPECT_TRUE(Scene() == before) << Differences(Scene(), before);
  EXPECT_EQ(Easel().ObjBitmap(second), Easel().ObjBitmap(picture)) << "shared again";
}

TEST_F(History, ATextBoxAndItsTextAreTwoSteps) {
  Click("bt_AddText");
  Drag({100, 100}, {1500, 600});
  const int h = Easel().EditedObject();
  ASSERT_GE(h, 0);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
  Press(Qt::Key_Escape, Qt::NoModifier);
  ASSERT_EQ(Easel().EditedObject(), -1);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Edit Text");
  Undo();
  EXPECT_FALSE(Easel().Object(h)->Text.has_value());
  EXPECT_EQ(Steps().UndoName().toStdString(), "Create Text Box");
  Undo();
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  Redo();
  Redo();
  EXPECT_EQ(Easel().Object(h)->Text.value_or(""), "Hello");
}

}  // namespace
}  // namespace quill
