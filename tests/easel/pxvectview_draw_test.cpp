// Drawing the easel's objects: on screen through the compose step and at page
// resolution through DrawObjectsTo.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "easel/pxvectview.h"
#include "pixeltesting.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

using testing::Filled;
using testing::InkBounds;

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};

TRect Widened(TRect r, int by) { return TRect{r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// An easel of 200 × 160 client pixels in a test host, showing a 100 × 80
// white page at 100 %, centred at (50, 40).
class VectDrawTest : public ::testing::Test {
 protected:
  static constexpr int kClientWidth = 200, kClientHeight = 160;
  static constexpr int kPageWidth = 100, kPageHeight = 80;

  TPxVectView view;
  TTestHost host{Borderless(view), kClientWidth, kClientHeight};

  static TPxVectView& Borderless(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    v.SetBackground(RGBColor(40, 40, 40));
    return v;
  }

  VectDrawTest() { SetPage(kPageWidth, kPageHeight, clWhite); }

  void SetPage(int width, int height, TColor colour) {
    view.ViewBitmap().Allocate(width, height, pxpf24RGB);
    view.ViewBitmap().Fill(colour);
    view.Update();
  }

  // Adds an object of `kind` in `frame` with a black pen and solid black brush.
  int Add(TPxVObjectKind kind, TPxVFrame frame) {
    const int h = view.AddObject();
    TPxVObject* o = view.Object(h);
    o->Kind = kind;
    o->Frame = frame;
    o->PenColor = clBlack;
    o->BrushColor = clBlack;
    o->BrushStyle = bsSolid;
    return h;
  }

  TPxBitmap DrawPage(TColor colour, bool antialias = true, int width = kPageWidth, int height = kPageHeight) {
    TPxBitmap page = Filled(width, height, colour);
    view.DrawObjectsTo(page, pxdcPage, antialias);
    return page;
  }

  // The page part of the client area, as painted.
  TPxBitmap ShownPage() {
    const TPxBitmap& buffer = host.PaintAll();
    const TRect shown = view.VisibleBitmapRect();
    TPxBitmap part(shown.Width(), shown.Height(), pxpf24RGB);
    for (int y = 0; y < shown.Height(); ++y)
      for (int x = 0; x < shown.Width(); ++x)
        reinterpret_cast<TRGB*>(part.Scanline(y))[x] = buffer.PixelRGB(shown.Left + x, shown.Top + y);
    return part;
  }
};

// --- pens, frames and kinds ----------------------------------------------------------

TEST_F(VectDrawTest, PenWidthFollowsTheZoomButNeverDropsBelowOnePixel) {
  view.SetObjAntialias(false);
  const int h = Add(pxvkLine, TPxVFrame{10, 20, 60, 20});
  struct Case {
    double zoom;
    int width;
  };
  for (const Case c : {Case{200, 2}, Case{100, 1}, Case{50, 1}, Case{300, 3}}) {
    view.SetZoomPercent(c.zoom);
    view.SetScrollX(0);
    view.SetScrollY(0);
    const TPxBitmap shown = ShownPage();
    EXPECT_EQ(view.Object(h)->DrawnMargin, c.width) << c.zoom;
    const TRect ink = InkBounds(shown, clWhite);
    EXPECT_EQ(ink.Height(), c.width) << c.zoom << testing::Picture(shown, clWhite);
  }
  // Without ZoomObjectsWidth the pen keeps its page width.
  view.SetZoomObjectsWidth(false);
  view.SetZoomPercent(200);
  ShownPage();
  EXPECT_EQ(view.Object(h)->DrawnMargin, 1);
}

TEST_F(VectDrawTest, HalfTransparentShapeIsDrawnDirectlyAndTextThroughTheLayer) {
  const int box = Add(pxvkBox, TPxVFrame{10, 10, 39, 39});
  view.Object(box)->Transparency = 128;
  const int text = Add(pxvkText, TPxVFrame{50, 10, 89, 39});
  view.Object(text)->Transparency = 128;
  view.Object(text)->Text = "";

  struct Call {
    int hobj;
    bool intoPage;
    bool alpha;
  };
  std::vector<Call> calls;
  TPxBitmap page = Filled(kPageWidth, kPageHeight, clWhite);
  view.OnBeforeDrawObject = [&](TPxView*, int hobj, TPxBitmap& dest, const TRect&, bool alpha, bool&) {
    calls.push_back(Call{hobj, &dest == &page, alpha});
  };
  view.DrawObjectsTo(page, pxdcPage, true);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].hobj, box);
  EXPECT_TRUE(calls[0].intoPage);
  EXPECT_FALSE(calls[0].alpha);
  // The text object: its colour plane, then its alpha plane, both in the layer.
  EXPECT_EQ(calls[1].hobj, text);
  EXPECT_FALSE(calls[1].intoPage);
  EXPECT_FALSE(calls[1].alpha);
  EXPECT_EQ(calls[2].hobj, text);
  EXPECT_TRUE(calls[2].alpha);
  // Pen and brush at alpha 128: black over white comes out half grey.
  const TRGB inside = page.PixelRGB(25, 25);
  EXPECT_NEAR(inside.r, 127, 1);
  EXPECT_EQ(inside.r, inside.g);
}

