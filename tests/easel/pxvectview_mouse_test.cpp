// The mouse and keys on the easel, driven through the test host: creating
// objects with the tools, selecting, dragging grips, and handing text boxes
// to the in-place editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "easel/pxcursors.h"
#include "easel/pxvectview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

// An easel of 400 × 300 client pixels showing a 300 × 200 white page at
// 100 %, so client (50, 50) is page (0, 0).
class VectMouseTest : public ::testing::Test {
 protected:
  static constexpr int kOffset = 50;

  TPxVectView view;
  TTestHost host{Borderless(view), 400, 300};
  std::vector<std::string> events;

  static TPxVectView& Borderless(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    return v;
  }

  VectMouseTest() {
    view.ViewBitmap().Allocate(300, 200, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    view.Update();
  }

  // Client point of a page point at 100 %.
  static int C(int page) { return page + kOffset; }

  void Down(int x, int y, TShiftState shift = 0) {
    host.buttonDown[mbLeft] = true;
    view.MouseDown(mbLeft, shift | ssLeft, x, y);
  }
  void Move(int x, int y, TShiftState shift = 0) { view.MouseMove(shift | ssLeft, x, y); }
  void Hover(int x, int y, TShiftState shift = 0) { view.MouseMove(shift, x, y); }
  void Up(int x, int y, TShiftState shift = 0) {
    host.buttonDown[mbLeft] = false;
    view.MouseUp(mbLeft, shift, x, y);
  }
  void Click(int x, int y, TShiftState shift = 0) {
    Down(x, y, shift);
    Up(x, y, shift);
  }
  void DoubleClick(int x, int y) {
    Click(x, y);
    host.buttonDown[mbLeft] = true;
    view.DblClick(mbLeft, ssLeft | ssDouble, x, y);
    Up(x, y);
  }
  void Drag(int x1, int y1, int x2, int y2, TShiftState shift = 0) {
    Down(x1, y1, shift);
    Move(x2, y2, shift);
    Up(x2, y2, shift);
  }

  // An object of `kind` in `frame` (page pixels), with a solid brush.
  int Add(TPxVObjectKind kind, TPxVFrame frame) {
    const int h = view.AddObject();
    view.Object(h)->Kind = kind;
    view.Object(h)->Frame = frame;
    view.Object(h)->BrushStyle = bsSolid;
    return h;
  }

  TPxVFrame FrameOf(int h) { return view.Object(h)->Frame; }

  std::vector<int> Selection() {
    std::vector<int> s;
    for (int i = 0; i < view.SelObjectsCount(); ++i) s.push_back(view.SelObjects(i));
    return s;
  }

  void RecordEvents() {
    view.OnSelectObject = [this](TPxView*) { events.push_back("Select"); };
    view.OnUserSelectObject = [this](TPxView*, int h) { events.push_back("UserSelect " + std::to_string(h)); };
    view.OnUserDeselectObject = [this](TPxView*, int h) { events.push_back("UserDeselect " + std::to_string(h)); };
    view.OnNewObject = [this](TPxView*, int h) { events.push_back("New " + std::to_string(h)); };
    view.OnVectorialChanged = [this](TPxView*) { events.push_back("Changed"); };
    view.OnActivateTextEdit = [this](TPxView*) { events.push_back("Activate"); };
    view.OnDeactivateTextEdit = [this](TPxView*) { events.push_back("Deactivate"); };
    view.OnObjectClick = [this](TPxView*, int h) { events.push_back("Click " + std::to_string(h)); };
    view.OnObjectDblClick = [this](TPxView*, int h) { events.push_back("DblClick " + std::to_string(h)); };
  }
};

// --- creating --------------------------------------------------------------------

TEST_F(VectMouseTest, ClickOrDragWithTheShapeToolsMakesTheFrame) {
  struct Case {
    TPxVInteract tool;
    TPoint from, to;  // page points
    TPxVFrame frame;
    TPxVObjectKind kind;
  };
  const Case cases[] = {
      // A click places the template's 64 × 64 with its top-left corner there.
      {pxvPutBox, {10, 20}, {10, 20}, {10, 20, 73, 83}, pxvkBox},
      // No minimum size: one client pixel at 100 % gives 2 × 2.
      {pxvPutEllipse, {30, 40}, {31, 41}, {30, 40, 31, 41}, pxvkEllipse},
      // A drag up and left is normalised; a line keeps its direction.
      {pxvPutBox, {100, 90}, {60, 50}, {60, 50, 100, 90}, pxvkBox},
      {pxvPutLine, {100, 90}, {60, 50}, {100, 90, 60, 50}, pxvkLine},
  };
  for (const Case& c : cases) {
    view.SetVectInteract(c.tool);
    Down(C(c.from.X), C(c.from.Y));
    Move(C(c.to.X), C(c.to.Y));
    Up(C(c.to.X), C(c.to.Y));
    const int h = view.ObjectAt(view.ObjectsCount() - 1);
    EXPECT_EQ(view.ObjKind(h), c.kind);
    EXPECT_EQ(FrameOf(h), c.frame) << "from " << c.from.X << "," << c.from.Y;
  }
  // A drag that ends where it started is a click.
  view.SetVectInteract(pxvPutBox);
  Down(C(5), C(5));
  Move(C(40), C(40));
  Move(C(5), C(5));
  Up(C(5), C(5));
  EXPECT_EQ(FrameOf(view.ObjectAt(view.ObjectsCount() - 1)), (TPxVFrame{5, 5, 68, 68}));
  // The template keeps its own size.
  EXPECT_EQ(view.Object(TPxVectView::kTemplate)->Frame, (TPxVFrame{0, 0, 63, 63}));
}

TEST_F(VectMouseTest, CreationSelectsTheNewObjectAfterRaisingTheEvents) {
  RecordEvents();
  view.SetVectInteract(pxvPutBox);
  Drag(C(10), C(10), C(50), C(30));
  EXPECT_EQ(events, (std::vector<std::string>{"Changed", "Select", "New 0", "Select", "Changed"}));
  EXPECT_EQ(Selection(), std::vector<int>{0});
  EXPECT_EQ(view.VectInteract(), pxvPutBox);
}

TEST_F(VectMouseTest, AHandlerThatChangesTheToolLeavesTheNewObjectSelected) {
  RecordEvents();
  // As the main window does: every tool makes one object, then selection.
  view.OnNewObject = [this](TPxView*, int h) {
    events.push_back("New " + std::to_string(h));
    view.SetVectInteract(pxvSelectObjects);
  };
  view.SetVectInteract(pxvPutBox);
  Drag(C(10), C(10), C(50), C(30));
  EXPECT_EQ(events, (std::vector<std::string>{"Changed", "Select", "New 0", "Select", "Changed"}));
  EXPECT_EQ(Selection(), std::vector<int>{0});
  EXPECT_EQ(view.VectInteract(), pxvSelectObjects);

  events.clear();
  view.SetVectInteract(pxvPutText);
  Drag(C(60), C(60), C(160), C(120));
  EXPECT_EQ(events, (std::vector<std::string>{"Changed", "Select", "New 1", "Select", "Activate"}));
  EXPECT_EQ(Selection(), std::vector<int>{1});
  EXPECT_EQ(view.EditedObject(), 1);
}

TEST_F(VectMouseTest, CtrlSnapsLineEndsWithinThirtyPixelBands) {
  struct Case {
    TPoint to;
    TPoint expected;
  };
  // From page (100, 100).
  const Case cases[] = {
      {{110, 141}, {100, 141}},  // dx + 30 < dy: vertical
      {{90, 40}, {100, 40}},
      {{141, 110}, {141, 100}},  // dy < dx - 30: horizontal
      {{60, 95}, {60, 100}},
      {{110, 140}, {140, 140}},  // dx + 30 = dy: 45 degrees, dx stretched
      {{140, 112}, {140, 140}},  // dy stretched
      {{60, 130}, {60, 140}},    // dx 40, dy 30: dy stretched to dx
      {{75, 80}, {75, 75}},      // dx 25, dy 20: up and left
  };
  view.SetVectInteract(pxvPutLine);
  for (const Case& c : cases) {
    Down(C(100), C(100), ssCtrl);
    Move(C(c.to.X), C(c.to.Y), ssCtrl);
    Up(C(c.to.X), C(c.to.Y), ssCtrl);
    const TPxVFrame f = FrameOf(view.ObjectAt(view.ObjectsCount() - 1));
    EXPECT_EQ((TPoint{f.X2, f.Y2}), c.expected) << "to " << c.to.X << "," << c.to.Y;
  }
  // Boxes become squares with the larger delta's sign on both axes.
  view.SetVectInteract(pxvPutBox);
  Drag(C(100), C(100), C(130), C(80), ssCtrl);
  EXPECT_EQ(FrameOf(view.ObjectAt(view.ObjectsCount() - 1)), (TPxVFrame{100, 100, 130, 130}));
}

TEST_F(VectMouseTest, RubberBandIsDrawnInvertedAndErased) {
  view.SetVectInteract(pxvPutBox);
  host.PaintAll();
  Down(C(10), C(10));
  Move(C(60), C(40));
  const TPxBitmap& during = view.BackBuffer();
  EXPECT_EQ(during.PixelRGB(C(30), C(10)), (TRGB{0, 0, 0}));  // inverted white
  EXPECT_EQ(during.PixelRGB(C(30), C(20)), (TRGB{255, 255, 255}));
  Move(C(20), C(20));
  EXPECT_EQ(view.BackBuffer().PixelRGB(C(30), C(10)), (TRGB{255, 255, 255}));  // the old band is gone
  EXPECT_EQ(view.BackBuffer().PixelRGB(C(15), C(20)), (TRGB{0, 0, 0}));
  Up(C(20), C(20));
}

TEST_F(VectMouseTest, ADragPastTheShownPageScrollsAndKeepsItsStart) {
  view.SetZoomPercent(200);
  view.SetScrollX(0);
  view.SetScrollY(0);
  ASSERT_GT(view.MaxScrollX(), 30);
  view.SetVectInteract(pxvPutBox);
  const int x = view.BitmapToScreenX(40), y = view.BitmapToScreenY(30);
  const TRect shown = view.VisibleBitmapRect();
  Down(x, y);
  Move(shown.Right + 19, y + 40);  // 20 client pixels beyond the right edge
  EXPECT_EQ(view.ScrollX(), 20);
  EXPECT_EQ(view.MouseDownPoint().X, x - 20);
  Up(shown.Right + 19, y + 40);
  const TPxVFrame f = FrameOf(view.ObjectAt(0));
  EXPECT_EQ(f.X1, 40);  // the same page point as at the press
  EXPECT_EQ(f.Y1, 30);
  EXPECT_EQ(f.X2, view.ScreenToBitmapX(shown.Right - 1));
  EXPECT_EQ(f.Y2, 50);
}

TEST_F(VectMouseTest, SettingsOfTheClickAndTheDrag) {
  // Centred on the click instead of hanging from it.
  view.SetPlaceAtClickCorner(false);
  view.SetObjBrushStyle(TPxVectView::kTemplate, bsSolid);
  view.SetVectInteract(pxvPutEllipse);
  Click(C(100), C(100));
  EXPECT_EQ(FrameOf(0), (TPxVFrame{69, 69, 132, 132}));

  // A move-resize handler may change the step; without SelectOnMouseDown the
  // press only grabs and the release selects.
  view.SetVectInteract(pxvSelectObjects);
  view.SetSelectOnMouseDown(false);
  view.DeselectAllObjects();
  Click(C(100), C(100));
  EXPECT_EQ(Selection(), std::vector<int>{0});
  view.OnObjectMoveResize = [](TPxView*, int, int, int& dx, int& dy) {
    dx *= 2;
    dy = 0;
  };
  Drag(C(100), C(100), C(105), C(110));
  EXPECT_EQ(FrameOf(0), (TPxVFrame{79, 69, 142, 132}));

  // Hovering reports the nearest object.
  std::vector<int> over;
  view.OnObjectOver = [&](TPxView*, int h) { over.push_back(h); };
  Hover(C(250), C(180));
  EXPECT_EQ(over, std::vector<int>{0});
}

// --- curves ------------------------------------------------------------------------

TEST_F(VectMouseTest, CurvesByDraggingAndClickingEndWithADoubleClick) {
  RecordEvents();
  view.SetVectInteract(pxvPutCurve);
  Down(C(10), C(10));
  const int h = view.CurveInProgress();
  ASSERT_GE(h, 0);
  Move(C(12), C(11));
  Move(C(12), C(11));  // the same point: nothing
  Move(C(15), C(13));
  Up(C(15), C(13));
  Click(C(40), C(20));
  Hover(C(50), C(50));
  Click(C(40), C(60));
  EXPECT_EQ(std::count(events.begin(), events.end(), "New " + std::to_string(h)), 0);
  DoubleClick(C(80), C(70));
  const std::vector<TPoint> expected{{10, 10}, {12, 11}, {15, 13}, {40, 20}, {40, 60}, {80, 70}};
  EXPECT_EQ(view.Object(h)->CurvePoints, expected);
  EXPECT_EQ(FrameOf(h), (TPxVFrame{10, 10, 80, 70}));
  EXPECT_EQ(view.CurveInProgress(), -1);
  EXPECT_EQ(Selection(), std::vector<int>{h});
  EXPECT_EQ(std::count(events.begin(), events.end(), "New " + std::to_string(h)), 1);
  EXPECT_EQ(events.back(), "New " + std::to_string(h));
}

TEST_F(VectMouseTest, AnUnfinishedCurveStaysWithoutNewObject) {
  RecordEvents();
  view.SetVectInteract(pxvPutCurve);
  Click(C(10), C(10));
  Click(C(30), C(40));
  view.SetVectInteract(pxvSelectObjects);
  ASSERT_EQ(view.ObjectsCount(), 1);
  EXPECT_EQ(view.Object(0)->CurvePoints, (std::vector<TPoint>{{10, 10}, {30, 40}}));
  for (const std::string& e : events) EXPECT_NE(e.rfind("New", 0), 0u) << e;
  // Curve points stay on the page shown: a click beside it is clamped.
  view.SetVectInteract(pxvPutCurve);
  Click(10, 400);
  EXPECT_EQ(view.Object(1)->CurvePoints, (std::vector<TPoint>{{0, 199}}));
}

// --- picking and selecting -----------------------------------------------------------

TEST_F(VectMouseTest, DistancesPerKind) {
  const int line = Add(pxvkLine, {0, 0, 100, 0});
  view.Object(line)->PenWidth = 5;
  const int box = Add(pxvkBox, {0, 0, 10, 10});
  view.Object(box)->BrushStyle = bsClear;
  const int filled = Add(pxvkBox, {0, 0, 10, 10});
  const int ellipse = Add(pxvkEllipse, {0, 0, 100, 50});
  const int text = Add(pxvkText, {20, 20, 60, 40});
  EXPECT_DOUBLE_EQ(view.ObjectDistance(line, 50, 10), 7.5);   // 10 less half the pen
  EXPECT_DOUBLE_EQ(view.ObjectDistance(line, 50, 2), 0);
  EXPECT_DOUBLE_EQ(view.ObjectDistance(line, 103, 4), 2.5);  // 5 from the end, less 2.5
  EXPECT_DOUBLE_EQ(view.ObjectDistance(box, 5, 5), 5);        // hollow: to the outline
  EXPECT_DOUBLE_EQ(view.ObjectDistance(filled, 5, 5), 0);
  EXPECT_DOUBLE_EQ(view.ObjectDistance(filled, 13, 14), 5);
  EXPECT_NEAR(view.ObjectDistance(ellipse, 50, 25), 0, 1.0);  // the centre, on a spoke
  EXPECT_NEAR(view.ObjectDistance(ellipse, 50, 60), 10, 0.5);
  EXPECT_DOUBLE_EQ(view.ObjectDistance(text, 30, 30), 0);
  view.Object(ellipse)->BrushStyle = bsClear;
  EXPECT_NEAR(view.ObjectDistance(ellipse, 50, 25), 25, 1.5);
  view.Object(box)->Kind = pxvkNone;
  EXPECT_EQ(view.ObjectDistance(box, 0, 0), -1);
}

TEST_F(VectMouseTest, FindObjectAtHasNoLimitAndTheTopmostWinsATie) {
  const int a = Add(pxvkBox, {0, 0, 20, 20});
  const int b = Add(pxvkBox, {0, 0, 20, 20});
  const int c = Add(pxvkBox, {200, 150, 220, 170});
  EXPECT_EQ(view.FindObjectAt(10, 10, true).Handle, b);
  EXPECT_EQ(view.FindObjectAt(100, 0, true).Handle, b);
  EXPECT_EQ(view.FindObjectAt(299, 199, true).Handle, c);
  view.Object(b)->Style &= static_cast<TPxVObjectStyle>(~pxvsVisible);
  EXPECT_EQ(view.FindObjectAt(10, 10, true).Handle, a);
  view.SetMaxSelectionDistance(5);
  EXPECT_EQ(view.FindObjectAt(100, 0, true).Handle, -3);
}

TEST_F(VectMouseTest, ClicksSelectTheNearestAndShiftToggles) {
  RecordEvents();
  const int a = Add(pxvkBox, {0, 0, 20, 20});
  const int b = Add(pxvkBox, {200, 100, 220, 120});
  view.SetVectInteract(pxvSelectObjects);
  Click(C(290), C(10));  // far from both, nearer to b
  EXPECT_EQ(Selection(), std::vector<int>{b});
  Click(C(10), C(10), ssShift);
  EXPECT_EQ(Selection(), (std::vector<int>{b, a}));
  events.clear();
  Click(C(210), C(110), ssShift);
  EXPECT_EQ(Selection(), std::vector<int>{a});
  EXPECT_EQ(events, (std::vector<std::string>{"UserDeselect 1", "Select", "Click 1"}));
  Click(C(210), C(110), ssShift);
  EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
}

TEST_F(VectMouseTest, PressOnASelectedObjectKeepsTheSelectionUntilRelease) {
  const int a = Add(pxvkBox, {0, 0, 20, 20});
  const int b = Add(pxvkBox, {100, 100, 120, 120});
  view.SelectObject(a);
  view.SelectObject(b);
  view.SetVectInteract(pxvSelectObjects);
  Down(C(10), C(10));
  EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
  Up(C(10), C(10));
  EXPECT_EQ(Selection(), std::vector<int>{a});

  // Dragged instead, both move by the same page step, also over the edge
  // (the pointer counts at the page's edge once it leaves the page).
  view.SelectObject(b);
  Drag(C(10), C(10), C(-30), C(5));
  EXPECT_EQ(FrameOf(a), (TPxVFrame{-10, -5, 10, 15}));
  EXPECT_EQ(FrameOf(b), (TPxVFrame{90, 95, 110, 115}));
  EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
}

TEST_F(VectMouseTest, ThePointerIsHeldToTheShownPageWhileDragging) {
  // Wherever the pointer goes, the point that moves an object stays on the
  // page, so no drag can take an object out of every later reach.
  struct Case {
    const char* what;
    TPxVFrame frame;
    TPoint press;  // page point
    TPoint to;     // client point, in the grey margin around the page
    TPxVFrame expected;
  };
  const Case cases[] = {
      {"body to the top-left margin", {10, 10, 30, 30}, {20, 20}, {3, 3}, {-10, -10, 10, 10}},
      {"right edge past the page's right", {100, 50, 200, 100}, {200, 75}, {395, C(75)}, {100, 50, 299, 100}},
      {"bottom-right corner into the bottom margin", {100, 50, 200, 100}, {200, 100}, {C(250), 290},
       {100, 50, 250, 199}},
      {"left edge past the page's left", {100, 50, 200, 100}, {100, 75}, {2, C(75)}, {0, 50, 200, 100}},
  };
  view.SetVectInteract(pxvSelectObjects);
  for (const Case& c : cases) {
    view.RemoveAllObjects();
    const int h = Add(pxvkBox, c.frame);
    view.SelectObject(h);
    Drag(C(c.press.X), C(c.press.Y), c.to.X, c.to.Y);
    EXPECT_EQ(FrameOf(h), c.expected) << c.what;
  }
  // The rubber band ends at the page's edge too: an object that reaches
  // past the page is not wholly inside it.
  view.RemoveAllObjects();
  const int inside = Add(pxvkBox, {250, 150, 290, 190});
  Add(pxvkBox, {260, 160, 320, 220});
  view.SetMaxSelectionDistance(2);  // so the press hits nothing
  Drag(C(200), C(100), 399, 299);
  EXPECT_EQ(Selection(), std::vector<int>{inside});
}

TEST_F(VectMouseTest, AfterAQuarterTurnTheGripUnderThePointerMovesItsOwnEdge) {
  // A turn about the page leaves a picture's or an ellipse's corners
  // swapped: Y1 > Y2 after 90 degrees, X1 > X2 after 270. On the 300 x 200
  // page, 90 degrees maps (x, y) to (y, 300 - x), 270 maps it to (200 - y, x).
  struct Case {
    TPxVObjectKind kind;
    double angle;
    TPxVFrame before;
    TPxVFrame sorted;  // the frame as it shows after the turn
  };
  const Case cases[] = {
      {pxvkPicture, 90, {150, 20, 209, 59}, {20, 91, 59, 150}},
      {pxvkPicture, 270, {20, 10, 79, 49}, {151, 20, 190, 79}},
      {pxvkEllipse, 90, {150, 20, 209, 59}, {20, 91, 59, 150}},
      {pxvkEllipse, 270, {20, 10, 79, 49}, {151, 20, 190, 79}},
  };
  view.SetVectInteract(pxvSelectObjects);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " turned " + std::to_string(static_cast<int>(c.angle)));
    view.RemoveAllObjects();
    const int h = Add(c.kind, c.before);
    view.RotateObject(h, rcPage, c.angle);
    ASSERT_EQ(Normalized(FrameOf(h)), c.sorted);
    ASSERT_NE(FrameOf(h), c.sorted);  // the corners are swapped
    view.SelectObject(h);
    const TPxVFrame& s = c.sorted;
    const int midX = (s.X1 + s.X2) / 2, midY = (s.Y1 + s.Y2) / 2;
    // The grips are those of the frame as it shows, cursors included.
    EXPECT_EQ(view.GripAt(C(midX), C(s.Y2)).Grip, 9);
    EXPECT_EQ(view.GripAt(C(s.X2), C(midY)).Grip, 7);
    EXPECT_EQ(view.GripAt(C(s.X1), C(s.Y1)).Grip, 1);
    // The bottom edge goes down, then the right edge right, then the
    // top-left corner up and left; each takes its own edge along.
    Drag(C(midX), C(s.Y2), C(midX), C(s.Y2 + 10));
    EXPECT_EQ(FrameOf(h), (TPxVFrame{s.X1, s.Y1, s.X2, s.Y2 + 10}));
    Drag(C(s.X2), C(midY), C(s.X2 + 10), C(midY));
    EXPECT_EQ(FrameOf(h), (TPxVFrame{s.X1, s.Y1, s.X2 + 10, s.Y2 + 10}));
    Drag(C(s.X1), C(s.Y1), C(s.X1 - 5), C(s.Y1 - 5));
    EXPECT_EQ(FrameOf(h), (TPxVFrame{s.X1 - 5, s.Y1 - 5, s.X2 + 10, s.Y2 + 10}));
  }
}

