// Undo and redo of the work: every kind of change done, undone and redone
// through the window's own buttons, mouse and keys, and the easel compared
// with its state before and after, object by object with every property,
// the pictures pixel for pixel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QSlider>
#include <QTest>
#include <functional>
#include <map>

#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "app/pagesetupdialog.h"
#include "easel/pxpicturestore.h"
#include "fakeclock.h"
#include "findnamed.h"
#include "palettes/pxmultiio.h"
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
    // The history starts from here.
    form->ForgetHistory();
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
  // A key on the window's focused widget (a dialog just closed may still
  // hold the focus: then on the window).
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || qobject_cast<QDialog*>(focus->window()) != nullptr) focus = form.get();
    QTest::keyClick(focus, key, modifiers);
  }
  void Undo() { Press(Qt::Key_Z); }
  void Redo() { Press(Qt::Key_Y); }
  // The context menu's items (the offscreen platform leaves the window
  // inactive after a modal dialog, so that its shortcuts do not answer).
  void UndoItem() { Find<QAction>("Undo1")->trigger(); }
  void RedoItem() { Find<QAction>("Redo1")->trigger(); }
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

// Arrow presses on the easel: a run of them is one step, a resize run
// another; Ctrl+Z takes each back whole.
TEST_F(History, ARunOfArrowPressesIsOneStep) {
  MakeScene();
  easelWidget->setFocus();
  const int steps = Steps().Index();
  const TPxVFrame frame = Easel().Object(picture)->Frame;
  for (int i = 0; i < 3; ++i) QTest::keyClick(easelWidget, Qt::Key_Right);
  QTest::keyClick(easelWidget, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(easelWidget, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(Steps().Index(), steps + 1);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Move");
  const TPxVFrame moved = Easel().Object(picture)->Frame;
  EXPECT_EQ(moved.X1, frame.X1 + 3 - 50);
  EXPECT_EQ(moved.Y1, frame.Y1 + 10);
  QTest::keyClick(easelWidget, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  QTest::keyClick(easelWidget, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(Steps().Index(), steps + 2);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Resize");
  EXPECT_EQ(Easel().Object(picture)->Frame.X2, moved.X2 + 20);
  Undo();
  EXPECT_EQ(Easel().Object(picture)->Frame, moved);
  Undo();
  EXPECT_EQ(Easel().Object(picture)->Frame, frame);
  // The selection came back with the undo; a new run is a new step.
  easelWidget->setFocus();
  QTest::keyClick(easelWidget, Qt::Key_Up);
  EXPECT_EQ(Steps().Index(), steps + 1);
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


// --- text edits ---------------------------------------------------------------------

// A burst of typing is one step of the edit, a burst of Backspace another;
// while the editor is open Ctrl+Z and Ctrl+Y walk only the edit's steps,
// and with none left they do nothing. The edit ends as one step of the work.
TEST_F(History, WhileATextIsEditedTheKeysWalkItsOwnSteps) {
  MakeScene();
  const int before = Steps().Index();
  Click("bt_AddText");
  Drag({100, 100}, {1500, 600});
  const int h = Easel().EditedObject();
  ASSERT_GE(h, 0);
  EXPECT_EQ(Steps().Index(), before + 1) << "Create Text Box";
  const auto text = [this] { return std::string(Easel().TextEditor().Text()); };
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" World"));
  EXPECT_EQ(form->ActiveHistory().Index(), 1);
  EXPECT_EQ(form->ActiveHistory().UndoName().toStdString(), "Typing");
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Backspace, Qt::NoModifier);
  EXPECT_EQ(text(), "Hello Wo");
  EXPECT_EQ(form->ActiveHistory().Index(), 2);
  EXPECT_EQ(Find<QAction>("Undo1")->text().toStdString(), "Undo Delete");

  Undo();
  EXPECT_EQ(text(), "Hello World");
  Undo();
  EXPECT_EQ(text(), "");
  Undo();  // none of the edit's steps left: nothing happens
  EXPECT_EQ(text(), "");
  EXPECT_EQ(Easel().EditedObject(), h) << "the editor stays open";
  EXPECT_EQ(Easel().ObjectsCount(), 4) << "the text box stays";
  EXPECT_EQ(Steps().Index(), before + 1);
  Redo();
  Redo();
  EXPECT_EQ(text(), "Hello Wo");

  // A change of format is a step of its own.
  Press(Qt::Key_A);
  Press(Qt::Key_B);
  EXPECT_NE(Easel().TextEditor().CharFormat(0).Style & fsBold, 0);
  EXPECT_EQ(form->ActiveHistory().UndoName().toStdString(), "Format");
  Undo();
  EXPECT_EQ(Easel().TextEditor().CharFormat(0).Style & fsBold, 0);
  EXPECT_EQ(text(), "Hello Wo");

  Press(Qt::Key_Escape, Qt::NoModifier);
  ASSERT_EQ(Easel().EditedObject(), -1);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Edit Text");
  Undo();
  EXPECT_FALSE(Easel().Object(h)->Text.has_value());
  Redo();
  EXPECT_EQ(Easel().Object(h)->Text.value_or(""), "Hello Wo");
}

// --- the page -----------------------------------------------------------------------

TEST_F(History, PageSetupPageColourAndNewPageAreUndone) {
  MakeScene();
  Click("LMDSpeedButton2");  // the page made: the easel shows it flattened
  const TPxBitmap made = Easel().ViewBitmap();
  Click("bt_NewPage");
  EXPECT_FALSE(SamePicture(Easel().ViewBitmap(), made));
  EXPECT_EQ(Steps().UndoName().toStdString(), "New Page");
  Undo();
  EXPECT_TRUE(SamePicture(Easel().ViewBitmap(), made)) << "byte for byte";
  Redo();

  QTimer::singleShot(0, form.get(), [this] {
    auto* dialog = Find<QColorDialog>("ColorDialog1");
    dialog->setCurrentColor(QColor(255, 255, 0));
    dialog->accept();
  });
  Click("bt_ColorPaper");
  EXPECT_EQ(form->PageColor(), RGBColor(255, 255, 0));
  QTimer::singleShot(0, form.get(), [this] {
    auto* dialog = Find<TPageSetupDialog>("PageSetupDialog1");
    dialog->findChild<QRadioButton*>(QStringLiteral("Landscape"))->setChecked(true);
    dialog->accept();
  });
  Click("bt_PageSetup");
  EXPECT_EQ(Easel().ViewBitmap().Width(), 2970);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Page Setup");
  UndoItem();
  EXPECT_EQ(Easel().ViewBitmap().Width(), 2100);
  EXPECT_EQ(form->PageHeight(), 29700);
  EXPECT_EQ(form->PrintSetup().orientation, QPageLayout::Portrait);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Page Color");
  UndoItem();
  EXPECT_EQ(form->PageColor(), clWhite);
  UndoItem();
  EXPECT_TRUE(SamePicture(Easel().ViewBitmap(), made));
  RedoItem();
  RedoItem();
  RedoItem();
  EXPECT_EQ(form->PageWidth(), 29700);
  EXPECT_EQ(form->PageColor(), RGBColor(255, 255, 0));
}

// --- the palettes ----------------------------------------------------------------------

// Everything a palette entry is, read from the palette.
struct TEntryView {
  uint64_t Id = 0;
  TPxBitmap Image;
  std::string Top, Bottom, Info;
  bool operator==(const TEntryView& o) const {
    return Id == o.Id && SamePicture(Image, o.Image) && Top == o.Top && Bottom == o.Bottom && Info == o.Info;
  }
};

std::vector<TEntryView> Entries(TPxMultiView& palette) {
  std::vector<TEntryView> entries;
  for (int i = 0; i < palette.EntryCount(); ++i) {
    TEntryView e;
    e.Id = palette.EntryId(i);
    palette.CopyEntryBitmap(i, e.Image);
    e.Top = palette.TopCaption(i)->Caption();
    e.Bottom = palette.BottomCaption(i)->Caption();
    e.Info = palette.InfoCaption(i)->Caption();
    entries.push_back(std::move(e));
  }
  return entries;
}

TEST_F(History, ImagesAddedAndRemovedComeBackWithTheirCaptions) {
  const QString folder = QDir::temp().filePath(QStringLiteral("quill_history_%1").arg(QCoreApplication::applicationPid()));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    QImage image(20 + i, 10, QImage::Format_RGB888);
    image.fill(QColor(40 * i, 200, 100));
    const QString path = folder + QStringLiteral("/picture%1.png").arg(i);
    ASSERT_TRUE(image.save(path));
    paths.push_back(path.toStdString());
  }
  TPxMultiView& images = form->ImagesPalette();
  const std::vector<TEntryView> start = Entries(images);
  form->DropFiles(paths);
  const std::vector<TEntryView> added = Entries(images);
  ASSERT_EQ(added.size(), 4u);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Add 3 Images");

  images.SetSelection({1, 3}, 3);
  Click("btnDeleteAllImages");
  EXPECT_EQ(images.EntryCount(), 2);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Remove 2 Images");
  EXPECT_TRUE(Find<THelpRichView>("HelpRichView")->toPlainText().contains(
      QStringLiteral("2 images removed \u2014 Ctrl+Z brings them back")));
  const std::vector<TEntryView> removed = Entries(images);

  Undo();
  EXPECT_TRUE(Entries(images) == added);
  EXPECT_EQ(images.MultiSelectedEntries(), (std::vector<int>{1, 3})) << "what came back is selected";
  Redo();
  EXPECT_TRUE(Entries(images) == removed);
  Undo();
  Undo();
  EXPECT_TRUE(Entries(images) == start) << "the captions renumbered by the drop come back too";
  Redo();
  EXPECT_TRUE(Entries(images) == added);
  QDir(folder).removeRecursively();
}

TEST_F(History, PagesRemovedWithoutAQuestionComeBackWithCtrlZ) {
  MakeScene();
  for (int page = 0; page < 3; ++page) {
    Click("LMDSpeedButton1");  // a picture on each page, a little lower each time
    Easel().SetObjTop(Easel().SelObjects(0), 500 * page);
    Click("LMDSpeedButton2");
  }
  TPxMultiView& pages = form->PagesPalette();
  const std::vector<TEntryView> three = Entries(pages);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_FALSE(SamePicture(three[0].Image, three[2].Image));
  pages.SetSelection({0, 1, 2}, 2);
  Click("LMDSpeedButton4");
  EXPECT_EQ(pages.EntryCount(), 0);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Remove 3 Pages");
  EXPECT_TRUE(Find<THelpRichView>("HelpRichView")->toPlainText().contains(
      QStringLiteral("3 pages removed \u2014 Ctrl+Z brings them back")));
  Undo();
  EXPECT_TRUE(Entries(pages) == three) << "the pages byte for byte, in their order";
  EXPECT_EQ(pages.MultiIO().EntryParams(2)->DpiX, 254) << "the page keeps its paper";
}

TEST_F(History, AddingAPageIsUndoneWhole) {
  MakeScene();
  const TScene objects = Scene();
  const TPxBitmap blank = Easel().ViewBitmap();
  Click("LMDSpeedButton2");
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  EXPECT_EQ(form->PagesPalette().EntryCount(), 1);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Add Page");
  Undo();
  EXPECT_EQ(form->PagesPalette().EntryCount(), 0);
  EXPECT_TRUE(Scene() == objects) << Differences(Scene(), objects);
  EXPECT_TRUE(SamePicture(Easel().ViewBitmap(), blank));
  Redo();
  EXPECT_EQ(form->PagesPalette().EntryCount(), 1);
  EXPECT_EQ(Easel().ObjectsCount(), 0);
}

// Pages move by dragging a selected page and with Alt+Up and Alt+Down; the
// captions "Page N" follow the order. A drag that starts on a page not
// selected still selects a range.
TEST_F(History, PagesMoveByDragAndByKeys) {
  for (TColor colour : {clRed, clLime, clBlue}) {
    const int h = Easel().AddObject();
    Easel().SetObjKind(h, pxvkBox);
    Easel().SetObjBrushStyle(h, bsSolid);
    Easel().SetObjBrushColor(h, colour);
    Easel().SetObjWidth(h, 500);
    Easel().SetObjHeight(h, 500);
    Click("LMDSpeedButton2");
  }
  TPxMultiView& pages = form->PagesPalette();
  ASSERT_EQ(pages.EntryCount(), 3);
  const std::vector<TEntryView> start = Entries(pages);
  const auto ids = [&pages] {
    std::vector<uint64_t> order;
    for (int i = 0; i < pages.EntryCount(); ++i) order.push_back(pages.EntryId(i));
    return order;
  };
  const auto cellPoint = [&pages](int index, int dy) {
    const TPoint cell = pages.EntryPosition(index);
    return TPoint{cell.X - pages.ViewX() + 40, cell.Y - pages.ViewY() + dy};
  };
  // Page 3 selected, then dragged before page 1.
  pages.SetSelection({2}, 2);
  pages.SetViewY(0);
  const TPoint from = cellPoint(2, 60);
  const TPoint to = cellPoint(0, 10);
  pages.MouseDown(mbLeft, ssLeft, from.X, from.Y);
  pages.MouseMove(ssLeft, from.X, from.Y - 30);
  pages.MouseMove(ssLeft, to.X, to.Y);
  EXPECT_EQ(pages.DropPlace(), 0) << "the marker stands before page 1";
  pages.MouseUp(mbLeft, ssLeft, to.X, to.Y);
  EXPECT_EQ(ids(), (std::vector<uint64_t>{start[2].Id, start[0].Id, start[1].Id}));
  EXPECT_EQ(pages.TopCaption(0)->Caption(), "Page 1");
  EXPECT_EQ(pages.TopCaption(2)->Caption(), "Page 3");
  EXPECT_EQ(pages.SelectedIndex(), 0) << "the moved page stays selected";
  EXPECT_EQ(Steps().UndoName().toStdString(), "Move Page");
  Undo();
  EXPECT_TRUE(Entries(pages) == start);

  // Alt+Down moves the selected page one place on, Alt+Up back.
  pages.SetSelection({0}, 0);
  uint16_t key = VK_DOWN;
  pages.KeyDown(key, ssAlt);
  EXPECT_EQ(ids(), (std::vector<uint64_t>{start[1].Id, start[0].Id, start[2].Id}));
  EXPECT_EQ(pages.SelectedIndex(), 1);
  key = VK_UP;
  pages.KeyDown(key, ssAlt);
  EXPECT_EQ(ids(), (std::vector<uint64_t>{start[0].Id, start[1].Id, start[2].Id}));
  // Ctrl+Down keeps its meaning: the selection grows.
  key = VK_DOWN;
  pages.KeyDown(key, ssCtrl);
  EXPECT_EQ(pages.MultiSelectedEntries(), (std::vector<int>{0, 1}));
  EXPECT_EQ(ids(), (std::vector<uint64_t>{start[0].Id, start[1].Id, start[2].Id}));

  // A drag from a page not selected selects the range it covers.
  pages.SetSelection({0}, 0);
  const TPoint other = cellPoint(1, 60);
  pages.MouseDown(mbLeft, ssLeft, other.X, other.Y);
  const TPoint last = cellPoint(2, 60);
  pages.MouseMove(ssLeft, last.X, last.Y);
  pages.MouseUp(mbLeft, ssLeft, last.X, last.Y);
  EXPECT_EQ(pages.MultiSelectedEntries(), (std::vector<int>{1, 2}));
  EXPECT_EQ(ids(), (std::vector<uint64_t>{start[0].Id, start[1].Id, start[2].Id}));
}


// --- pages edited again ---------------------------------------------------------------

// A page keeps the objects it was made from: a double-click brings them back
// live on the easel, on a page of its paper and colour; "Replace Page 1"
// puts the easel back in its place; Ctrl+Z gives the old page back.
TEST_F(History, APageIsEditedAgainAndReplaced) {
  MakeScene();
  Easel().SetObjBrushColor(box, clRed);
  const TScene made = Scene();
  Click("LMDSpeedButton2");
  TPxMultiView& pages = form->PagesPalette();
  ASSERT_EQ(pages.EntryCount(), 1);
  const TPxBitmap before = Entries(pages)[0].Image;
  Click("bt_NewPage");
  Easel().SetObjKind(-1, pxvkBox);
  Easel().AddObject();  // something else on the easel meanwhile

  const TPoint cell = pages.EntryPosition(0);
  pages.DblClick(mbLeft, ssLeft | ssDouble, cell.X + 40, cell.Y + 60);
  EXPECT_TRUE(Scene() == made) << Differences(Scene(), made);
  EXPECT_EQ(Easel().ObjectState(picture)->Picture, PageSourceOf(pages, 0)->Objects[0].Picture)
      << "the page's picture is the easel's, by reference";
  EXPECT_EQ(Steps().UndoName().toStdString(), "Edit Page 1");
  EXPECT_TRUE(Find<QAction>("ReplacePage1")->isEnabled());
  EXPECT_EQ(Find<QAction>("ReplacePage1")->text().toStdString(), "Replace Page 1");

  Easel().SetObjBrushColor(box, clBlue);
  Press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);  // Replace Page 1
  ASSERT_EQ(pages.EntryCount(), 1);
  EXPECT_EQ(Steps().UndoName().toStdString(), "Replace Page 1");
  const TPxBitmap after = Entries(pages)[0].Image;
  EXPECT_FALSE(SamePicture(after, before));
  EXPECT_EQ(pages.TopCaption(0)->Caption(), "Page 1");
  Undo();
  EXPECT_TRUE(SamePicture(Entries(pages)[0].Image, before)) << "the old page back, byte for byte";
  Redo();
  EXPECT_TRUE(SamePicture(Entries(pages)[0].Image, after));
}