TEST_F(VectDrawTest, OneClickCurveDrawsNothingAndACurveIsScaledIntoItsFrame) {
  const int dot = Add(pxvkCurve, TPxVFrame{10, 10, 10, 10});
  view.Object(dot)->CurvePoints = {TPoint{10, 10}};
  view.Object(dot)->CurveReferenceBox = TPxVFrame{10, 10, 10, 10};
  view.Object(dot)->PenWidth = 5;
  EXPECT_TRUE(testing::SamePixels(DrawPage(clWhite), Filled(kPageWidth, kPageHeight, clWhite)));
  EXPECT_TRUE(view.Object(dot)->DrawnBounds.IsEmpty());

  // Recorded in (0, 0)-(10, 10), shown in a frame twice that size.
  const int curve = Add(pxvkCurve, TPxVFrame{20, 20, 40, 40});
  view.Object(curve)->CurvePoints = {TPoint{0, 0}, TPoint{10, 0}, TPoint{10, 10}};
  view.Object(curve)->CurveReferenceBox = TPxVFrame{0, 0, 10, 10};
  view.SetObjAntialias(false);
  const TPxBitmap page = DrawPage(clWhite, false);
  EXPECT_EQ(view.Object(curve)->CurveScreenPoints, (std::vector<TPoint>{{20, 20}, {40, 20}, {40, 40}}));
  EXPECT_EQ(page.PixelRGB(30, 20), kBlack);
  EXPECT_EQ(page.PixelRGB(40, 30), kBlack);
  EXPECT_EQ(page.PixelRGB(30, 30), kWhite);  // a curve is never filled
}

TEST_F(VectDrawTest, PictureObjectWithoutPictureDrawsThePlaceholder) {
  const int h = Add(pxvkPicture, TPxVFrame{10, 10, 50, 50});
  view.SetObjBitmap(h, nullptr);
  ASSERT_EQ(view.ObjBitmap(h), nullptr);
  const TPxBitmap page = DrawPage(clWhite, false);
  // The outline and both diagonals, nothing else.
  for (const TPoint p : {TPoint{10, 10}, TPoint{50, 50}, TPoint{50, 10}, TPoint{10, 50}, TPoint{30, 30},
                         TPoint{30, 10}, TPoint{10, 30}, TPoint{20, 20}, TPoint{40, 20}})
    EXPECT_EQ(page.PixelRGB(p.X, p.Y), kBlack) << p.X << "," << p.Y;
  for (const TPoint p : {TPoint{30, 20}, TPoint{20, 30}, TPoint{45, 30}})
    EXPECT_EQ(page.PixelRGB(p.X, p.Y), kWhite) << p.X << "," << p.Y;
}

