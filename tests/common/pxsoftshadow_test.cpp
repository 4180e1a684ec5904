#include "common/pxsoftshadow.h"

#include <gtest/gtest.h>

#include <vector>

namespace quill {
namespace {

// A 40 × 40 layer with an opaque square (10, 10)–(30, 30) in `colour` over
// an empty alpha plane.
TPxBitmap SquareLayer(TRGB colour = TRGB{255, 255, 255}, uint8_t coverage = 255) {
  TPxBitmap layer(40, 40, pxpf24RGB);
  layer.Fill(ToColor(TRGB{0, 0, 200}));  // the colour plane outside the object
  TPxBitmap& alpha = layer.AlphaChannel();
  alpha.Fill(clBlack);
  alpha.SetFull(false);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) {
      alpha.Scanline(y)[x] = coverage;
      reinterpret_cast<TRGB*>(layer.Scanline(y))[x] = colour;
    }
  return layer;
}

const TRect kSquare{10, 10, 30, 30};

uint8_t AlphaAt(const TPxBitmap& layer, int x, int y) {
  return layer.AlphaChannelOrNull()->Scanline(y)[x];
}

TEST(SoftShadow, MarginFollowsOffsetsAndRadius) {
  struct Case {
    double radius;
    int offsetX, offsetY;
    int margin;
  };
  const Case cases[] = {
      {3.0, 0, 0, 15},   // the defaults
      {3.0, 4, -6, 27},  // 2 × 6 + 15
      {1.1, 0, 0, 5},    {0.1, 0, 0, 1},  {0.0, 0, 0, 1},
      {0.0, 2, 1, 4},    {10.0, -3, 3, 56},
  };
  for (const Case& c : cases) {
    TPxVSoftShadow shadow;
    shadow.SetRadius(c.radius);
    shadow.SetOffsetX(c.offsetX);
    shadow.SetOffsetY(c.offsetY);
    EXPECT_EQ(SoftShadowMargin(shadow), c.margin) << c.radius << " " << c.offsetX << " " << c.offsetY;
  }
  EXPECT_EQ(SoftShadowMargin(TPxVSoftShadow{}), 15);
}

TEST(SoftShadow, DefaultShadowReachesSevenPixelsWithTheExactBlur) {
  TPxBitmap layer = SquareLayer();
  TPxVSoftShadow shadow;
  shadow.SetShadowColor(TRGB{10, 20, 30});
  EXPECT_EQ(ApplySoftShadow(layer, kSquare, shadow), 15);

  // The Gaussian of radius 3 in 16.16, rows then columns, along the middle
  // row to the left of the square: 7 pixels of shadow, then nothing.
  const int expected[10] = {0, 0, 0, 4, 8, 17, 31, 51, 78, 111};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(AlphaAt(layer, x, 20), expected[x]) << x;
  // The same on the right, mirrored.
  for (int x = 30; x < 40; ++x) EXPECT_EQ(AlphaAt(layer, x, 20), expected[39 - x]) << x;
  // Along the diagonal towards the top-left corner, and the row 7 above.
  const int diagonal[10] = {0, 0, 0, 0, 0, 1, 4, 10, 24, 48};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(AlphaAt(layer, i, i), diagonal[i]) << i;
  const int row3[20] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4};
  for (int x = 0; x < 20; ++x) EXPECT_EQ(AlphaAt(layer, x, 3), row3[x]) << x;

  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = kSquare.Contains(x, y);
      const TRGB pixel = layer.PixelRGB(x, y);
      if (inside) {
        EXPECT_EQ(AlphaAt(layer, x, y), 255);
        EXPECT_EQ(pixel, (TRGB{255, 255, 255}));
      } else if (x < 3 || x >= 37 || y < 3 || y >= 37) {
        EXPECT_EQ(AlphaAt(layer, x, y), 0) << x << "," << y;
      } else if (AlphaAt(layer, x, y) > 0) {
        EXPECT_EQ(pixel, (TRGB{10, 20, 30})) << x << "," << y;
      }
    }
}

