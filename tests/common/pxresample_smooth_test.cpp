// The smooth resampler (rfSmooth): a low-pass filter that grows with the
// reduction, whole pictures and parts of them, transparency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/pxresample.h"

namespace quill {
namespace {

// Columns of one-pixel stripes, black and white in turn.
TPxBitmap Stripes(int width, int height) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::memset(bitmap.Scanline(y) + x * 3, x % 2 != 0 ? 255 : 0, 3);
  return bitmap;
}

// A picture with unrelated values in every byte.
TPxBitmap Noise(int width, int height, uint32_t seed) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i) {
      seed = seed * 1103515245u + 12345u;
      bitmap.Scanline(y)[i] = static_cast<uint8_t>(seed >> 16);
    }
  return bitmap;
}

TPxBitmap Smoothed(const TPxBitmap& source, int width, int height) {
  TPxBitmap target(width, height, pxpf24RGB);
  SmoothResample(source, target);
  return target;
}

// The smallest and largest channel value inside `rect`.
std::pair<int, int> Range(const TPxBitmap& bitmap, const TRect& rect) {
  int low = 255, high = 0;
  for (int y = rect.Top; y < rect.Bottom; ++y)
    for (int x = rect.Left * 3; x < rect.Right * 3; ++x) {
      low = std::min<int>(low, bitmap.Scanline(y)[x]);
      high = std::max<int>(high, bitmap.Scanline(y)[x]);
    }
  return {low, high};
}

TEST(SmoothResampleTest, FineStripesReduceToFlatGreyAtEveryFactor) {
  // Nearest-pixel reduction turns these into solid black or white, or into
  // wide bands; the filter averages them to the mid grey, away from the
  // edges, where the picture ends.
  struct Case {
    int width;
    int target;
  };
  for (const Case c : {Case{400, 200}, Case{400, 133}, Case{800, 100}, Case{1200, 157}, Case{2400, 200}}) {
    const TPxBitmap reduced = Smoothed(Stripes(c.width, 4), c.target, 2);
    const auto [low, high] = Range(reduced, TRect{3, 0, c.target - 3, 2});
    EXPECT_GE(low, 125) << c.width << " to " << c.target;
    EXPECT_LE(high, 130) << c.width << " to " << c.target;
  }
}

TEST(SmoothResampleTest, KeepsAFlatColourAtEverySize) {
  TPxBitmap flat(37, 23, pxpf24RGB);
  flat.Fill(RGBColor(200, 17, 96));
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{5, 3}, {36, 22}, {1, 1}, {74, 9}, {300, 200}}) {
    const TPxBitmap scaled = Smoothed(flat, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(scaled.PixelRGB(x, y), (TRGB{96, 17, 200})) << w << "x" << h;
  }
}

TEST(SmoothResampleTest, APartHoldsThePixelsOfTheWholeThere) {
  const TPxBitmap source = Noise(301, 207, 7);
  const TPxBitmap whole = Smoothed(source, 71, 50);
  for (const TRect part : {TRect{0, 0, 71, 50}, TRect{10, 5, 30, 6}, TRect{70, 49, 71, 50}, TRect{-5, -5, 8, 9}}) {
    TPxBitmap piece;
    SmoothResamplePart(source, 71, 50, part, piece);
    const TRect inside = Intersect(part, TRect{0, 0, 71, 50});
    ASSERT_EQ(piece.Width(), inside.Width());
    ASSERT_EQ(piece.Height(), inside.Height());
    for (int y = 0; y < inside.Height(); ++y)
      ASSERT_EQ(std::memcmp(piece.Scanline(y), whole.Scanline(inside.Top + y) + inside.Left * 3,
                            static_cast<size_t>(inside.Width()) * 3),
                0)
          << "row " << y << " of part at " << part.Left << "," << part.Top;
  }
}

TEST(SmoothResampleTest, SharpEdgesKeepTheirPlace) {
  // A black left half and a white right half of 64 pixels reduced 4 times:
  // the filter is centred on the pixels, so the edge stays between target
  // columns 7 and 8, and the columns around it mirror each other.
  TPxBitmap halves(64, 1, pxpf24RGB);
  for (int x = 32; x < 64; ++x) std::memset(halves.Scanline(0) + x * 3, 255, 3);
  const TPxBitmap reduced = Smoothed(halves, 16, 1);
  for (int x = 0; x < 8; ++x)
    EXPECT_NEAR(reduced.PixelRGB(x, 0).r + reduced.PixelRGB(15 - x, 0).r, 255, 1) << x;
  EXPECT_LT(reduced.PixelRGB(7, 0).r, 128);
  EXPECT_GT(reduced.PixelRGB(8, 0).r, 128);
}

