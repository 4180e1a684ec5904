/*
 * Checks TPxBitmap::ConvertTo by converting between pixel formats and comparing the colours
 * PixelRGB reads back. Grey pictures must round-trip exactly between bilevel, 8-bit grey, 24-bit
 * and 32-bit, and colour must survive 32- and 48-bit. Every other format must return to 24-bit
 * within its own tolerance. Palette images must read through their palette, and conversion must
 * keep the alpha channel.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/pxbitmap.h"

namespace quill {
namespace {

// A 7 × 3 picture of grey levels, so it survives every format of the test
// exactly; bilevel pixels are 0 or 255.
TPxBitmap GreyPicture(bool bilevel) {
  TPxBitmap bitmap(7, 3, pxpf24RGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) {
      // Grey levels reach at most 6·37 + 2·11 = 244, so they fit a byte. The bilevel picture is a
      // checkerboard of 0 and 255.
      const auto v = static_cast<uint8_t>(bilevel ? ((x + y) % 2) * 255 : x * 37 + y * 11);
      uint8_t* p = bitmap.Scanline(y) + x * 3;
      p[0] = p[1] = p[2] = v;
    }
  return bitmap;
}

bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  // Pixels are compared through PixelRGB, so row padding and storage layout play no part.
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.PixelRGB(x, y) == b.PixelRGB(x, y))) return false;
  return true;
}

TEST(PxBitmapConvert, RoundTripsBetweenBilevelGreyColourAnd32Bit) {
  const TPxPixelFormat formats[] = {pxpf1Bit, pxpf8Grey, pxpf24RGB, pxpf32RGB};
  for (bool bilevel : {true, false}) {
    const TPxBitmap original = GreyPicture(bilevel);
    for (TPxPixelFormat from : formats) {
      // The 1-bit format is used only for the bilevel picture, which it can hold exactly.
      if (from == pxpf1Bit && !bilevel) continue;
      for (TPxPixelFormat to : formats) {
        if (to == pxpf1Bit && !bilevel) continue;
        TPxBitmap bitmap(original);
        // This runs from → to → from for every pair, including a format converted to itself.
        bitmap.ConvertTo(from);
        ASSERT_EQ(bitmap.PixelFormat(), from);
        bitmap.ConvertTo(to);
        ASSERT_EQ(bitmap.PixelFormat(), to);
        bitmap.ConvertTo(from);
        EXPECT_TRUE(SamePixels(bitmap, original)) << int(from) << " -> " << int(to) << " -> " << int(from);
      }
    }
  }
}

TEST(PxBitmapConvert, ColourSurvivesTheWideFormats) {
  TPxBitmap colour(5, 2, pxpf24RGB);
  colour.Fill(RGBColor(200, 100, 50));
  for (TPxPixelFormat f : {pxpf32RGB, pxpf48RGB}) {
    TPxBitmap bitmap(colour);
    bitmap.ConvertTo(f);
    bitmap.ConvertTo(pxpf24RGB);
    EXPECT_TRUE(SamePixels(bitmap, colour)) << int(f);
  }
}

TEST(PxBitmapConvert, EveryFormatBecomes24BitColour) {
  // Black, white and a mid colour through each format: the result stays
  // within the format's own precision of the original.
  struct Case {
    TPxPixelFormat format;
    int tolerance;
    // `keepsHue` false marks the grey formats, whose result is compared with a grey of the
    // colour's luminance.
    bool keepsHue;
  };
  const Case cases[] = {
      {pxpf8Palette, 40, true}, {pxpf16Grey, 1, false}, {pxpf32FloatGrey, 1, false},
      {pxpfCMYK, 2, true},      {pxpf48RGB, 0, true},   {pxpfCIELab, 3, true},
  };
  const TColor colours[] = {clBlack, clWhite, RGBColor(180, 90, 40)};
  for (const Case& c : cases) {
    for (TColor colour : colours) {
      TPxBitmap bitmap(3, 3, pxpf24RGB);
      bitmap.Fill(colour);
      bitmap.ConvertTo(c.format);
      ASSERT_EQ(bitmap.PixelFormat(), c.format);
      bitmap.ConvertTo(pxpf24RGB);
      const TRGB got = bitmap.PixelRGB(2, 2);
      TRGB want = ToRGB(colour);
      if (!c.keepsHue) {
        // The weights 77, 150 and 29 sum to 256. For (180, 90, 40): 13860 + 13500 + 1160 + 128 =
        // 28648, and 28648 >> 8 = 111.
        const auto grey = static_cast<uint8_t>((77 * want.r + 150 * want.g + 29 * want.b + 128) >> 8);
        want = TRGB{grey, grey, grey};
      }
      EXPECT_LE(std::abs(got.r - want.r), c.tolerance) << "format " << int(c.format) << " colour " << colour;
      EXPECT_LE(std::abs(got.g - want.g), c.tolerance) << "format " << int(c.format) << " colour " << colour;
      EXPECT_LE(std::abs(got.b - want.b), c.tolerance) << "format " << int(c.format) << " colour " << colour;
    }
  }
}

TEST(PxBitmapConvert, PaletteImagesReadThroughTheirPalette) {
  TPxBitmap bitmap(2, 1, pxpf8Palette);
  bitmap.Palette()[3] = TRGB{10, 20, 30};
  // Pixel 1 holds index 3, so after conversion it must show palette entry 3.
  bitmap.Scanline(0)[1] = 3;
  bitmap.ConvertTo(pxpf24RGB);
  EXPECT_EQ(bitmap.PixelRGB(1, 0), (TRGB{10, 20, 30}));
}

TEST(PxBitmapConvert, KeepsTheAlphaChannel) {
  TPxBitmap bitmap(4, 4, pxpf24RGB);
  // The alpha value at (3,3) must come through the conversion to grey unchanged.
  bitmap.AlphaChannel().Scanline(3)[3] = 42;
  bitmap.ConvertTo(pxpf8Grey);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_EQ(bitmap.AlphaChannel().Scanline(3)[3], 42);
}

}  // namespace
}  // namespace quill