TEST_F(VectDrawTest, PicturesStretchByTheFixedPointNearestRuleAndBlend) {
  // 3 × 2 picture with one colour per pixel, into a 7 × 5 frame at (4, 3).
  TPxBitmap picture(3, 2, pxpf24RGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = TRGB{uint8_t(10 * x), uint8_t(100 + y), 7};
  const int h = Add(pxvkPicture, TPxVFrame{4, 3, 10, 7});
  view.SetObjBitmap(h, &picture);
  TPxBitmap page = DrawPage(clWhite);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const int sx = static_cast<int>((int64_t{x} * ((3 << 16) / 7)) >> 16);
      const int sy = static_cast<int>((int64_t{y} * ((2 << 16) / 5)) >> 16);
      EXPECT_EQ(page.PixelRGB(4 + x, 3 + y), picture.PixelRGB(sx, sy)) << x << "," << y;
    }
  EXPECT_EQ(page.PixelRGB(3, 3), kWhite);
  EXPECT_EQ(page.PixelRGB(11, 7), kWhite);

  // Opacity 200 and a picture alpha of 100 in its first column: w = min.
  picture.AlphaChannel().Fill(clWhite);
  for (int y = 0; y < 2; ++y) picture.AlphaChannel().Scanline(y)[0] = 100;
  picture.AlphaChannel().SetFull(false);
  view.SetObjBitmap(h, &picture);
  view.Object(h)->Transparency = 200;
  page = DrawPage(clWhite);
  EXPECT_EQ(page.PixelRGB(4, 3), (TRGB{uint8_t(255 + ((100 * (0 - 255)) >> 8)), uint8_t(255 + ((100 * (100 - 255)) >> 8)),
                                       uint8_t(255 + ((100 * (7 - 255)) >> 8))}));
  EXPECT_EQ(page.PixelRGB(10, 3).r, uint8_t(255 + ((200 * (7 - 255)) >> 8)));
}

TEST_F(VectDrawTest, PicturesUseTheResampleFilterExceptWhileDragged) {
  TPxBitmap picture(4, 3, pxpf24RGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = TRGB{uint8_t(60 * x), uint8_t(100 * y), 30};
  const int h = Add(pxvkPicture, TPxVFrame{5, 5, 24, 19});
  view.SetObjBitmap(h, &picture);
  view.SetBitmapResampleFilter(rfTriangle);
  TPxBitmap scaled(20, 15, pxpf24RGB);
  Resample(picture, scaled, rfTriangle);
  TPxBitmap page = DrawPage(clWhite);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(page.PixelRGB(5 + x, 5 + y), scaled.PixelRGB(x, y)) << x << "," << y;

  view.SetObjectDragging(true);
  page = DrawPage(clWhite);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(page.PixelRGB(5 + x, 5 + y), picture.PixelRGB((x * ((4 << 16) / 20)) >> 16, (y * ((3 << 16) / 15)) >> 16))
          << x << "," << y;
}

// Columns of one-pixel stripes, black and white in turn.
TPxBitmap Stripes(int width, int height) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) reinterpret_cast<TRGB*>(bitmap.Scanline(y))[x] = x % 2 != 0 ? kWhite : kBlack;
  return bitmap;
}

// The smallest and largest red level inside `rect`.
std::pair<int, int> RedRange(const TPxBitmap& bitmap, const TRect& rect) {
  int low = 255, high = 0;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left; x < rect.Right; ++x) {
      low = std::min<int>(low, bitmap.PixelRGB(x, y).r);
      high = std::max<int>(high, bitmap.PixelRGB(x, y).r);
    }
  return {low, high};
}

TEST_F(VectDrawTest, FinelyStripedPictureReducedEightTimesFlattensToGreyWithTheSmoothFilter) {
  // 640 stripes in an 80-pixel frame: by the nearest pixel each page pixel
  // takes one stripe, every eighth, all of them black (moiré at its worst);
  // the smooth filter averages them to mid grey.
  const int h = Add(pxvkPicture, TPxVFrame{10, 10, 89, 29});
  const TPxBitmap stripes = Stripes(640, 160);
  view.SetObjBitmap(h, &stripes);
  struct Case {
    TResampleFilter filter;
    int low, high;
  };
  for (const Case c : {Case{rfNone, 0, 0}, Case{rfSmooth, 125, 130}}) {
    view.SetBitmapResampleFilter(c.filter);
    const TPxBitmap page = DrawPage(clWhite);
    const auto [low, high] = RedRange(page, TRect{13, 13, 87, 27});
    EXPECT_GE(low, c.low) << int(c.filter);
    EXPECT_LE(high, c.high) << int(c.filter);
  }
}