TEST_F(VectMouseTest, MovesStopAtThePageEdgeWhenMovingBeyondIsOff) {
  const int a = Add(pxvkBox, {10, 10, 30, 30});
  const int b = Add(pxvkBox, {100, 100, 120, 120});
  view.SelectObject(a);
  view.SelectObject(b);
  view.SetMoveBeyondPage(false);
  view.SetVectInteract(pxvSelectObjects);
  Down(C(20), C(20));
  Move(C(15), C(20));  // 5 left: inside
  Move(C(5), C(20));   // 10 more: the selection would leave the page
  Up(C(5), C(20));
  EXPECT_EQ(FrameOf(a), (TPxVFrame{5, 10, 25, 30}));
  EXPECT_EQ(FrameOf(b), (TPxVFrame{95, 100, 115, 120}));
}

TEST_F(VectMouseTest, DragStepsFollowTheZoom) {
  view.SetZoomPercent(50);
  const int a = Add(pxvkBox, {0, 0, 40, 40});
  view.SelectObject(a);
  view.SetVectInteract(pxvSelectObjects);
  const int x = view.BitmapToScreenX(20), y = view.BitmapToScreenY(20);
  std::vector<TPoint> steps;
  view.OnObjectMoveResize = [&](TPxView*, int, int grip, int& dx, int& dy) {
    EXPECT_EQ(grip, pxgBody);
    steps.push_back({dx, dy});
  };
  Down(x, y);
  Move(x + 3, y + 1);
  Move(x + 5, y + 1);
  Up(x + 5, y + 1);
  EXPECT_EQ(steps, (std::vector<TPoint>{{6, 2}, {4, 0}}));
  EXPECT_EQ(FrameOf(a), (TPxVFrame{10, 2, 50, 42}));
}