// A right-click on the Pages Palette opens its own menu.
TEST_F(History, ThePagesPaletteHasItsOwnMenu) {
  MakeScene();
  Click("LMDSpeedButton2");
  form->PagesPalette().SetSelection({0}, 0);
  QWidget* pages = Find<QWidget>("MultiView2");
  const QPoint local(40, 60);
  QContextMenuEvent click(QContextMenuEvent::Mouse, local, pages->mapToGlobal(local));
  QApplication::sendEvent(pages, &click);
  auto* menu = Find<QMenu>("PagesMenu");
  ASSERT_TRUE(menu->isVisible());
  QStringList items;
  for (QAction* action : menu->actions()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(items, (QStringList{QStringLiteral("Edit Page 1"), QStringLiteral("Replace Page"), QStringLiteral("-"),
                                QStringLiteral("Undo Add Page"), QStringLiteral("Redo"), QStringLiteral("-"),
                                QStringLiteral("Add Page to Pages Palette"), QStringLiteral("Print Pages"),
                                QStringLiteral("Save Pages to Adobe Acrobat format file"),
                                QStringLiteral("Save Pages As Images"), QStringLiteral("Copy Selected Page"),
                                QStringLiteral("Remove Selected Page(s)")}));
  EXPECT_FALSE(menu->actions()[1]->isEnabled()) << "no page is edited";
  EXPECT_EQ(menu->actions()[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+A")));
  menu->hide();
}

// While a page is edited "Add" offers both: a new page, or the edited one
// replaced.
TEST_F(History, AddOffersANewPageOrTheEditedOnesPlace) {
  MakeScene();
  Click("LMDSpeedButton2");
  TPxMultiView& pages = form->PagesPalette();
  pages.SetSelection({0}, 0);
  Find<QAction>("EditPage1")->trigger();
  ASSERT_EQ(Easel().ObjectsCount(), 3);
  QStringList offered;
  QTimer::singleShot(0, form.get(), [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) offered << action->text();
    menu->actions().front()->trigger();
    menu->close();
  });
  Click("LMDSpeedButton2");
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Add as a New Page"), QStringLiteral("Replace Page 1")}));
  EXPECT_EQ(pages.EntryCount(), 2);
  EXPECT_FALSE(Find<QAction>("ReplacePage1")->isEnabled()) << "a new page ends the edit";
}

// A page made before pages kept their objects comes back as one picture of
// the whole page.
TEST_F(History, APageWithoutItsObjectsComesBackAsOnePicture) {
  TPxMultiView& pages = form->PagesPalette();
  const TPxBitmap old = Gradient(210, 297);
  pages.AddEntryFromBitmap(old);
  form->ForgetHistory();
  form->PagesPalette().SetSelection({0}, 0);
  Find<QAction>("EditPage1")->trigger();
  ASSERT_EQ(Easel().ObjectsCount(), 1);
  const int h = Easel().ObjectAt(0);
  EXPECT_EQ(Easel().ObjKind(h), pxvkPicture);
  EXPECT_EQ(Easel().Object(h)->Frame, (TPxVFrame{0, 0, 209, 296}));
  EXPECT_TRUE(SamePicture(*Easel().ObjBitmap(h), old));
  EXPECT_EQ(Easel().ViewBitmap().Width(), 210);
  EXPECT_EQ(Easel().ViewBitmap().Height(), 297);
  Undo();
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  EXPECT_EQ(Easel().ViewBitmap().Width(), 2100);
}


// --- the history's bounds -------------------------------------------------------------

// The history keeps the last 200 steps: of the scene's 3 steps and 205
// changes of transparency the 8 oldest are gone, and undoing all that is
// left ends at the transparency the 5th change set.
TEST_F(History, TheHistoryHoldsTheLast200Steps) {
  MakeScene();
  auto* slider = Find<QSlider>("tb_Transparency");
  const auto transparency = [](int change) { return 20 + change; };
  for (int i = 0; i < 205; ++i) {
    emit slider->sliderPressed();  // each press a step of its own
    slider->setValue(transparency(i));
  }
  EXPECT_EQ(Steps().Count(), 200);
  int undone = 0;
  while (Steps().CanUndo()) {
    Steps().Undo();
    ++undone;
  }
  EXPECT_EQ(undone, 200);
  EXPECT_EQ(Easel().ObjTransparency(picture), transparency(4));
  EXPECT_EQ(Easel().ObjectsCount(), 3) << "the scene's own steps went first";
}

// Pictures the work still holds cost the history nothing; once only the
// history holds pixel data, the oldest steps go while it holds more than
// its limit (a quarter of the bitmap memory budget; set smaller here), and
// the pictures only they held are let go.
TEST_F(History, TheOldestStepsGoWhileTheHistoryAloneHoldsTooMuchPixelData) {
  EXPECT_EQ(Steps().PixelLimit(), TPxBitmap::DefaultMemoryBudget() / 4);
  TPxMultiView& images = form->ImagesPalette();
  std::vector<int> objects;
  std::vector<std::weak_ptr<const TPxBitmap>> pictures;
  std::vector<uint64_t> bytes;
  for (int i = 0; i < 4; ++i) {
    images.AddEntryFromBitmap(Gradient(100 + i, 100));  // about 30 KB each, each its own
    Click("LMDSpeedButton1");
    objects.push_back(Easel().SelObjects(0));
    pictures.push_back(Easel().ObjectState(objects.back())->Picture);
    bytes.push_back(Easel().ObjBitmap(objects.back())->ByteSize());
  }
  Drag({20, 20}, {300, 300});
  EXPECT_EQ(Steps().HistoryOnlyBytes(), 0u) << "the easel holds every picture the history does";
  Steps().SetPixelLimit(bytes[0] * 5 / 2);
  for (int h : objects) {
    Easel().SetSelection({h});
    Click("bt_DeleteObject");
  }
  // Two pictures' worth fit: the two oldest removals went, and with them
  // their pictures.
  EXPECT_EQ(Steps().HistoryOnlyBytes(), bytes[2] + bytes[3]);
  EXPECT_TRUE(pictures[0].expired());
  EXPECT_TRUE(pictures[1].expired());
  EXPECT_FALSE(pictures[2].expired());
  Undo();
  Undo();
  EXPECT_EQ(Easel().ObjectsCount(), 2);
  EXPECT_TRUE(SamePicture(*Easel().ObjBitmap(objects[3]), Gradient(103, 100)));
  EXPECT_TRUE(SamePicture(*Easel().ObjBitmap(objects[2]), Gradient(102, 100)));
  EXPECT_FALSE(Steps().CanUndo()) << "the oldest removals can no longer be undone";
  Undo();
  EXPECT_EQ(Easel().ObjectsCount(), 2);
  EXPECT_EQ(Find<QAction>("Undo1")->text().toStdString(), "Undo");
  Redo();
  Redo();
  EXPECT_EQ(Easel().ObjectsCount(), 0);
}

// Pages removed from the Pages Palette are held by the history alone: they
// count, and the oldest removal goes when they hold too much.
TEST_F(History, PagesRemovedCountAgainstTheHistorysLimit) {
  TPxMultiView& pages = form->PagesPalette();
  for (int i = 0; i < 3; ++i) pages.AddEntryFromBitmap(Gradient(200, 100 + i));
  form->ForgetHistory();
  EXPECT_EQ(Steps().HistoryOnlyBytes(), 0u);
  std::vector<uint64_t> ids, bytes;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(pages.EntryId(i));
    TPxBitmap page;
    pages.CopyEntryBitmap(i, page);
    bytes.push_back(page.ByteSize());
  }
  Steps().SetPixelLimit(bytes[0] + bytes[1] + bytes[2] - 1);
  for (int i = 0; i < 3; ++i) {
    pages.SetSelection({0}, 0);
    Click("LMDSpeedButton4");
  }
  EXPECT_EQ(pages.EntryCount(), 0);
  EXPECT_EQ(Steps().HistoryOnlyBytes(), bytes[1] + bytes[2]);
  while (Steps().CanUndo()) Undo();
  ASSERT_EQ(pages.EntryCount(), 2) << "the first removal went";
  EXPECT_EQ(pages.EntryId(0), ids[1]);
  EXPECT_EQ(pages.EntryId(1), ids[2]);
}

}  // namespace
}  // namespace quill
