// The keyboard on the easel: Tab walks the objects in z-order, arrows move
// and resize the selection, Enter opens a text box and Esc closes the
// editor, then empties the selection.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "easel/pxvectview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

class VectKeysTest : public ::testing::Test {
 protected:
  TPxVectView view;
  TTestHost host{view, 400, 300};

  VectKeysTest() {
    view.ViewBitmap().Allocate(300, 200, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    view.SetVectInteract(pxvSelectObjects);
    view.Update();
  }

  int Add(TPxVObjectKind kind, TPxVFrame frame) {
    const int h = view.AddObject();
    view.Object(h)->Kind = kind;
    view.Object(h)->Frame = frame;
    return h;
  }

  // Presses a key; returns true when the easel took it.
  bool Press(uint16_t key, TShiftState shift = 0) {
    view.KeyDown(key, shift);
    return key == 0;
  }

  TPxVFrame FrameOf(int h) { return view.Object(h)->Frame; }
};

struct TKeyCase {
  const char* name;
  uint16_t key;
  TShiftState shift;
  TPxVFrame box;   // a box at {100, 50, 140, 80} afterwards
  TPxVFrame line;  // a line from (10, 20) to (60, 40) afterwards
  friend void PrintTo(const TKeyCase& c, std::ostream* out) { *out << c.name; }
};

// One page pixel plain, 10 with Shift (1 mm), 50 with Ctrl (5 mm); with
// Shift+Ctrl the right or bottom edge by 10.
const TKeyCase kKeyCases[] = {
    {"Right", VK_RIGHT, 0, {101, 50, 141, 80}, {11, 20, 61, 40}},
    {"Left", VK_LEFT, 0, {99, 50, 139, 80}, {9, 20, 59, 40}},
    {"Up", VK_UP, 0, {100, 49, 140, 79}, {10, 19, 60, 39}},
    {"Down", VK_DOWN, 0, {100, 51, 140, 81}, {10, 21, 60, 41}},
    {"ShiftRight", VK_RIGHT, ssShift, {110, 50, 150, 80}, {20, 20, 70, 40}},
    {"ShiftUp", VK_UP, ssShift, {100, 40, 140, 70}, {10, 10, 60, 30}},
    {"CtrlLeft", VK_LEFT, ssCtrl, {50, 50, 90, 80}, {-40, 20, 10, 40}},
    {"CtrlDown", VK_DOWN, ssCtrl, {100, 100, 140, 130}, {10, 70, 60, 90}},
    {"ShiftCtrlRight", VK_RIGHT, ssShift | ssCtrl, {100, 50, 150, 80}, {10, 20, 70, 40}},
    {"ShiftCtrlLeft", VK_LEFT, ssShift | ssCtrl, {100, 50, 130, 80}, {10, 20, 50, 40}},
    {"ShiftCtrlDown", VK_DOWN, ssShift | ssCtrl, {100, 50, 140, 90}, {10, 20, 60, 50}},
    {"ShiftCtrlUp", VK_UP, ssShift | ssCtrl, {100, 50, 140, 70}, {10, 20, 60, 30}},
};

class VectArrowTest : public VectKeysTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(VectArrowTest, MovesOrResizesEverySelectedObject) {
  const TKeyCase& c = GetParam();
  const int box = Add(pxvkBox, {100, 50, 140, 80});
  const int line = Add(pxvkLine, {10, 20, 60, 40});
  view.SetSelection({box, line});
  int changes = 0;
  view.OnVectorialChanged = [&](TPxView*) { ++changes; };
  EXPECT_TRUE(Press(c.key, c.shift));
  EXPECT_EQ(FrameOf(box), c.box);
  EXPECT_EQ(FrameOf(line), c.line);
  EXPECT_EQ(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(Arrows, VectArrowTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VectKeysTest, ArrowsLeaveObjectsAloneWithoutSelectionOrWithAlt) {
  const int box = Add(pxvkBox, {100, 50, 140, 80});
  EXPECT_FALSE(Press(VK_RIGHT));
  view.SelectObject(box);
  EXPECT_FALSE(Press(VK_RIGHT, ssAlt));
  EXPECT_EQ(FrameOf(box), (TPxVFrame{100, 50, 140, 80}));
  EXPECT_FALSE(view.ClaimsKey(VK_RIGHT, ssAlt));
  EXPECT_TRUE(view.ClaimsKey(VK_RIGHT, ssCtrl));
}

TEST_F(VectKeysTest, ObjectsThatMayNotMoveOrResizeStay) {
  const int box = Add(pxvkBox, {100, 50, 140, 80});
  view.Object(box)->Style = pxvsSelectable | pxvsVisible;
  view.SelectObject(box);
  Press(VK_RIGHT);
  Press(VK_RIGHT, ssShift | ssCtrl);
  EXPECT_EQ(FrameOf(box), (TPxVFrame{100, 50, 140, 80}));
}

TEST_F(VectKeysTest, KeptOnThePageWhenMovingBeyondIsOff) {
  const int box = Add(pxvkBox, {5, 50, 45, 80});
  view.SelectObject(box);
  view.SetMoveBeyondPage(false);
  Press(VK_LEFT, ssShift);  // would leave the page by 5
  EXPECT_EQ(FrameOf(box), (TPxVFrame{5, 50, 45, 80}));
  Press(VK_LEFT);
  EXPECT_EQ(FrameOf(box), (TPxVFrame{4, 50, 44, 80}));
  view.SetMoveBeyondPage(true);
  Press(VK_LEFT, ssShift);
  EXPECT_EQ(FrameOf(box), (TPxVFrame{-6, 50, 34, 80}));
}

TEST_F(VectKeysTest, ShrinkingStopsAtOnePixelAndTheAspectIsKept) {
  const int box = Add(pxvkBox, {100, 50, 105, 80});  // 5 wide
  view.SelectObject(box);
  Press(VK_LEFT, ssShift | ssCtrl);
  EXPECT_EQ(FrameOf(box), (TPxVFrame{100, 50, 101, 80}));
  Press(VK_LEFT, ssShift | ssCtrl);
  EXPECT_EQ(FrameOf(box), (TPxVFrame{100, 50, 101, 80}));

  const int picture = Add(pxvkBox, {0, 0, 40, 20});
  view.Object(picture)->AspectRatio = true;
  view.SetSelection({picture});
  Press(VK_RIGHT, ssShift | ssCtrl);  // 50 wide: 25 high
  EXPECT_EQ(FrameOf(picture), (TPxVFrame{0, 0, 50, 25}));
  Press(VK_DOWN, ssShift | ssCtrl);  // 35 high: 70 wide
  EXPECT_EQ(FrameOf(picture), (TPxVFrame{0, 0, 70, 35}));
}

TEST_F(VectKeysTest, ARunOfArrowsSharesOneNumberUntilOtherInput) {
  const int box = Add(pxvkBox, {100, 50, 140, 80});
  view.SelectObject(box);
  std::vector<uint64_t> runs;
  view.OnVectorialChanged = [&](TPxView*) { runs.push_back(view.KeyRun()); };
  Press(VK_RIGHT);
  Press(VK_SHIFT, ssShift);  // a modifier alone does not end it
  Press(VK_RIGHT, ssShift);
  Press(VK_DOWN);
  Press(VK_RIGHT, ssShift | ssCtrl);  // a resize starts a run of its own
  Press(VK_RIGHT, ssShift | ssCtrl);
  Press(VK_LEFT);
  Press(VK_HOME);  // any other key ends the run
  Press(VK_LEFT);
  view.MouseDown(mbRight, 0, 0, 0);
  view.MouseUp(mbRight, 0, 0, 0);
  Press(VK_LEFT);
  view.MouseDown(mbLeft, ssLeft, 390, 290);
  view.MouseUp(mbLeft, 0, 390, 290);
  view.SelectObject(box);
  Press(VK_LEFT);
  // Moves 1, then resizes 2, then a move 3; Home ends it (4),
  // a right click does not, a left press on the page does (5).
  EXPECT_EQ(runs, (std::vector<uint64_t>{1, 1, 1, 2, 2, 3, 4, 4, 5}));
  EXPECT_EQ(view.KeyRun(), 0u);  // outside the event
}

TEST_F(VectKeysTest, TabWalksTheZOrderAndLeavesTheEaselAfterTheLast) {
  const int a = Add(pxvkBox, {0, 0, 10, 10});
  const int hidden = Add(pxvkBox, {20, 0, 30, 10});
  const int b = Add(pxvkEllipse, {40, 0, 50, 10});
  const int c = Add(pxvkLine, {60, 0, 70, 10});
  view.Object(hidden)->Style = pxvsAll & ~pxvsVisible;
  view.SendObjectToBack(c);  // z-order bottom to top: c, a, hidden, b
  const auto selected = [&] { return view.Selection(); };

  EXPECT_TRUE(Press(VK_TAB));
  EXPECT_EQ(selected(), std::vector<int>{c});
  EXPECT_TRUE(Press(VK_TAB));
  EXPECT_EQ(selected(), std::vector<int>{a});
  EXPECT_TRUE(Press(VK_TAB));
  EXPECT_EQ(selected(), std::vector<int>{b});
  EXPECT_FALSE(Press(VK_TAB));  // the focus moves on
  EXPECT_TRUE(selected().empty());

  EXPECT_TRUE(Press(VK_TAB, ssShift));  // from the top
  EXPECT_EQ(selected(), std::vector<int>{b});
  EXPECT_TRUE(Press(VK_TAB, ssShift));
  EXPECT_EQ(selected(), std::vector<int>{a});
  view.SetSelection({b, c});  // goes on from the object selected last
  EXPECT_TRUE(Press(VK_TAB));
  EXPECT_EQ(selected(), std::vector<int>{a});
  EXPECT_FALSE(Press(VK_TAB, ssCtrl));  // Ctrl+Tab is not the easel's
}

TEST_F(VectKeysTest, TabOnAnEmptyEaselMovesTheFocusOn) { EXPECT_FALSE(Press(VK_TAB)); }

TEST_F(VectKeysTest, EnterOpensATextBoxAndEscClosesThenDeselects) {
  const int box = Add(pxvkBox, {0, 0, 10, 10});
  const int text = Add(pxvkText, {20, 20, 120, 60});
  view.SelectObject(box);
  EXPECT_FALSE(Press(VK_RETURN));  // not text
  EXPECT_EQ(view.EditedObject(), -1);
  view.SetSelection({text, box});
  EXPECT_TRUE(Press(VK_RETURN));
  EXPECT_EQ(view.EditedObject(), text);
  EXPECT_FALSE(view.ClaimsKey(VK_LEFT, 0));  // arrows are the editor's now
  EXPECT_TRUE(Press(VK_ESCAPE));
  EXPECT_EQ(view.EditedObject(), -1);
  EXPECT_EQ(view.SelObjectsCount(), 2);
  EXPECT_TRUE(Press(VK_ESCAPE));
  EXPECT_EQ(view.SelObjectsCount(), 0);
}

TEST_F(VectKeysTest, EnterWithADrawingToolMakesItsObjectInTheMiddleOfThePage) {
  // The page (300 x 200 at 100 %) is centred in the 400 x 300 client; the
  // object spans the middle half of its width and quarter of its height.
  std::vector<int> made;
  view.OnNewObject = [&](TPxView*, int h) { made.push_back(h); };
  view.SetVectInteract(pxvPutBox);
  EXPECT_TRUE(Press(VK_RETURN));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(view.ObjKind(made[0]), pxvkBox);
  EXPECT_EQ(FrameOf(made[0]), (TPxVFrame{75, 75, 225, 125}));
  view.SetVectInteract(pxvPutText);
  EXPECT_TRUE(Press(VK_RETURN));
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(view.ObjKind(made[1]), pxvkText);
  EXPECT_EQ(FrameOf(made[1]), (TPxVFrame{75, 75, 225, 125}));
  EXPECT_EQ(view.EditedObject(), made[1]);  // typing goes into it
  view.EndTextEdit();
  view.SetVectInteract(pxvPutLine);  // a line straight across
  EXPECT_TRUE(Press(VK_RETURN));
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(FrameOf(made[2]), (TPxVFrame{75, 100, 225, 100}));
  view.SetVectInteract(pxvPutCurve);  // a curve needs its points
  view.DeselectAllObjects();
  EXPECT_FALSE(Press(VK_RETURN));
  EXPECT_EQ(made.size(), 3u);
}

}  // namespace
}  // namespace quill