TEST_F(VectMouseTest, RubberBandSelectsWhatLiesWhollyInside) {
  const int a = Add(pxvkBox, {10, 10, 30, 30});
  const int b = Add(pxvkBox, {40, 10, 60, 30});
  Add(pxvkBox, {100, 100, 150, 150});
  view.SetMaxSelectionDistance(2);  // so the press hits nothing
  view.SetVectInteract(pxvSelectObjects);
  Down(C(5), C(5));
  Move(C(70), C(40));
  EXPECT_EQ(Selection(), (std::vector<int>{a, b}));
  Move(C(35), C(40));
  EXPECT_EQ(Selection(), std::vector<int>{a});
  Up(C(35), C(40));
  EXPECT_EQ(Selection(), std::vector<int>{a});
}

// --- grips ---------------------------------------------------------------------------

TEST_F(VectMouseTest, GripsAndTheirCursors) {
  const int box = Add(pxvkBox, {10, 20, 110, 80});
  const int line = Add(pxvkLine, {150, 150, 200, 180});
  view.SelectObject(box);
  view.SelectObject(line);
  view.SetVectInteract(pxvSelectObjects);
  struct Case {
    TPoint page;
    TPxGripHit hit;
    int cursor;
  };
  const Case cases[] = {
      {{10, 20}, {0, 1}, crMove2},   {{110, 80}, {0, 2}, crMove2}, {{50, 50}, {0, 3}, crMove},
      {{110, 20}, {0, 4}, crMove1},  {{10, 80}, {0, 5}, crMove1},  {{10, 50}, {0, 6}, crMoveX},
      {{110, 50}, {0, 7}, crMoveX},  {{60, 20}, {0, 8}, crMoveY},  {{60, 80}, {0, 9}, crMoveY},
      {{14, 24}, {0, 1}, crMove2},   {{15, 20}, {0, 3}, crMove},  // the grip spans centre - 5 .. centre + 4
      {{200, 180}, {1, 2}, crMove2}, {{175, 165}, {1, 3}, crMove}, {{250, 100}, {-4, 0}, crCroce3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view.GripAt(C(c.page.X), C(c.page.Y)), c.hit) << c.page.X << "," << c.page.Y;
    Hover(C(c.page.X), C(c.page.Y));
    EXPECT_EQ(host.cursor, c.cursor) << c.page.X << "," << c.page.Y;
  }
  view.Object(box)->Style &= static_cast<TPxVObjectStyle>(~pxvsSizeable);
  EXPECT_EQ(view.GripAt(C(10), C(20)), (TPxGripHit{0, 3}));
}

