/*
 * Tests of RotateBitmap and RotateBitmapInBands. Quarter turns must rearrange pixels and alpha
 * exactly; the main check compares every size, pixel format, angle and band count against a plain
 * pixel-by-pixel turn of the picture converted to 24-bit colour, so the turned picture is expected
 * in that format. Any other angle resamples into the larger turned extent, with alpha marking
 * where the picture lies, and must give identical bytes whatever the number of bands, including
 * the split RotateBitmap picks itself.
 */
#include "common/pxrotate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
  // A quarter turn of 90 moves the top-right pixel (3, 0) to (0, 0), a counter-clockwise turn;
  // -270 must equal 90, -90 equal 270, and 720 leave the picture as it was.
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
    // Black fills the alpha with 0, and a single 77 at (3, 1) must follow its pixel to the place
    // the case gives.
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
  // The centre lies on the picture, so it is opaque with the fill colour; the corners of the
  // extent are outside it and fully transparent.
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

// Every byte of the pixels, each row's padding left out, and of the alpha.
void ExpectSamePixels(const TPxBitmap& actual, const TPxBitmap& expected, const std::string& what) {
  ASSERT_EQ(actual.Width(), expected.Width()) << what;
  ASSERT_EQ(actual.Height(), expected.Height()) << what;
  ASSERT_EQ(actual.PixelFormat(), expected.PixelFormat()) << what;
  const size_t used = (static_cast<size_t>(actual.Width()) * actual.BitCount() + 7) / 8;
  for (int y = 0; y < actual.Height(); ++y)
    ASSERT_EQ(std::memcmp(actual.Scanline(y), expected.Scanline(y), used), 0) << what << ", row " << y;
  ASSERT_EQ(actual.HasAlphaChannel(), expected.HasAlphaChannel()) << what;
  if (!actual.HasAlphaChannel()) return;
  // The alpha bitmap is then checked with the same rules, its own flag included.
  EXPECT_EQ(actual.AlphaChannelOrNull()->Full(), expected.AlphaChannelOrNull()->Full()) << what;
  ExpectSamePixels(*actual.AlphaChannelOrNull(), *expected.AlphaChannelOrNull(), what + " (alpha)");
}

// A picture of the given format whose pixels all differ (as far as the
// format allows), with an alpha channel of distinct values when asked.
TPxBitmap Patterned(int width, int height, TPxPixelFormat format, bool withAlpha) {
  TPxBitmap b(width, height, format);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < b.RowLength(); ++i) b.Scanline(y)[i] = static_cast<uint8_t>(i * 31 + y * 7 + 3);
  for (int i = 0; i < 256; ++i) b.Palette()[i] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
  if (withAlpha) {
    TPxBitmap& alpha = b.AlphaChannel();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) alpha.Scanline(y)[x] = static_cast<uint8_t>(x * 5 + y * 11);
    // Alpha values x × 5 + y × 11 (mod 256) differ between neighbours, and the flag is cleared so
    // a turned alpha must keep it cleared.
    alpha.SetFull(false);
  }
  return b;
}

// The quarter turn as a plain rearrangement, pixel by pixel: the rule the
// tiled turn must keep. The picture is in 24-bit colour already.
TPxBitmap TurnedPixelByPixel(const TPxBitmap& source, int quarters) {
  const int w = source.Width(), h = source.Height();
  auto place = [&](int x, int y) {
    // Quarters 1 is the 90 case above, 2 the half turn, and the default serves 3.
    switch (quarters) {
      case 1: return TPoint{y, w - 1 - x};
      case 2: return TPoint{w - 1 - x, h - 1 - y};
      default: return TPoint{h - 1 - y, x};
    }
  };
  // A half turn keeps width and height; the other turns swap them.
  TPxBitmap target = quarters == 2 ? TPxBitmap(w, h, pxpf24RGB) : TPxBitmap(h, w, pxpf24RGB);
  if (const TPxBitmap* alpha = source.AlphaChannelOrNull()) target.AlphaChannel().SetFull(alpha->Full());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TPoint p = place(x, y);
      reinterpret_cast<TRGB*>(target.Scanline(p.Y))[p.X] = reinterpret_cast<const TRGB*>(source.Scanline(y))[x];
      if (const TPxBitmap* alpha = source.AlphaChannelOrNull())
        target.AlphaChannel().Scanline(p.Y)[p.X] = alpha->Scanline(y)[x];
    }
  return target;
}