TEST_F(VectDrawTest, DragPreviewStillStretchesPicturesWithoutAFilter) {
  // Twice reduced on screen: stripes of one page pixel while the button is
  // down (each screen pixel one source pixel), grey once it is released.
  view.SetBitmapResampleFilter(rfSmooth);
  const int h = Add(pxvkPicture, TPxVFrame{10, 10, 49, 29});
  const TPxBitmap stripes = Stripes(80, 40);
  view.SetObjBitmap(h, &stripes);
  const TRect inside{12, 12, 48, 28};

  host.buttonDown[mbLeft] = true;
  view.Invalidate();
  const TPxBitmap dragged = ShownPage();
  ASSERT_TRUE(view.DragPreview());
  EXPECT_EQ(RedRange(dragged, inside), (std::pair{0, 0})) << testing::Picture(dragged, clWhite);

  host.buttonDown[mbLeft] = false;
  host.TickTimers();
  const auto [low, high] = RedRange(ShownPage(), inside);
  EXPECT_GE(low, 125);
  EXPECT_LE(high, 130);

  // Dragging an object (the grips' drag) stretches without a filter too.
  view.SetObjectDragging(true);
  view.Invalidate();
  EXPECT_EQ(RedRange(ShownPage(), inside), (std::pair{0, 0}));
}

TEST_F(VectDrawTest, SmoothlyReducedPictureOnScreenFollowsChangesToItsPixels) {
  // A picture black above and white below, reduced into its frame and kept
  // so between redraws: turned half round, or changed in place and handed
  // back, it shows anew although its frame and size stay.
  view.SetBitmapResampleFilter(rfSmooth);
  TPxBitmap picture(40, 40, pxpf24RGB);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = y < 20 ? kBlack : kWhite;
  const int h = Add(pxvkPicture, TPxVFrame{10, 10, 29, 29});
  view.SetObjBitmap(h, &picture);
  EXPECT_EQ(ShownPage().PixelRGB(20, 12), kBlack);

  view.RotateObject(h, rcObject, 180);
  EXPECT_EQ(ShownPage().PixelRGB(20, 12), kWhite);

  TPxBitmap* stored = view.ObjBitmap(h);
  stored->Fill(clBlue);
  view.SetObjBitmap(h, stored);
  EXPECT_EQ(ShownPage().PixelRGB(20, 12), ToRGB(clBlue));
}

TEST(SmoothPictures, CopiesAreKeptWhileAskedForAndMadeAgainForAnotherStampOrFrame) {
  TPxBitmap picture(64, 64, pxpf24RGB);
  picture.Fill(clRed);
  TPxSmoothPictures copies;
  const TRect all{0, 0, 32, 32};
  const TPxBitmap* first = copies.Scaled(picture, 1, 32, 32, all).Pixels;
  EXPECT_EQ(copies.Scaled(picture, 1, 32, 32, TRect{4, 4, 8, 8}).Pixels, first);
  copies.Scaled(picture, 2, 32, 32, all);   // the picture changed
  copies.Scaled(picture, 2, 16, 32, all);   // its frame changed
  EXPECT_EQ(copies.CopyCount(), 3);
  copies.Sweep();                            // all asked for since the start
  EXPECT_EQ(copies.CopyCount(), 3);
  copies.Scaled(picture, 2, 16, 32, all);
  copies.Sweep();                            // only one asked for since
  EXPECT_EQ(copies.CopyCount(), 1);

  // A frame too large to keep whole is scaled in the part that is drawn,
  // which then sits at its place in the frame.
  const TPxScaledPart part = copies.Scaled(picture, 2, 5000, 5000, TRect{100, 200, 140, 230});
  EXPECT_EQ(part.Origin, (TPoint{100, 200}));
  EXPECT_EQ(part.Pixels->Width(), 40);
  EXPECT_EQ(part.Pixels->Height(), 30);
}