TEST_F(VectMouseTest, ResizingByEdgesKeepsTheAspectWhenAsked) {
  const int p = Add(pxvkPicture, {0, 0, 99, 49});
  view.SetObjAspectRatio(p, true);
  view.SelectObject(p);
  view.SetVectInteract(pxvSelectObjects);
  Drag(C(99), C(24), C(119), C(30));  // right edge, 20 wider
  EXPECT_EQ(FrameOf(p), (TPxVFrame{0, 0, 119, 59}));  // 119 × 49 / 99 = 58.9
  Drag(C(59), C(59), C(40), C(69));   // bottom edge, 10 lower
  EXPECT_EQ(FrameOf(p), (TPxVFrame{0, 0, 139, 69}));  // 69 × 119 / 59 = 139.2
}

TEST_F(VectMouseTest, AltKeepsTheAspectAndFramesAreNormalisedOnRelease) {
  const int b = Add(pxvkBox, {40, 0, 80, 20});
  view.SelectObject(b);
  view.SetVectInteract(pxvSelectObjects);
  Drag(C(80), C(20), C(100), C(20), ssAlt);  // corner 2, 20 wider
  EXPECT_EQ(FrameOf(b), (TPxVFrame{40, 0, 100, 30}));
  Drag(C(100), C(15), C(20), C(15));  // right edge past the left one
  EXPECT_EQ(FrameOf(b), (TPxVFrame{20, 0, 40, 30}));
}

