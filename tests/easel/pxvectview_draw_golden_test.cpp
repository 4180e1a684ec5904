// A page with an object of every kind, drawn by the easel against golden
// images in tests/easel/golden: with and without smoothing and shadows, at
// 100 % and at fit zoom.
//
// The goldens were drawn by this code and checked by eye. Smoothed edges and
// glyphs depend on the rasteriser's arithmetic, so every channel may differ
// by up to kTolerance levels. To redraw them after an intended change, run
// with QUILL_UPDATE_GOLDEN=1 and look at the new files before committing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "easel/pxvectview.h"
#include "pixeltesting.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

constexpr int kTolerance = 16;

class VectDrawGoldenTest : public ::testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  TPxVectView view;
  TTestHost host{Prepared(view), 230, 180};

  static TPxVectView& Prepared(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    v.SetBackground(RGBColor(60, 60, 70));
    v.ViewBitmap().Allocate(200, 150, pxpf24RGB);
    v.ViewBitmap().Fill(RGBColor(250, 246, 236));
    return v;
  }

  int Add(TPxVObjectKind kind, TPxVFrame frame, TColor pen, TColor brush, TBrushStyle style, int width) {
    const int h = view.AddObject();
    view.SetObjKind(h, kind);
    TPxVObject* o = view.Object(h);
    o->Frame = frame;
    o->PenColor = pen;
    o->BrushColor = brush;
    o->BrushStyle = style;
    o->PenWidth = width;
    return h;
  }

  void BuildPage(bool shadows) {
    TPxBitmap picture(40, 30, pxpf24RGB);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = TRGB{uint8_t(60 + 4 * y), uint8_t(120 + 3 * x), uint8_t(200 - 5 * x)};
    const int pic = Add(pxvkPicture, TPxVFrame{10, 10, 79, 59}, clBlack, clWhite, bsClear, 1);
    view.SetObjBitmap(pic, &picture);
    const int box = Add(pxvkBox, TPxVFrame{95, 12, 140, 50}, RGBColor(30, 40, 140), RGBColor(250, 200, 60), bsSolid, 3);
    const int ellipse = Add(pxvkEllipse, TPxVFrame{150, 10, 190, 60}, RGBColor(160, 20, 30), RGBColor(20, 140, 60),
                            bsDiagCross, 2);
    view.Object(ellipse)->Transparency = 160;
    Add(pxvkLine, TPxVFrame{12, 140, 90, 75}, RGBColor(0, 90, 160), clWhite, bsClear, 4);
    const int curve = Add(pxvkCurve, TPxVFrame{100, 70, 190, 100}, RGBColor(120, 40, 150), clWhite, bsClear, 2);
    view.Object(curve)->CurvePoints = {{0, 10}, {10, 0}, {20, 10}, {30, 0}, {40, 10}, {50, 5}};
    view.Object(curve)->CurveReferenceBox = TPxVFrame{0, 0, 50, 10};
    const int text = Add(pxvkText, TPxVFrame{100, 105, 190, 140}, RGBColor(20, 20, 20), RGBColor(255, 255, 255),
                         bsSolid, 1);
    view.Object(text)->Text = "Quillmere\npages";
    view.Object(text)->Font->Height = -13;
    view.Object(text)->TextBorderColor = RGBColor(90, 90, 90);
    view.Object(text)->Transparency = 220;
    const int highlight = Add(pxvkBox, TPxVFrame{30, 50, 70, 70}, clBlack, RGBColor(255, 255, 120), bsSolid, 1);
    view.Object(highlight)->Highlight = true;
    if (shadows)
      for (const int h : {pic, box, ellipse, curve, text}) view.Object(h)->SoftShadow.SetEnabled(true);
  }

  static std::string Name(bool antialias, bool shadows) {
    return std::string("easel_page") + (antialias ? "_smooth" : "_plain") + (shadows ? "_shadow" : "");
  }
};

TEST_P(VectDrawGoldenTest, PageWithEveryKindAt100) {
  const auto [antialias, shadows] = GetParam();
  BuildPage(shadows);
  view.SetObjAntialias(antialias);
  view.SetZoomPercent(100);
  EXPECT_TRUE(testing::MatchesGolden(host.PaintAll(), Name(antialias, shadows) + "_100", kTolerance));
}

TEST_P(VectDrawGoldenTest, PageWithEveryKindAtFitZoom) {
  const auto [antialias, shadows] = GetParam();
  BuildPage(shadows);
  view.SetObjAntialias(antialias);
  view.SetAutoFit(true);
  view.SetBounds(130, 110);
  view.Update();
  EXPECT_TRUE(testing::MatchesGolden(host.PaintAll(), Name(antialias, shadows) + "_fit", kTolerance));
}

// The objects are drawn on a raster worker thread unless a draw handler is
// set; both ways give the same pixels, exactly. The page-high ellipse and
// curve make fills tall enough for Qt to share out on the calling thread.
TEST_P(VectDrawGoldenTest, ObjectsDrawTheSameOnTheWorkerAsOnTheCallingThread) {
  const auto [antialias, shadows] = GetParam();
  BuildPage(shadows);
  const int large = Add(pxvkEllipse, TPxVFrame{0, 0, 200, 150}, RGBColor(200, 60, 0), RGBColor(0, 80, 200), bsSolid, 5);
  view.Object(large)->Transparency = 90;
  const int tall = Add(pxvkCurve, TPxVFrame{20, 0, 60, 150}, RGBColor(0, 0, 0), clWhite, bsClear, 7);
  view.Object(tall)->CurvePoints = {{0, 0}, {10, 40}, {0, 80}, {10, 120}, {0, 150}};
  view.Object(tall)->CurveReferenceBox = TPxVFrame{0, 0, 10, 150};
  view.SetObjAntialias(antialias);
  view.SetZoomPercent(100);
  const TPxBitmap onWorker = host.PaintAll();
  int watched = 0;
  view.OnAfterDrawObject = [&](TPxView*, int, TPxBitmap&, const TRect&, bool, bool&) { ++watched; };
  view.Invalidate();
  const TPxBitmap here = host.PaintAll();
  EXPECT_GT(watched, 0) << "the handler ran";
  ASSERT_EQ(here.Height(), onWorker.Height());
  for (int y = 0; y < here.Height(); ++y)
    ASSERT_EQ(std::memcmp(here.Scanline(y), onWorker.Scanline(y), here.RowLength()), 0) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Variants, VectDrawGoldenTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

}  // namespace
}  // namespace quill
