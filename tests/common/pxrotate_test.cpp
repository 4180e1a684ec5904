#include "common/pxrotate.h"

#include <gtest/gtest.h>

#include "common/geometry.h"

namespace quill {
namespace {

TPxBitmap Coded(int width, int height) {
  TPxBitmap b(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) reinterpret_cast<TRGB*>(b.Scanline(y))[x] = TRGB{9, uint8_t(y), uint8_t(x)};
  return b;
}

TEST(RotateBitmap, QuarterTurnsRearrangePixelsAndAlpha) {
  const TPxBitmap source = Coded(4, 3);
  struct Case {
    double angle;
    int width;
    // Where source pixel (x, y) lands.
    TPoint (*place)(int x, int y);
  };
  const Case cases[] = {
      {90, 3, [](int x, int y) { return TPoint{y, 4 - 1 - x}; }},
      {-270, 3, [](int x, int y) { return TPoint{y, 4 - 1 - x}; }},
      {180, 4, [](int x, int y) { return TPoint{4 - 1 - x, 3 - 1 - y}; }},
      {270, 3, [](int x, int y) { return TPoint{3 - 1 - y, x}; }},
      {-90, 3, [](int x, int y) { return TPoint{3 - 1 - y, x}; }},
      {720, 4, [](int x, int y) { return TPoint{x, y}; }},
  };
  for (const Case& c : cases) {
    TPxBitmap b = source;
    b.AlphaChannel().Fill(clBlack);
    b.AlphaChannel().Scanline(1)[3] = 77;
    RotateBitmap(b, c.angle);
    ASSERT_EQ(b.Width(), c.width) << c.angle;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const TPoint p = c.place(x, y);
        EXPECT_EQ(b.PixelRGB(p.X, p.Y), source.PixelRGB(x, y)) << c.angle;
      }
    const TPoint a = c.place(3, 1);
    EXPECT_EQ(b.AlphaChannelOrNull()->Scanline(a.Y)[a.X], 77) << c.angle;
  }
}

TEST(RotateBitmap, OtherAnglesResampleIntoTheTurnedExtent) {
  TPxBitmap b(20, 10, pxpf24RGB);
  b.Fill(RGBColor(200, 100, 50));
  RotateBitmap(b, 45);
  // |20 cos 45| + |10 sin 45| = 21.2 -> 22 both ways.
  EXPECT_EQ(b.Width(), 22);
  EXPECT_EQ(b.Height(), 22);
  ASSERT_TRUE(b.HasAlphaChannel());
  const TPxBitmap& alpha = *b.AlphaChannelOrNull();
  EXPECT_EQ(alpha.Scanline(11)[11], 255);
  EXPECT_EQ(b.PixelRGB(11, 11), (TRGB{50, 100, 200}));
  EXPECT_EQ(alpha.Scanline(0)[0], 0);
  EXPECT_EQ(alpha.Scanline(21)[21], 0);
  // Counter-clockwise: the long side rises to the right, so (16, 5) and
  // (5, 16) lie on the picture; a clockwise turn would leave them empty.
  EXPECT_GT(alpha.Scanline(5)[16], 128);
  EXPECT_GT(alpha.Scanline(16)[5], 128);
  EXPECT_EQ(alpha.Scanline(3)[3], 0);
  EXPECT_EQ(alpha.Scanline(18)[18], 0);
}

}  // namespace
}  // namespace quill