TEST_F(VectDrawTest, ZoomedPictureCoversWholeScreenPixels) {
  TPxBitmap picture = Filled(2, 2, clRed);
  const int h = Add(pxvkPicture, TPxVFrame{10, 10, 14, 14});
  view.SetObjBitmap(h, &picture);
  view.SetZoomPercent(300);
  view.SetScrollX(0);
  view.SetScrollY(0);
  const TPxBitmap shown = ShownPage();
  // From the first screen pixel of page pixel 10 to the last of page pixel 14.
  const int left = view.BitmapToScreenX(10) - view.MarginX(), right = view.BitmapToScreenX(15) - view.MarginX();
  EXPECT_EQ(right - left, 15);
  EXPECT_EQ(InkBounds(shown, clWhite), (TRect{left, left, right, right}));
}

TEST_F(VectDrawTest, HighlightBoxAndsThePageAndForcesAOnePixelPen) {
  SetPage(kPageWidth, kPageHeight, RGBColor(200, 150, 100));
  const int h = Add(pxvkBox, TPxVFrame{10, 10, 29, 19});
  view.Object(h)->Highlight = true;
  view.Object(h)->PenWidth = 9;
  view.Object(h)->BrushColor = RGBColor(0x0F, 0xF0, 0xFF);
  TPxBitmap page(view.ViewBitmap());
  view.DrawObjectsTo(page, pxdcPage, true);
  EXPECT_EQ(view.Object(h)->PenWidth, 1);
  EXPECT_EQ(page.PixelRGB(10, 10), (TRGB{100 & 0xFF, 150 & 0xF0, 200 & 0x0F}));
  EXPECT_EQ(page.PixelRGB(29, 19), (TRGB{100, 144, 8}));
  EXPECT_EQ(page.PixelRGB(30, 19), (TRGB{100, 150, 200}));
  EXPECT_EQ(page.PixelRGB(9, 10), (TRGB{100, 150, 200}));
}

TEST_F(VectDrawTest, TextObjectOpenInTheEditorIsNotDrawn) {
  const int h = Add(pxvkText, TPxVFrame{10, 10, 50, 30});
  view.Object(h)->Text = "Hello";
  std::vector<int> drawn;
  view.OnBeforeDrawObject = [&](TPxView*, int hobj, TPxBitmap&, const TRect&, bool, bool&) {
    drawn.push_back(hobj);
  };
  view.OpenTextEditor(h);
  ShownPage();
  EXPECT_TRUE(drawn.empty());
  view.CloseTextEditor();
  view.Invalidate();
  ShownPage();
  EXPECT_EQ(drawn, std::vector<int>{h});
}

TEST_F(VectDrawTest, HandledBeforeEventSkipsTheBuiltInDrawing) {
  Add(pxvkBox, TPxVFrame{10, 10, 30, 30});
  std::vector<TRect> frames;
  view.OnBeforeDrawObject = [&](TPxView*, int, TPxBitmap&, const TRect& r, bool, bool& handled) {
    frames.push_back(r);
    handled = true;
  };
  bool afterHandled = false;
  view.OnAfterDrawObject = [&](TPxView*, int, TPxBitmap&, const TRect&, bool, bool& handled) {
    afterHandled = handled;
  };
  EXPECT_TRUE(testing::SamePixels(DrawPage(clWhite), Filled(kPageWidth, kPageHeight, clWhite)));
  EXPECT_EQ(frames, std::vector<TRect>{(TRect{10, 10, 31, 31})});
  EXPECT_TRUE(afterHandled);
}

// --- the layer and the soft shadow -----------------------------------------------------

TEST_F(VectDrawTest, DefaultShadowReachesSevenPixelsBeyondTheBounds) {
  const int h = Add(pxvkBox, TPxVFrame{30, 30, 59, 49});
  view.Object(h)->SoftShadow.SetEnabled(true);
  const TPxBitmap page = DrawPage(clWhite);
  // Drawn bounds: the frame widened by the pen width (1); the shadow 7 more.
  const TRect frame{30, 30, 60, 50};
  EXPECT_EQ(view.Object(h)->DrawnBounds, frame);
  EXPECT_EQ(InkBounds(page, clWhite), Widened(frame, 1 + 7)) << testing::Picture(page, clWhite);
}