// --- the in-place editor ---------------------------------------------------------------

TEST_F(VectMouseTest, ANewTextBoxOpensTheEditorAndTypingGoesIntoIt) {
  RecordEvents();
  view.SetVectInteract(pxvPutText);
  Drag(C(20), C(30), C(220), C(130));
  const int h = view.ObjectAt(view.ObjectsCount() - 1);
  EXPECT_EQ(Selection(), std::vector<int>{h});
  EXPECT_EQ(events, (std::vector<std::string>{"Changed", "Select", "New 0", "Select", "Activate"}));
  ASSERT_EQ(view.EditedObject(), h);
  ASSERT_NE(host.child, nullptr);
  EXPECT_TRUE(host.childVisible);
  EXPECT_EQ(host.childBounds, (TRect{C(20), C(30), C(220) + 1, C(130) + 1}));
  EXPECT_TRUE(host.child->focused);
  for (char ch : std::string("Hi")) {
    char key = ch;
    view.TextEditor().KeyPress(key);
  }
  std::vector<uint16_t> hooked;
  view.OnTextKeyDown = [&](TPxView*, uint16_t& key, TShiftState) { hooked.push_back(key); };
  uint16_t esc = VK_ESCAPE;
  view.TextEditor().KeyDown(esc, 0);
  EXPECT_EQ(hooked, std::vector<uint16_t>{VK_ESCAPE});
  EXPECT_EQ(view.EditedObject(), -1);
  EXPECT_FALSE(host.childVisible);
  EXPECT_EQ(view.Object(h)->Text, "Hi");
  EXPECT_EQ(events.back(), "Changed");
  EXPECT_EQ(events[events.size() - 2], "Deactivate");

  // F2 opens it again on the first selected object; Esc on the easel closes.
  uint16_t f2 = VK_F1 + 1;
  view.KeyDown(f2, 0);
  EXPECT_EQ(view.EditedObject(), h);
  uint16_t escape = VK_ESCAPE;
  view.KeyDown(escape, 0);
  EXPECT_EQ(view.EditedObject(), -1);
}