TEST(SmoothResampleTest, TransparentPixelsLendNoColour) {
  // Opaque red on the left, fully transparent (but stored green) on the
  // right: the pixels that take both are red, and only their alpha falls.
  TPxBitmap picture(40, 4, pxpf24RGB);
  TPxBitmap& alpha = picture.AlphaChannel();
  alpha.SetFull(false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 40; ++x) {
      reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = x < 20 ? TRGB{0, 0, 255} : TRGB{0, 255, 0};
      alpha.Scanline(y)[x] = x < 20 ? 255 : 0;
    }
  const TPxBitmap reduced = Smoothed(picture, 10, 1);
  ASSERT_NE(reduced.AlphaChannelOrNull(), nullptr);
  EXPECT_FALSE(reduced.AlphaChannelOrNull()->Full());
  for (int x = 0; x < 10; ++x) {
    const int a = reduced.AlphaChannelOrNull()->Scanline(0)[x];
    if (a == 0) continue;
    EXPECT_EQ(reduced.PixelRGB(x, 0).g, 0) << x;
    EXPECT_GE(reduced.PixelRGB(x, 0).r, 250) << x;
  }
  EXPECT_EQ(reduced.AlphaChannelOrNull()->Scanline(0)[0], 255);
  EXPECT_EQ(reduced.AlphaChannelOrNull()->Scanline(0)[9], 0);
  EXPECT_GT(reduced.AlphaChannelOrNull()->Scanline(0)[5], 0);
  EXPECT_LT(reduced.AlphaChannelOrNull()->Scanline(0)[5], 255);
}

TEST(SmoothResampleTest, EveryPixelFormatComesOutAsColour) {
  // Grey, bilevel and palette pictures of one-pixel stripes become the same
  // mid grey as the colour ones.
  for (const TPxPixelFormat format : {pxpf8Grey, pxpf1Bit, pxpf8Palette, pxpf48RGB}) {
    TPxBitmap stripes = Stripes(64, 2);
    stripes.ConvertTo(format);
    const TPxBitmap reduced = Smoothed(stripes, 8, 1);
    EXPECT_EQ(reduced.PixelFormat(), pxpf24RGB) << int(format);
    const auto [low, high] = Range(reduced, TRect{2, 0, 6, 1});
    EXPECT_GE(low, 120) << int(format);
    EXPECT_LE(high, 135) << int(format);
  }
}

TEST(SmoothResampleTest, ExtremeSizesNeitherFailNorLeaveBlack) {
  // Reduced to one pixel: the mean; a thin picture to a tall one; nothing to
  // resample leaves the target as it is.
  TPxBitmap wide(20000, 1, pxpf24RGB);
  wide.Fill(RGBColor(90, 90, 90));
  EXPECT_EQ(Smoothed(wide, 1, 1).PixelRGB(0, 0), (TRGB{90, 90, 90}));
  EXPECT_EQ(Smoothed(wide, 3, 50).PixelRGB(1, 49), (TRGB{90, 90, 90}));

  TPxBitmap untouched(3, 3, pxpf24RGB);
  untouched.Fill(clRed);
  SmoothResample(TPxBitmap(), untouched);
  EXPECT_EQ(untouched.PixelRGB(1, 1), ToRGB(clRed));

  TPxBitmap piece;
  SmoothResamplePart(wide, 10, 10, TRect{20, 20, 30, 30}, piece);
  EXPECT_TRUE(piece.IsEmpty());
}

TEST(SmoothResampleTest, ResampleTakesTheFilterByName) {
  const TPxBitmap source = Noise(90, 60, 3);
  TPxBitmap direct(31, 17, pxpf24RGB), named(31, 17, pxpf24RGB);
  SmoothResample(source, direct);
  Resample(source, named, rfSmooth);
  for (int y = 0; y < 17; ++y) ASSERT_EQ(std::memcmp(direct.Scanline(y), named.Scanline(y), 31 * 3), 0) << y;
}

}  // namespace
}  // namespace quill
