// Smoothed shapes against golden images in tests/easel/golden.
//
// The goldens were drawn by this canvas and checked by eye. Edge pixels
// carry coverage that depends on the rasteriser's arithmetic, so every
// channel may differ from the golden by up to kTolerance levels; a wrong
// shape, position, colour or alpha differs by far more. To redraw the goldens
// after an intended change, run the tests with QUILL_UPDATE_GOLDEN=1 and look
// at the new files before committing them.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "easel/pxcanvas.h"
#include "pixeltesting.h"

namespace quill {
namespace {

constexpr int kTolerance = 16;

TPxBitmap Scene(const std::function<void(TPxCanvas&)>& draw) {
  TPxCanvasLibraryUse library;
  TPxBitmap bitmap = testing::Filled(64, 64, RGBColor(240, 240, 230));
  TPlatformCanvas plain(bitmap);
  TPxCanvas canvas(plain, true, true);
  draw(canvas);
  return bitmap;
}

TEST(PxCanvasGolden, EllipsesWithAlphaPensAndBrushes) {
  const TPxBitmap b = Scene([](TPxCanvas& c) {
    c.Pen().SetWidth(3);
    c.Pen().SetColor(clNavy);
    c.Pen().SetAlpha(200);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clRed);
    c.Brush().SetAlpha(160);
    c.Ellipse(4, 6, 44, 40);
    c.Brush().SetColor(RGBColor(0, 160, 0));
    c.Brush().SetAlpha(110);
    c.Ellipse(22, 18, 60, 60);
    c.Pen().SetWidth(1);
    c.Brush().SetStyle(bsClear);
    c.Ellipse(30, 2, 61, 15);
  });
  EXPECT_TRUE(testing::MatchesGolden(b, "ellipses_alpha", kTolerance));
}

TEST(PxCanvasGolden, PolylinesWithJoinsAndDashes) {
  const TPxBitmap b = Scene([](TPxCanvas& c) {
    const std::array<TPoint, 5> zigzag{TPoint{6, 50}, TPoint{18, 10}, TPoint{30, 50}, TPoint{42, 12}, TPoint{58, 40}};
    c.Pen().SetWidth(5);
    c.Pen().SetColor(RGBColor(200, 40, 20));
    c.Pen().SetAlpha(220);
    c.Pen().SetLineJoin(ljMiter);
    c.Polyline(zigzag);
    c.Pen().SetWidth(2);
    c.Pen().SetColor(clBlack);
    c.Pen().SetAlpha(255);
    c.Pen().SetStyle(psDashDot);
    c.Pen().SetLineJoin(ljRound);
    const std::array<TPoint, 4> hook{TPoint{4, 60}, TPoint{60, 58}, TPoint{56, 4}, TPoint{10, 20}};
    c.Polyline(hook);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetWidth(1);
    c.MoveTo(2, 2);
    c.LineTo(61, 33);
  });
  EXPECT_TRUE(testing::MatchesGolden(b, "polylines_joins_dashes", kTolerance));
}

TEST(PxCanvasGolden, RoundRectHatchAndStarPolygon) {
  const TPxBitmap b = Scene([](TPxCanvas& c) {
    c.Pen().SetWidth(2);
    c.Pen().SetColor(clPurple);
    c.Brush().SetStyle(bsDiagCross);
    c.Brush().SetColor(clTeal);
    c.Brush().SetAlpha(180);
    c.RoundRect(3, 3, 40, 34, 16, 12);
    const std::array<TPoint, 5> star{TPoint{44, 30}, TPoint{54, 60}, TPoint{28, 42}, TPoint{60, 42}, TPoint{34, 60}};
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clBlack);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(RGBColor(255, 200, 0));
    c.Brush().SetAlpha(200);
    c.Polygon(star);
    c.Pen().SetStyle(psClear);
    c.Brush().SetStyle(bsHorizontal);
    c.Brush().SetColor(clBlue);
    c.Brush().SetAlpha(255);
    c.Rectangle(44, 4, 62, 24);
  });
  EXPECT_TRUE(testing::MatchesGolden(b, "roundrect_hatch_star", kTolerance));
}

}  // namespace
}  // namespace quill