TEST_F(VectDrawTest, DefaultShadowPixelsFollowTheBlurAndTheBlendExactly) {
  // A 100 x 50 picture of grey 128 at (50, 40)-(149, 89) with the default
  // shadow (radius 3, no offset, intensity 100, black) on a white page. In
  // row 65, far from the top and bottom edges, the shadow left of the
  // picture is the blurred coverage (Gaussian weights round(65536 g(i) / sum g),
  // half-width 13), blended black over white: 255 + floor(a (0 - 255) / 256);
  // the picture itself, fully covered, blends its grey in with weight 255.
  SetPage(220, 140, clWhite);
  TPxBitmap picture(100, 50, pxpf24RGB);
  picture.Fill(RGBColor(128, 128, 128));
  const int h = Add(pxvkPicture, TPxVFrame{50, 40, 149, 89});
  view.SetObjBitmap(h, &picture);
  view.Object(h)->SoftShadow.SetEnabled(true);
  const TPxBitmap page = DrawPage(clWhite, false, 220, 140);
  const uint8_t expected[] = {255, 255, 255, 255, 255, 255, 255, 253, 251, 247, 238,  // x = 35 .. 45
                              224, 204, 177, 144, 128, 128, 128, 128, 128, 128, 128};  // x = 46 .. 56
  for (int x = 35; x <= 56; ++x) {
    const TRGB p = page.PixelRGB(x, 65);
    EXPECT_EQ(p.r, expected[x - 35]) << "x = " << x;
    EXPECT_TRUE(p.r == p.g && p.g == p.b) << "x = " << x;
  }
  // The right side mirrors the left.
  for (int x = 143; x <= 164; ++x) EXPECT_EQ(page.PixelRGB(x, 65).r, expected[164 - x]) << "x = " << x;
}

TEST_F(VectDrawTest, ShadowIntensityDividesTheCoverage) {
  const int h = Add(pxvkEllipse, TPxVFrame{30, 20, 69, 59});
  view.Object(h)->SoftShadow.SetEnabled(true);
  view.Object(h)->SoftShadow.SetOffsetX(3);
  view.Object(h)->SoftShadow.SetOffsetY(2);
  const TPxBitmap full = DrawPage(clWhite);
  view.Object(h)->SoftShadow.SetIntensity(50);
  const TPxBitmap half = DrawPage(clWhite);
  view.Object(h)->SoftShadow.SetIntensity(0);
  const TPxBitmap third = DrawPage(clWhite);
  // Black over white with weight a gives 255 − a, so the page shows the alpha.
  int shadowPixels = 0;
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x) {
      if (x >= 28 && x <= 71 && y >= 18 && y <= 61) continue;  // the ellipse and its edge
      const int a = 255 - full.PixelRGB(x, y).r;
      shadowPixels += a > 0;
      ASSERT_EQ(255 - half.PixelRGB(x, y).r, a / 2) << x << "," << y;
      ASSERT_EQ(255 - third.PixelRGB(x, y).r, a / 3) << x << "," << y;
    }
  EXPECT_GT(shadowPixels, 100);
}

TEST_F(VectDrawTest, FullyCoveredWhiteOverBlackBecomes254) {
  const int h = Add(pxvkBox, TPxVFrame{20, 20, 49, 49});
  view.Object(h)->PenColor = clWhite;
  view.Object(h)->BrushColor = clWhite;
  view.Object(h)->SoftShadow.SetEnabled(true);
  view.Object(h)->SoftShadow.SetShadowColor(TRGB{0, 0, 255});
  const TPxBitmap page = DrawPage(clBlack);
  EXPECT_EQ(page.PixelRGB(35, 35), (TRGB{254, 254, 254}));
  // Beside it the shadow, in its colour.
  EXPECT_EQ(page.PixelRGB(52, 35).b, 0);
  EXPECT_GT(page.PixelRGB(52, 35).r, 0);
}