TEST_F(VectMouseTest, TheEditorClosesOnPressToolChangeAndResize) {
  const int h = Add(pxvkText, {10, 10, 100, 60});
  view.SetVectInteract(pxvSelectObjects);
  const auto open = [&] {
    view.StartTextEdit(h);
    ASSERT_EQ(view.EditedObject(), h);
  };
  open();
  Click(C(200), C(150));
  EXPECT_EQ(view.EditedObject(), -1);
  open();
  view.SetVectInteract(pxvPutBox);
  EXPECT_EQ(view.EditedObject(), -1);
  open();
  view.SetBounds(380, 300);
  EXPECT_EQ(view.EditedObject(), -1);
  // A double-click inside a text box opens it, and its release changes nothing.
  view.SetVectInteract(pxvSelectObjects);
  RecordEvents();
  DoubleClick(C(50), C(30));
  EXPECT_EQ(view.EditedObject(), h);
  EXPECT_EQ(events.back(), "Activate");
}

TEST_F(VectMouseTest, TheEditorFollowsZoomAndScrollAndAutoGrowSetsTheHeight) {
  const int h = Add(pxvkText, {10, 10, 100, 29});
  view.Object(h)->TextAutoGrow = true;
  view.Object(h)->Text = "one\ntwo\nthree\nfour";
  view.StartTextEdit(h);
  view.SetZoomPercent(200);
  EXPECT_EQ(host.childBounds.Left, view.BitmapToScreenX(10));
  EXPECT_EQ(host.childBounds.Top, view.BitmapToScreenY(10));
  EXPECT_DOUBLE_EQ(view.TextEditor().Zoom(), 2.0);
  view.SetZoomPercent(100);
  host.child->PaintAll();  // lays out: the box grows to the text
  const int grown = view.TextEditor().ClientHeight();
  EXPECT_GT(grown, 20);
  EXPECT_EQ(host.childBounds.Height(), grown);
  view.EndTextEdit();
  EXPECT_EQ(FrameOf(h), (TPxVFrame{10, 10, 100, 10 + grown}));
}

}  // namespace
}  // namespace quill
