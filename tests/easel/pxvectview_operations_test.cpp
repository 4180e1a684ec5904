// Z-order, turning objects and flattening them into the page.
#include <gtest/gtest.h>

#include <vector>

#include "easel/pxpicturestore.h"
#include "easel/pxvectview.h"
#include "pixeltesting.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

// A picture whose pixel (x, y) holds x and y in its red and green bytes.
TPxBitmap CodedPicture(int width, int height) {
  TPxBitmap picture(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = TRGB{0x55, uint8_t(y), uint8_t(x)};
  return picture;
}

class VectOperationsTest : public ::testing::Test {
 protected:
  TPxVectView view;
  TTestHost host{Borderless(view), 240, 200};

  // Static so it can run inside the member initializer of host, which is built after view because
  // view is declared first; the border is removed before the host ever sees the view.
  static TPxVectView& Borderless(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    return v;
  }

  // Every test starts on a white 100 x 100 page unless it calls SetPage again.
  VectOperationsTest() { SetPage(100, 100); }

  // Reallocating, filling white and calling Update gives a blank page of the new size.
  void SetPage(int width, int height) {
    view.ViewBitmap().Allocate(width, height, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    view.Update();
  }

  // Each object gets a black pen and a solid black brush, so tests only set what they check.
  int Add(TPxVObjectKind kind, TPxVFrame frame) {
    const int h = view.AddObject();
    view.Object(h)->Kind = kind;
    view.Object(h)->Frame = frame;
    view.Object(h)->PenColor = clBlack;
    view.Object(h)->BrushColor = clBlack;
    view.Object(h)->BrushStyle = bsSolid;
    return h;
  }

  // Index 0 is the bottom of the stack and the last entry the top, as the send-to-back and
  // bring-to-front expectations below show.
  std::vector<int> ZOrder() const {
    std::vector<int> order;
    for (int i = 0; i < view.ObjectsCount(); ++i) order.push_back(view.ObjectAt(i));
    return order;
  }
};

// --- z-order ------------------------------------------------------------------------

TEST_F(VectOperationsTest, BringingTheSelectionToFrontLastToFirstLeavesTheFirstSelectedOnTop) {
  const int a = Add(pxvkBox, {}), b = Add(pxvkBox, {}), c = Add(pxvkBox, {}), d = Add(pxvkBox, {});
  view.SelectObject(c);
  view.SelectObject(a);
  view.SelectObject(d);
  // Walking the selection from last to first brings d, then a, then c up: a b c d, then b c d a,
  // then b d a c.
  for (int i = view.SelObjectsCount() - 1; i >= 0; --i) view.BringObjectToFront(view.SelObjects(i));
  EXPECT_EQ(ZOrder(), (std::vector<int>{b, d, a, c}));
}

TEST_F(VectOperationsTest, InsertionAboveAndBelowAnotherObject) {
  const int a = Add(pxvkBox, {}), b = Add(pxvkBox, {}), c = Add(pxvkBox, {}), d = Add(pxvkBox, {});
  // The two-argument form places the first object just above the second, so a b c d becomes b a c
  // d. Sending d just below c then gives b a d c.
  view.BringObjectToFront(a, b);
  EXPECT_EQ(ZOrder(), (std::vector<int>{b, a, c, d}));
  view.SendObjectToBack(d, c);
  EXPECT_EQ(ZOrder(), (std::vector<int>{b, a, d, c}));
  view.SendObjectToBack(c);
  EXPECT_EQ(ZOrder(), (std::vector<int>{c, b, a, d}));
  // The top to the front and the bottom to the back change nothing.
  view.BringObjectToFront(d);
  view.SendObjectToBack(c);
  EXPECT_EQ(ZOrder(), (std::vector<int>{c, b, a, d}));
  // An object relative to itself stays in place; unknown handles are ignored.
  view.BringObjectToFront(b, b);
  view.SendObjectToBack(77);
  EXPECT_EQ(ZOrder(), (std::vector<int>{c, b, a, d}));
}

// --- turning ----------------------------------------------------------------------------

TEST_F(VectOperationsTest, QuarterTurnOfAPictureMovesEveryPixelCounterClockwise) {
  const TPxBitmap picture = CodedPicture(3, 2);
  // The frame's centre is (11, 10), because (10 + 11) / 2 rounds down.
  const int h = Add(pxvkPicture, TPxVFrame{10, 10, 12, 11});
  view.SetObjBitmap(h, &picture);
  view.RotateObject(h, rcObject, 90);
  const TPxBitmap* turned = view.ObjBitmap(h);
  ASSERT_EQ(turned->Width(), 2);
  ASSERT_EQ(turned->Height(), 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(turned->PixelRGB(y, 3 - 1 - x), picture.PixelRGB(x, y)) << x << "," << y;
  // It was given an opaque alpha channel, turned along.
  ASSERT_TRUE(turned->HasAlphaChannel());
  EXPECT_TRUE(turned->AlphaChannelOrNull()->Full());
  EXPECT_EQ(turned->AlphaChannelOrNull()->Width(), 2);
  // The frame turned about its centre (11, 10): (10, 10)-(12, 11) becomes
  // (11, 11)-(12, 9).
  EXPECT_EQ(view.Object(h)->Frame, (TPxVFrame{11, 11, 12, 9}));
}

TEST_F(VectOperationsTest, TwoQuarterTurnsAndAHalfTurnAboutThePageRestoreFrameAndPicture) {
  const TPxBitmap picture = CodedPicture(5, 3);
  const TPxVFrame frame{10, 20, 39, 29};
  const int h = Add(pxvkPicture, frame);
  view.SetObjBitmap(h, &picture);
  // A 90° page turn maps (x, y) to (y, 100 − x) on this 100-wide page. The corners (10, 20) and
  // (39, 29) go to (20, 90) and (29, 61), hence the normalized frame.
  view.RotateObject(h, rcPage, 90);
  EXPECT_EQ(Normalized(view.Object(h)->Frame), (TPxVFrame{20, 61, 29, 90}));
  view.RotateObject(h, rcPage, 90);
  // 90 + 90 + 180 makes a full turn, so both the frame and the 5 x 3 picture must come back
  // unchanged.
  view.RotateObject(h, rcPage, 180);
  EXPECT_EQ(Normalized(view.Object(h)->Frame), frame);
  const TPxBitmap* back = view.ObjBitmap(h);
  ASSERT_EQ(back->Width(), 5);
  ASSERT_EQ(back->Height(), 3);
  EXPECT_TRUE(testing::SamePixels(*back, picture));
}

TEST_F(VectOperationsTest, PageTurnOfAPortraitPageCarriesObjectsNearTheBottomBeyondTheRightEdge) {
  SetPage(80, 120);
  // With the 80-wide page, (x, y) goes to (y, 80 − x). The corners (10, 100) and (30, 110) become
  // (100, 70) and (110, 50), and the expected frame lists the smaller y first. The page keeps its
  // size, so X1 = 100 lies outside it.
  const int h = Add(pxvkBox, TPxVFrame{10, 100, 30, 110});
  view.RotateObject(h, rcPage, 90);
  EXPECT_EQ(view.Object(h)->Frame, (TPxVFrame{100, 50, 110, 70}));
  EXPECT_GT(view.Object(h)->Frame.X1, 80);
}

TEST_F(VectOperationsTest, PageTurnOf270OnTheA4Page) {
  SetPage(2100, 2970);
  const int h = Add(pxvkBox, TPxVFrame{100, 200, 300, 400});
  // A 270° page turn maps (x, y) to (2970 − y, x) using the page height. (100, 200) goes to (2770,
  // 100) and (300, 400) to (2570, 300).
  view.RotateObject(h, rcPage, 270);
  EXPECT_EQ(view.Object(h)->Frame, (TPxVFrame{2570, 100, 2770, 300}));
  // rcPage knows quarter turns only: any other angle leaves the object.
  view.RotateObject(h, rcPage, 45);
  view.RotateObject(h, rcPage, 0);
  EXPECT_EQ(view.Object(h)->Frame, (TPxVFrame{2570, 100, 2770, 300}));
}

TEST_F(VectOperationsTest, TurningASharedPictureTurnsItForEveryObject) {
  const TPxBitmap picture = CodedPicture(6, 2);
  const int a = Add(pxvkPicture, TPxVFrame{0, 0, 59, 19});
  const int b = Add(pxvkPicture, TPxVFrame{0, 30, 59, 49});
  view.SetObjBitmap(a, &picture);
  view.SetObjBitmap(b, &picture);
  // Both objects were given the same picture and hold one shared bitmap, so a turn through either
  // one is seen by both.
  ASSERT_EQ(view.ObjBitmap(a), view.ObjBitmap(b));
  view.RotateObject(a, rcObject, 270);
  EXPECT_EQ(view.ObjBitmap(b)->Width(), 2);
  EXPECT_EQ(view.ObjBitmap(b)->Height(), 6);
  // Only the turned object's frame moves; b keeps its frame even though its picture is now 2 x 6.
  EXPECT_EQ(view.Object(b)->Frame, (TPxVFrame{0, 30, 59, 49}));
  // 270°: pixel (x, y) goes to (H − 1 − y, x).
  EXPECT_EQ(view.ObjBitmap(b)->PixelRGB(1, 5), picture.PixelRGB(5, 0));
}

TEST_F(VectOperationsTest, CurvesTurnTheirPointsAndReferenceBoxLinesKeepTheirCorners) {
  const int curve = Add(pxvkCurve, TPxVFrame{10, 10, 30, 20});
  view.Object(curve)->CurvePoints = {TPoint{10, 10}, TPoint{30, 20}};
  view.Object(curve)->CurveReferenceBox = TPxVFrame{10, 10, 30, 20};
  // Each curve point follows (x, y) to (y, 100 − x): (10, 10) goes to (10, 90) and (30, 20) to
  // (20, 70). The reference box and frame map corner by corner, without being normalized.
  view.RotateObject(curve, rcPage, 90);
  EXPECT_EQ(view.Object(curve)->CurvePoints, (std::vector<TPoint>{{10, 90}, {20, 70}}));
  EXPECT_EQ(view.Object(curve)->CurveReferenceBox, (TPxVFrame{10, 90, 20, 70}));
  EXPECT_EQ(view.Object(curve)->Frame, (TPxVFrame{10, 90, 20, 70}));

  const int line = Add(pxvkLine, TPxVFrame{10, 10, 30, 20});
  // A half turn about the centre (20, 15) swaps the two corners, so the line keeps its start and
  // end reversed rather than being normalized.
  view.RotateObject(line, rcObject, 180);
  EXPECT_EQ(view.Object(line)->Frame, (TPxVFrame{30, 20, 10, 10}));
}

// --- flattening -------------------------------------------------------------------------------

TEST_F(VectOperationsTest, FlatteningDrawsTheObjectsWithoutGripsAndRaisesImageChange) {
  const int box = Add(pxvkBox, TPxVFrame{20, 20, 49, 49});
  view.Object(box)->BrushColor = clRed;
  const int line = Add(pxvkLine, TPxVFrame{10, 80, 90, 80});
  view.SelectObject(box);
  view.SelectObject(line);
  // The expected image is drawn onto a copy of the page with the selection still active. Matching
  // it shows that flattening adds no selection grips.
  TPxBitmap expected(view.ViewBitmap());
  view.DrawObjectsTo(expected, pxdcPage, true);
  int changes = 0;
  view.OnImageChange = [&](TPxView*) { ++changes; };
  // Clearing first means only invalidations caused by the flattening are counted.
  host.invalidated.clear();
  view.CopyObjectsToBack(true);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(host.invalidated.empty());
  EXPECT_TRUE(testing::SamePixels(view.ViewBitmap(), expected));
  EXPECT_EQ(view.ViewBitmap().PixelRGB(50, 80), (TRGB{0, 0, 0}));
  // The brace order is blue, green, red, so the red brush reads as {0, 0, 255}.
  EXPECT_EQ(view.ViewBitmap().PixelRGB(24, 24), (TRGB{0, 0, 255}));  // inside, not a grip
  // Smoothed shapes have pixel centres on whole coordinates: the box's
  // one-pixel outline covers columns and rows 20 .. 49 wholly, and the
  // line's flat ends stop on the centres of pixels 10 and 90, covering half
  // of each.
  const TPxBitmap& page = view.ViewBitmap();
  const struct {
    int x, y;
    TRGB colour;
  } exact[] = {
      {20, 20, {0, 0, 0}},     {49, 20, {0, 0, 0}},     {20, 49, {0, 0, 0}},       {49, 49, {0, 0, 0}},
      {35, 20, {0, 0, 0}},     {20, 35, {0, 0, 0}},     {49, 35, {0, 0, 0}},       {35, 49, {0, 0, 0}},
      {21, 21, {0, 0, 255}},   {48, 48, {0, 0, 255}},   {19, 35, {255, 255, 255}}, {50, 35, {255, 255, 255}},
      {35, 19, {255, 255, 255}}, {35, 50, {255, 255, 255}},
      {11, 80, {0, 0, 0}},     {89, 80, {0, 0, 0}},     {9, 80, {255, 255, 255}},  {91, 80, {255, 255, 255}},
      {50, 79, {255, 255, 255}}, {50, 81, {255, 255, 255}},
  };
  for (const auto& p : exact) EXPECT_EQ(page.PixelRGB(p.x, p.y), p.colour) << p.x << "," << p.y;
  // The end pixels are grey, and half coverage of black over white gives 127 or 128 depending on
  // rounding.
  for (const int x : {10, 90}) {
    const TRGB end = page.PixelRGB(x, 80);
    EXPECT_TRUE(end.r == end.g && end.g == end.b) << x;
    EXPECT_GE(end.r, 127) << x;  // half covered: 255 - 128 or 255 - 127
    EXPECT_LE(end.r, 128) << x;
  }
  // Flattening draws the objects into the page but leaves both objects in the view.
  EXPECT_EQ(view.ObjectsCount(), 2);
}

TEST_F(VectOperationsTest, FlattenedShadowedHalfTransparentObjectsMatchTheScreenAt100) {
  // With centring off and 100% zoom, screen pixel (x, y) shows page pixel (x, y), which the zero
  // margin assertion confirms.
  view.SetCenter(false);
  view.SetZoomPercent(100);
  const int text = Add(pxvkText, TPxVFrame{10, 10, 69, 39});
  view.Object(text)->Text = "Quill mere";
  view.Object(text)->Transparency = 128;
  view.Object(text)->PenColor = RGBColor(20, 60, 160);
  view.Object(text)->BrushStyle = bsClear;
  view.Object(text)->TextBorderColor = clRed;
  view.Object(text)->Font->Height = -14;
  view.Object(text)->SoftShadow.SetEnabled(true);
  const int box = Add(pxvkEllipse, TPxVFrame{30, 50, 79, 89});
  view.Object(box)->Transparency = 128;
  view.Object(box)->BrushColor = clLime;
  view.Object(box)->SoftShadow.SetEnabled(true);

  const TPxBitmap& screen = host.PaintAll();
  ASSERT_EQ(view.MarginX(), 0);
  TPxBitmap shown(100, 100, pxpf24RGB);
  // The top-left 100 x 100 of the painted screen is copied into a page-sized bitmap for the
  // comparison.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) reinterpret_cast<TRGB*>(shown.Scanline(y))[x] = screen.PixelRGB(x, y);
  view.CopyObjectsToBack(true);
  EXPECT_TRUE(testing::SamePixels(view.ViewBitmap(), shown));
  EXPECT_NE(view.ViewBitmap().PixelRGB(12, 12), (TRGB{255, 255, 255}));
}

TEST_F(VectOperationsTest, FlatteningWithoutASmoothingBackendSupersamples) {
  const int h = Add(pxvkEllipse, TPxVFrame{20, 20, 69, 59});
  view.Object(h)->BrushColor = clBlue;
  // The switch is a static setting, so it is turned back on straight after the flattening to leave
  // later tests with the backend enabled.
  TPxCanvasLibrary::SetEnabled(false);
  view.CopyObjectsToBack(true);
  TPxCanvasLibrary::SetEnabled(true);
  // The shrunk double-size drawing leaves partly covered pixels on the edge.
  int partial = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TRGB p = view.ViewBitmap().PixelRGB(x, y);
      // White background has red 255, while the blue fill and black outline have red 0. Any other
      // red value is a blended edge pixel.
      partial += p.r != 0 && p.r != 255;
    }
  EXPECT_GE(partial, 40);
  // (45, 40) is the centre of the ellipse, so it must be fully covered with pure blue.
  EXPECT_EQ(view.ViewBitmap().PixelRGB(45, 40), (TRGB{255, 0, 0}));
}

}  // namespace
}  // namespace quill