TEST_F(VectDrawTest, OnScreenShadowSpreadsTheSameScreenPixelsAtEveryZoom) {
  const int h = Add(pxvkBox, TPxVFrame{20, 20, 59, 49});
  view.Object(h)->SoftShadow.SetEnabled(true);
  view.SetZoomObjectsWidth(false);
  for (const double zoom : {100.0, 50.0}) {
    view.SetZoomPercent(zoom);
    const TPxBitmap shown = ShownPage();
    const TRect frame{view.BitmapToScreenX(20) - view.MarginX(), view.BitmapToScreenY(20) - view.MarginY(),
                      view.BitmapToScreenX(59) - view.MarginX() + 1, view.BitmapToScreenY(49) - view.MarginY() + 1};
    EXPECT_EQ(InkBounds(shown, clWhite), Widened(frame, 8)) << zoom;
  }
}

TEST_F(VectDrawTest, SupersampledPassDoublesTheShadowInLayerPixels) {
  const int h = Add(pxvkBox, TPxVFrame{30, 30, 59, 49});
  view.Object(h)->SoftShadow.SetEnabled(true);
  const TPxBitmap smooth = DrawPage(clWhite);
  TPxCanvasLibrary::SetEnabled(false);
  const TPxBitmap supersampled = DrawPage(clWhite);
  TPxCanvasLibrary::SetEnabled(true);
  // Radius and margin doubled at twice the size: on the page the shadow
  // reaches as far as in the smoothed pass (page point x lies at 2x in the
  // layer, a quarter pixel left of the centre of its 2 × 2 block).
  const TRect a = InkBounds(supersampled, clWhite), b = InkBounds(smooth, clWhite);
  EXPECT_LE(std::abs(a.Left - b.Left), 1);
  EXPECT_LE(std::abs(a.Right - b.Right), 1);
  EXPECT_LE(std::abs(a.Top - b.Top), 1);
  EXPECT_LE(std::abs(a.Bottom - b.Bottom), 1);
  // Seven pixels out from the box the shadow is as faint in both.
  EXPECT_NEAR(supersampled.PixelRGB(66, 40).r, smooth.PixelRGB(66, 40).r, 6);
  EXPECT_NEAR(supersampled.PixelRGB(63, 40).r, smooth.PixelRGB(63, 40).r, 12);
  EXPECT_EQ(supersampled.PixelRGB(45, 40), (TRGB{0, 0, 0}));
}

TEST_F(VectDrawTest, PageOfAnotherFormatIsDrawnThroughA24BitCopy) {
  Add(pxvkBox, TPxVFrame{10, 10, 19, 19});
  TPxBitmap grey(kPageWidth, kPageHeight, pxpf8Grey);
  grey.Fill(clWhite);
  view.DrawObjectsTo(grey, pxdcPage, true);
  EXPECT_EQ(grey.PixelFormat(), pxpf8Grey);
  EXPECT_EQ(grey.Scanline(15)[15], 0);
  EXPECT_EQ(grey.Scanline(25)[25], 255);
}

// --- grips --------------------------------------------------------------------------------

TEST_F(VectDrawTest, GripsOfSelectedObjectsAreDrawnOnScreenOnly) {
  const int box = Add(pxvkBox, TPxVFrame{20, 20, 60, 50});
  view.Object(box)->BrushStyle = bsClear;
  const int line = Add(pxvkLine, TPxVFrame{10, 70, 90, 70});
  view.SelectObject(box);
  view.SelectObject(line);
  const TPxBitmap shown = ShownPage();
  // The brush 0x00BAFFFF at alpha 180 over white in the middle of a grip.
  const TRGB grip{uint8_t(255 + ((180 * (0xBA - 255)) >> 8)), 255, 255};
  auto near = [](TRGB a, TRGB b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 3; };
  for (const TPoint p : {TPoint{40, 20}, TPoint{60, 35}, TPoint{40, 50}, TPoint{20, 35}, TPoint{10, 70},
                         TPoint{90, 70}}) {
    const TRGB c = shown.PixelRGB(p.X + 2, p.Y + 2);
    EXPECT_TRUE(near(c, grip)) << p.X << "," << p.Y << ": " << int(c.r) << " " << int(c.g) << " " << int(c.b);
  }
  // A line has no grip in its middle; a box none in its centre.
  EXPECT_EQ(shown.PixelRGB(50, 72), kWhite);
  EXPECT_EQ(shown.PixelRGB(40, 35), kWhite);
  // The page pass draws no grips.
  const TPxBitmap page = DrawPage(clWhite);
  EXPECT_EQ(page.PixelRGB(42, 22), kWhite);
}