TEST(RotateBitmap, QuarterTurnsInTilesAndBandsEqualThePixelByPixelRearrangement) {
  struct Size {
    int width, height;
  };
  // Tiny, odd, single rows and columns, and sizes either side of a tile's
  // 16 columns and 128 rows and of the 16-pixel blocks, square and not.
  const Size sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 3}, {5, 3}, {63, 65}, {64, 64}, {131, 67}, {67, 200}};
  const TPxPixelFormat formats[] = {pxpf1Bit,        pxpf8Palette, pxpf8Grey, pxpf16Grey, pxpf24RGB,
                                    pxpf32FloatGrey, pxpfCMYK,     pxpf48RGB, pxpfCIELab, pxpf32RGB};
  for (const Size size : sizes)
    for (const TPxPixelFormat format : formats)
      for (const bool withAlpha : {false, true}) {
        const TPxBitmap source = Patterned(size.width, size.height, format, withAlpha);
        TPxBitmap colour = source;
        // The reference is built from the 24-bit conversion, so the turned picture must come out
        // in 24-bit colour whatever its format was.
        colour.ConvertTo(pxpf24RGB);
        for (const int angle : {90, 180, 270, -90, 450})
          for (const int bands : {1, 2, 3, 7}) {
            // Angles are folded into 0 to 359 before dividing: -90 gives 270 and 3 quarters, 450
            // gives 90 and 1 quarter.
            const int quarters = ((angle % 360) + 360) % 360 / 90;
            TPxBitmap turned = source;
            RotateBitmapInBands(turned, angle, bands);
            ExpectSamePixels(turned, TurnedPixelByPixel(colour, quarters),
                             std::to_string(size.width) + " x " + std::to_string(size.height) + ", format " +
                                 std::to_string(format) + (withAlpha ? " with alpha" : "") + ", angle " +
                                 std::to_string(angle) + ", bands " + std::to_string(bands));
          }
      }
}

TEST(RotateBitmap, AQuarterTurnOfALargePictureOnEveryCoreEqualsTheRearrangement) {
  // Large enough that RotateBitmap itself splits the work.
  const TPxBitmap source = Patterned(1031, 777, pxpf24RGB, true);
  for (const int angle : {90, 180, 270}) {
    TPxBitmap turned = source;
    RotateBitmap(turned, angle);
    ExpectSamePixels(turned, TurnedPixelByPixel(source, angle / 90), "angle " + std::to_string(angle));
  }
}

TEST(RotateBitmap, OtherAnglesGiveTheSamePixelsInAnyNumberOfBands) {
  const TPxBitmap source = Patterned(97, 61, pxpf24RGB, true);
  // An opaque grey picture without alpha covers the other path, next to colour with alpha.
  const TPxBitmap opaque = Patterned(40, 90, pxpf8Grey, false);
  for (const TPxBitmap* picture : {&source, &opaque})
    for (const double angle : {30.0, 45.0, 123.4, -17.0, 359.5}) {
      TPxBitmap sequential = *picture;
      RotateBitmapInBands(sequential, angle, 1);
      for (const int bands : {2, 3, 8}) {
        TPxBitmap split = *picture;
        RotateBitmapInBands(split, angle, bands);
        ExpectSamePixels(split, sequential, "angle " + std::to_string(angle) + ", bands " + std::to_string(bands));
      }
      TPxBitmap own = *picture;
      // RotateBitmap, with its own choice of bands, must also equal the one-band result.
      RotateBitmap(own, angle);
      ExpectSamePixels(own, sequential, "angle " + std::to_string(angle));
    }
}

}  // namespace
}  // namespace quill