TEST(SoftShadow, IntensityDividesTheCoverageByOneTwoOrThree) {
  TPxBitmap full = SquareLayer();
  ApplySoftShadow(full, kSquare, TPxVSoftShadow{});
  struct Case {
    int intensity;
    int divisor;
  };
  for (const Case c : {Case{50, 2}, Case{0, 3}, Case{-20, 3}, Case{250, 1}}) {
    TPxBitmap layer = SquareLayer();
    TPxVSoftShadow shadow;
    shadow.SetIntensity(c.intensity);
    ApplySoftShadow(layer, kSquare, shadow);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const int s = AlphaAt(full, x, y);
        const int want = kSquare.Contains(x, y) ? 255 : s / c.divisor;
        ASSERT_EQ(AlphaAt(layer, x, y), want) << c.intensity << " at " << x << "," << y;
      }
  }
}

TEST(SoftShadow, PartlyCoveredPixelsMixWithTheShadowUnderThem) {
  // Radius 0 keeps the coverage sharp, so the shadow under each pixel equals
  // its coverage: o = s = 128 gives n = q = 128 / 255.
  TPxBitmap layer = SquareLayer(TRGB{200, 100, 0}, 128);
  TPxVSoftShadow shadow;
  shadow.SetRadius(0);
  EXPECT_EQ(ApplySoftShadow(layer, kSquare, shadow), 1);
  // C = trunc(n × 0 + (1 − n) × P), P' = trunc(q × P + (1 − q) × C),
  // alpha = trunc((q + n × (1 − q)) × 255).
  EXPECT_EQ(layer.PixelRGB(15, 15), (TRGB{149, 74, 0}));
  EXPECT_EQ(AlphaAt(layer, 15, 15), 191);
  EXPECT_EQ(AlphaAt(layer, 9, 15), 0);
}

TEST(SoftShadow, OffsetMovesTheShadowAndLeavesNoneBehind) {
  TPxBitmap layer = SquareLayer();
  TPxVSoftShadow shadow;
  shadow.SetRadius(0);
  shadow.SetOffsetX(3);
  shadow.SetOffsetY(-2);
  EXPECT_EQ(ApplySoftShadow(layer, kSquare, shadow), 6);
  EXPECT_EQ(AlphaAt(layer, 32, 15), 255);  // shadow beside the right edge
  EXPECT_EQ(layer.PixelRGB(32, 15), (TRGB{0, 0, 0}));
  EXPECT_EQ(AlphaAt(layer, 33, 15), 0);
  EXPECT_EQ(AlphaAt(layer, 15, 8), 255);   // above the top edge
  EXPECT_EQ(AlphaAt(layer, 15, 7), 0);
  EXPECT_EQ(AlphaAt(layer, 9, 15), 0);     // left behind
  EXPECT_EQ(AlphaAt(layer, 15, 29), 255);  // the object itself
  EXPECT_EQ(layer.PixelRGB(15, 29), (TRGB{255, 255, 255}));
}

TEST(SoftShadow, BoundsAtTheEdgesAndOutsideAreClipped) {
  TPxBitmap layer = SquareLayer();
  // Bounds running off the layer: the clamped blur still fills the square's
  // surroundings and nothing is written outside the bitmap.
  EXPECT_EQ(ApplySoftShadow(layer, TRect{-50, -50, 30, 30}, TPxVSoftShadow{}), 15);
  EXPECT_GT(AlphaAt(layer, 31, 20), 0);
  EXPECT_EQ(AlphaAt(layer, 15, 15), 255);

  TPxBitmap untouched = SquareLayer();
  EXPECT_EQ(ApplySoftShadow(untouched, TRect{100, 100, 120, 120}, TPxVSoftShadow{}), 15);
  EXPECT_EQ(ApplySoftShadow(untouched, TRect{}, TPxVSoftShadow{}), 15);
  EXPECT_EQ(AlphaAt(untouched, 9, 20), 0);

  TPxVSoftShadow far;
  far.SetOffsetX(2000000000);
  TPxBitmap moved = SquareLayer();
  ApplySoftShadow(moved, kSquare, far);
  EXPECT_EQ(AlphaAt(moved, 5, 20), 0);
  EXPECT_EQ(AlphaAt(moved, 20, 20), 255);
}

}  // namespace
}  // namespace quill