TEST_F(VectDrawTest, GripImageIsDrawnCentredOnEachGrip) {
  const int box = Add(pxvkBox, TPxVFrame{20, 20, 60, 50});
  view.Object(box)->BrushStyle = bsClear;
  view.SetObjGripImage(Filled(6, 4, clRed));
  EXPECT_EQ(view.ObjGripSize(), 3);
  view.SelectObject(box);
  const TPxBitmap shown = ShownPage();
  EXPECT_EQ(shown.PixelRGB(17, 18), (TRGB{0, 0, 255}));  // (20, 20) - (3, 2)
  EXPECT_EQ(shown.PixelRGB(22, 21), (TRGB{0, 0, 255}));
  EXPECT_EQ(shown.PixelRGB(23, 21), kWhite);
  EXPECT_EQ(shown.PixelRGB(40, 34), kWhite);
}

TEST_F(VectDrawTest, ObjectsOutsideTheShownPageAreSkippedOnScreenOnly) {
  const int inside = Add(pxvkBox, TPxVFrame{10, 10, 20, 20});
  const int outside = Add(pxvkBox, TPxVFrame{300, 10, 320, 20});
  view.SetZoomPercent(100);
  std::vector<int> drawn;
  view.OnBeforeDrawObject = [&](TPxView*, int hobj, TPxBitmap&, const TRect&, bool, bool&) { drawn.push_back(hobj); };
  ShownPage();
  EXPECT_EQ(drawn, std::vector<int>{inside});
  drawn.clear();
  DrawPage(clWhite);
  EXPECT_EQ(drawn, (std::vector<int>{inside, outside}));
}

// --- DragPreview ----------------------------------------------------------------------------

TEST_F(VectDrawTest, DragPreviewDropsShadowAndSmoothingWhileTheButtonIsDown) {
  const int h = Add(pxvkEllipse, TPxVFrame{20, 20, 59, 49});
  view.Object(h)->SoftShadow.SetEnabled(true);
  const TPxBitmap full = ShownPage();
  auto partial = [](const TPxBitmap& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += b.PixelRGB(x, y).r != 0 && b.PixelRGB(x, y).r != 255;
    return n;
  };
  ASSERT_GT(partial(full), 0);

  host.buttonDown[mbLeft] = true;
  view.Invalidate();
  const TPxBitmap dragged = ShownPage();
  EXPECT_TRUE(view.DragPreview());
  EXPECT_EQ(host.timers[TPxVectView::kDragPreviewTimer], 50);
  EXPECT_EQ(partial(dragged), 0);
  EXPECT_EQ(InkBounds(dragged, clWhite), (TRect{20, 20, 60, 50}));

  host.TickTimers();  // still held
  EXPECT_TRUE(view.DragPreview());
  EXPECT_EQ(host.timers.count(TPxVectView::kDragPreviewTimer), 1u);

  host.buttonDown[mbLeft] = false;
  host.invalidated.clear();
  host.TickTimers();
  EXPECT_FALSE(view.DragPreview());
  EXPECT_EQ(host.timers.count(TPxVectView::kDragPreviewTimer), 0u);
  EXPECT_FALSE(host.invalidated.empty());
  EXPECT_TRUE(testing::SamePixels(ShownPage(), full));
}

TEST_F(VectDrawTest, SwappedButtonsTakeTheRightButtonAsPrimary) {
  Add(pxvkBox, TPxVFrame{20, 20, 40, 40});
  host.swapped = true;
  host.buttonDown[mbLeft] = true;
  ShownPage();
  EXPECT_FALSE(view.DragPreview());
  host.buttonDown[mbLeft] = false;
  host.buttonDown[mbRight] = true;
  view.Invalidate();
  ShownPage();
  EXPECT_TRUE(view.DragPreview());
}

}  // namespace
}  // namespace quill
