/*
 * Tests of Resample and the internal pieces it is built on: tap lists, banded kernel resampling,
 * the band count chosen for a source, and the clamping channel divider. Helpers build one-row grey
 * pictures or seeded noise, resample into a fresh target whose size sets the scale, and read rows
 * back as grey levels or compare raw bytes. The target is always created in 24-bit colour, yet the
 * expectations show that its format can end up following the source (a copy, rfNone, the bilevel
 * projections) or the filter's own rule. Alpha, palette, progress reports and threading are
 * checked alongside the pixel arithmetic.
 */
#include "common/pxresample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample_internal.h"

namespace quill {
namespace {

// A one-row picture whose pixels are grey levels, in 24-bit colour or 8-bit grey.
TPxBitmap GreyRow(const std::vector<int>& values, TPxPixelFormat format = pxpf24RGB) {
  TPxBitmap bitmap(static_cast<int>(values.size()), 1, format);
  // Any format other than 24-bit colour is written one byte per pixel, so the helper only suits
  // 8-bit formats such as pxpf8Grey.
  const int channels = format == pxpf24RGB ? 3 : 1;
  for (size_t x = 0; x < values.size(); ++x)
    std::memset(bitmap.Scanline(0) + x * channels, values[x], channels);
  return bitmap;
}

// The grey levels of one row; every channel of a colour pixel must agree.
std::vector<int> RowValues(const TPxBitmap& bitmap, int row = 0) {
  std::vector<int> values;
  for (int x = 0; x < bitmap.Width(); ++x) {
    const TRGB p = bitmap.PixelRGB(x, row);
    // A mismatch is reported but does not stop the loop; the red channel is still taken as the
    // grey level.
    EXPECT_TRUE(p.r == p.g && p.g == p.b) << "pixel " << x;
    values.push_back(p.r);
  }
  return values;
}

// A picture with unrelated values in every byte.
TPxBitmap Noise(int width, int height, TPxPixelFormat format, uint32_t seed) {
  TPxBitmap bitmap(width, height, format);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i) {
      // A linear congruential step with fixed constants: the same seed always gives the same
      // picture, so failures repeat; the cast keeps bits 16 to 23 of the state.
      seed = seed * 1103515245u + 12345u;
      bitmap.Scanline(y)[i] = static_cast<uint8_t>(seed >> 16);
    }
  return bitmap;
}

TPxBitmap Resampled(const TPxBitmap& source, int width, int height, TResampleFilter filter) {
  // The 24-bit format only sets the starting target; several tests below expect Resample to leave
  // another format on it.
  TPxBitmap target(width, height, pxpf24RGB);
  Resample(source, target, filter);
  return target;
}

bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  // Only the bytes that hold pixels are compared, not the row padding; for example 5 pixels at 1
  // bit give (5 + 7) / 8 = 1 byte.
  const size_t used = (static_cast<size_t>(a.Width()) * a.BitCount() + 7) / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Scanline(y), b.Scanline(y), used) != 0) return false;
  return true;
}

TEST(Resample, FastLinearAveragesBoxesWhenReducingAndInterpolatesWhenEnlarging) {
  struct Case {
    std::string what;
    std::vector<int> source;
    int width;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // c = 0.5: boxes 0..2 and 2..2 share column 2.
      {"reduce 4 to 2", {0, 100, 200, 40}, 2, {100, 200}},
      // f = 0, 0.5, 1, 1.5: the last column interpolates towards itself.
      {"enlarge 2 to 4", {0, 100}, 4, {0, 50, 100, 100}},
      // q = Trunc(2/3 × 131072) = 87381: 255 × 87381 div 131072 = 169.9994, truncated.
      {"enlarge 2 to 3", {0, 255}, 3, {0, 169, 255}},
      // Falling: 255 + (-255 × 87381 div 131072), truncating toward zero.
      {"enlarge falling", {255, 0}, 3, {255, 86, 0}},
      // Reducing to one column takes the first column alone.
      {"reduce 3 to 1", {30, 60, 90}, 1, {30}},
  };
  // Each case runs in both 24-bit colour and 8-bit grey, and the fast linear path must keep the
  // target's format in both.
  for (const Case& c : cases)
    for (TPxPixelFormat format : {pxpf24RGB, pxpf8Grey}) {
      TPxBitmap target(c.width, 1, format);
      Resample(GreyRow(c.source, format), target, rfFastLinear);
      EXPECT_EQ(target.PixelFormat(), format);
      EXPECT_EQ(RowValues(target), c.expected) << c.what << ", format " << int(format);
    }
}

TEST(Resample, FastLinearKeepingTheWidthStillAveragesNeighbourColumns) {
  TPxBitmap source(3, 2, pxpf8Grey);
  const uint8_t rows[2][3] = {{10, 20, 60}, {30, 40, 100}};
  for (int y = 0; y < 2; ++y) std::memcpy(source.Scanline(y), rows[y], 3);
  // Three columns stay three, but two rows become one, so only the vertical direction is reduced.
  TPxBitmap target(3, 1, pxpf8Grey);
  Resample(source, target, rfFastLinear);
  // Columns 0..1, 1..2 and 2..2 of row 0 only: the vertical box of the one
  // target row ends at Trunc(min(1, 0) / 0.5) = 0.
  EXPECT_EQ(RowValues(target), (std::vector<int>{15, 40, 60}));
}

TEST(Resample, TargetOfTheSourceSizeBecomesACopy) {
  TPxBitmap source = Noise(7, 5, pxpf8Palette, 1);
  source.Palette()[3] = TRGB{1, 2, 3};
  // The alpha is made not fully opaque so that the copy has to carry both the alpha bytes and the
  // flag.
  source.AlphaChannel().Scanline(2)[3] = 9;
  source.AlphaChannel().SetFull(false);
  for (TResampleFilter filter : {rfFastLinear, rfTriangle, rfNone}) {
    TPxBitmap target(7, 5, pxpf24RGB);
    Resample(source, target, filter);
    EXPECT_TRUE(SamePixels(target, source)) << int(filter);
    EXPECT_EQ(target.Palette(), source.Palette());
    ASSERT_TRUE(target.HasAlphaChannel());
    EXPECT_TRUE(SamePixels(target.AlphaChannel(), source.AlphaChannel()));
    EXPECT_FALSE(target.AlphaChannel().Full());
  }
}

TEST(Resample, TriangleMirrorsTapsAtTheEdgesAndWeighsIn256ths) {
  // Reducing 5 to 3: scale (3 - 1) / (5 - 1) = 0.5, so the kernel is twice as
  // wide with weights 64, 128, 64; tap -1 mirrors to 1, tap 5 to 4.
  const auto taps = resample::KernelContributors(5, 3, rfTriangle);
  using T = resample::TKernelTap;
  EXPECT_EQ(taps[0], (std::vector<T>{{1, 64}, {0, 128}, {1, 64}}));
  EXPECT_EQ(taps[1], (std::vector<T>{{1, 64}, {2, 128}, {3, 64}}));
  EXPECT_EQ(taps[2], (std::vector<T>{{3, 64}, {4, 128}, {4, 64}}));

  // Target 0: (64 × 100 + 128 × 0 + 64 × 100) div 256 = 50; target 1: (64 × 100 + 128 × 200 + 64 ×
  // 40) div 256 = 135; target 2: (64 × 40 + 128 × 80 + 64 × 80) div 256 = 70.
  EXPECT_EQ(RowValues(Resampled(GreyRow({0, 100, 200, 40, 80}), 3, 1, rfTriangle)),
            (std::vector<int>{50, 135, 70}));
  // Enlarging 3 to 5, scale 2: halfway pixels take half of each neighbour.
  EXPECT_EQ(RowValues(Resampled(GreyRow({0, 100, 200}), 5, 1, rfTriangle)),
            (std::vector<int>{0, 50, 100, 150, 200}));
}

TEST(Resample, BellSpreadsOverThreePixels) {
  // Enlarging with scale 1 (3 to 3 wide) centres on each pixel: 0.75 and
  // 0.125 on either side, that is 192 and 32 + 32.
  const auto taps = resample::KernelContributors(3, 3, rfBell);
  using T = resample::TKernelTap;
  EXPECT_EQ(taps[0], (std::vector<T>{{1, 32}, {0, 192}, {1, 32}}));
  // Past the right edge tap 3 becomes 2, while on the left tap -1 becomes 1, as in the triangle
  // case.
  EXPECT_EQ(taps[2], (std::vector<T>{{1, 32}, {2, 192}, {2, 32}}));
  TPxBitmap source = GreyRow({0, 128, 255});
  TPxBitmap target(3, 2, pxpf24RGB);  // same width, twice the height
  // The one source row feeds both target rows, so row 0 carries the horizontal result alone; the
  // middle pixel is (32 × 0 + 192 × 128 + 32 × 255) div 256 = 127.
  Resample(source, target, rfBell);
  // (32 × 128 + 192 × 0 + 32 × 128) div 256 = 32; (32 × 128 + 192 × 255 + 32 × 255) div 256 = 239.
  EXPECT_EQ(RowValues(target, 0), (std::vector<int>{32, 127, 239}));
}

TEST(Resample, TriangleEnlargingKeepsTheCornerPixels) {
  const TPxBitmap source = Noise(5, 4, pxpf24RGB, 7);
  // Noise makes every byte different, so any weight given to a neighbour would change a corner;
  // sizes include odd ones and a strong vertical enlargement.
  for (const auto& [w, h] : {std::pair{13, 9}, std::pair{11, 7}, std::pair{6, 40}}) {
    const TPxBitmap target = Resampled(source, w, h, rfTriangle);
    EXPECT_EQ(target.PixelRGB(0, 0), source.PixelRGB(0, 0));
    EXPECT_EQ(target.PixelRGB(w - 1, 0), source.PixelRGB(4, 0));
    EXPECT_EQ(target.PixelRGB(0, h - 1), source.PixelRGB(0, 3));
    EXPECT_EQ(target.PixelRGB(w - 1, h - 1), source.PixelRGB(4, 3)) << w << " x " << h;
  }
}

TEST(Resample, BilevelReducedBothWaysGivesGreyMeansOfOverlappingBoxes) {
  TPxBitmap source(4, 4, pxpf1Bit);  // all black
  // The high bit is the leftmost pixel, and a set bit reads back as 255, so one pixel of the
  // sixteen is white.
  source.Scanline(0)[0] = 0x80;      // but the top-left pixel
  const TPxBitmap target = Resampled(source, 2, 2, rfFastLinear);
  ASSERT_EQ(target.PixelFormat(), pxpf24RGB);
  // The top-left box covers columns 0..1 and rows 0..1: 255 × 1 div 4.
  EXPECT_EQ(RowValues(target, 0), (std::vector<int>{63, 0}));
  EXPECT_EQ(RowValues(target, 1), (std::vector<int>{0, 0}));
}

TEST(Resample, BilevelEnlargedInterpolatesWithAFlooringShift) {
  TPxBitmap source(2, 1, pxpf1Bit);
  // Row and column of the bilevel source become grey levels 255 and 0 before interpolating.
  source.Scanline(0)[0] = 0x80;  // white, black
  // Halfway: 255 + ((0 - 255) × 65536 >> 17) = 255 - 128.
  EXPECT_EQ(RowValues(Resampled(source, 4, 1, rfFastLinear)), (std::vector<int>{255, 127, 0, 0}));
  // Enlarging one way and reducing the other still interpolates.
  TPxBitmap tall(2, 2, pxpf1Bit);
  tall.Scanline(0)[0] = 0x40;  // black, white
  tall.Scanline(1)[0] = 0xC0;  // white, white
  // The expected row is row 0 alone interpolated, 0 + (255 × 65536 >> 17) = 127 halfway; target
  // pixel 0 stays 0, so the white row 1 adds nothing to it.
  const TPxBitmap target = Resampled(tall, 4, 1, rfBilinear);
  EXPECT_EQ(RowValues(target), (std::vector<int>{0, 127, 255, 255}));
}

TEST(Resample, ProjectionsKeepTheDarkestOrLightestPixelOfEachBox) {
  TPxBitmap lines(4, 4, pxpf1Bit);
  lines.Fill(clWhite);
  // 0xB0 is white, black, white, white; every other row stays white from the fill.
  lines.Scanline(1)[0] = 0xB0;  // a black pixel in column 1 of row 1
  TPxBitmap target(2, 2, pxpf24RGB);
  // A bilevel source projected gives a bilevel target; the top-left box covers columns 0 and 1 of
  // rows 0 and 1, and rfProjectBW keeps its black pixel.
  Resample(lines, target, rfProjectBW);
  ASSERT_EQ(target.PixelFormat(), pxpf1Bit);
  EXPECT_EQ(target.PixelRGB(0, 0).r, 0) << "the black pixel survives";
  EXPECT_EQ(target.PixelRGB(1, 0).r, 255);
  // rfProjectWB keeps the lightest pixel of the same box instead, which is white.
  Resample(lines, target, rfProjectWB);
  EXPECT_EQ(target.PixelRGB(0, 0).r, 255);

  TPxBitmap colour = GreyRow({10, 200, 90, 40});
  // The boxes are {10, 200} and {90, 40}: minima 10 and 40 here, maxima 200 and 90 below.
  EXPECT_EQ(RowValues(Resampled(colour, 2, 1, rfProjectBW)), (std::vector<int>{10, 40}));
  EXPECT_EQ(RowValues(Resampled(colour, 2, 1, rfProjectWB)), (std::vector<int>{200, 90}));
}

TEST(Resample, NoneTakesTheNearestPixelAndKeepsTheFormat) {
  struct Case {
    TPxPixelFormat format;
    int width, height;
  };
  for (const Case& c : {Case{pxpf8Palette, 4, 3}, Case{pxpf1Bit, 19, 3}, Case{pxpf32RGB, 7, 2},
                        Case{pxpf48RGB, 3, 5}, Case{pxpf24RGB, 10, 10}}) {
    TPxBitmap source = Noise(c.width, c.height, c.format, 3);
    // The palette is set even for formats that do not use it, and rfNone must still hand it over
    // unchanged.
    source.Palette()[0] = TRGB{9, 8, 7};
    // Width shrinks to two thirds plus one and height triples, so each case reduces one way and
    // enlarges the other; for example 4 × 3 becomes 3 × 9.
    TPxBitmap target(c.width * 2 / 3 + 1, c.height * 3, pxpf24RGB);
    Resample(source, target, rfNone);
    ASSERT_EQ(target.PixelFormat(), c.format);
    EXPECT_EQ(target.Palette(), source.Palette());
    // The expected source pixel is the target coordinate scaled by the source-to-target size
    // ratio, passed through TruncMul; with 4 to 3 columns, target column 2 gives 2.67, so source
    // column 2.
    const double rx = double(c.width) / target.Width(), ry = double(c.height) / target.Height();
    for (int y = 0; y < target.Height(); ++y)
      for (int x = 0; x < target.Width(); ++x)
        ASSERT_EQ(target.PixelRGB(x, y), source.PixelRGB(int(TruncMul(rx, x)), int(TruncMul(ry, y))))
            << "format " << int(c.format) << " at " << x << ", " << y;
  }
}

TEST(Resample, OtherFormatsAreResampledThrough24BitColour) {
  const TPxBitmap colour = Noise(9, 6, pxpf24RGB, 5);
  TPxBitmap wide = colour;
  wide.ConvertTo(pxpf32RGB);
  for (TResampleFilter filter : {rfFastLinear, rfTriangle}) {
    const TPxBitmap expected = Resampled(colour, 5, 4, filter);
    // The 32-bit copy of the noise must give the same bytes, in 24-bit format, as resampling the
    // 24-bit picture directly.
    const TPxBitmap target = Resampled(wide, 5, 4, filter);
    EXPECT_EQ(target.PixelFormat(), pxpf24RGB);
    EXPECT_TRUE(SamePixels(target, expected)) << int(filter);
  }
}

TEST(Resample, AlphaIsResampledAlongAndKeepsItsOpaqueFlag) {
  TPxBitmap source = Noise(8, 6, pxpf24RGB, 11);
  TPxBitmap& alpha = source.AlphaChannel();
  // The alpha is replaced by its own noise; the expected target alpha is that grey picture
  // resampled alone with the same filter.
  alpha = Noise(8, 6, pxpf8Grey, 12);
  alpha.SetFull(false);
  for (TResampleFilter filter : {rfNone, rfFastLinear, rfTriangle}) {
    TPxBitmap expectedAlpha(3, 10, pxpf8Grey);
    Resample(alpha, expectedAlpha, filter);
    TPxBitmap target(3, 10, pxpf24RGB);
    Resample(source, target, filter);
    ASSERT_TRUE(target.HasAlphaChannel());
    EXPECT_TRUE(SamePixels(target.AlphaChannel(), expectedAlpha)) << int(filter);
    EXPECT_FALSE(target.AlphaChannel().Full());
  }

  TPxBitmap opaque = Noise(8, 6, pxpf24RGB, 13);
  // Asking for the alpha creates one that the comment takes as fully opaque; the flag must survive
  // onto a target of another size.
  opaque.AlphaChannel();  // fully opaque
  TPxBitmap target = Noise(3, 3, pxpf24RGB, 14);
  Resample(opaque, target, rfFastLinear);
  EXPECT_TRUE(target.AlphaChannel().Full());

  // A source without alpha leaves none on the target.
  target.AlphaChannel();
  Resample(Noise(8, 6, pxpf24RGB, 15), target, rfFastLinear);
  EXPECT_FALSE(target.HasAlphaChannel());
}

TEST(Resample, ThreadedBandsGiveTheSameResultAsOne) {
  for (TPxPixelFormat format : {pxpf24RGB, pxpf8Grey})
    for (TResampleFilter filter : {rfTriangle, rfBell, rfLanczos3}) {
      const TPxBitmap source = Noise(97, 61, format, 21);
      TPxBitmap single(40, 150, format);
      // A meter with an empty callback, so progress is counted but reported nowhere.
      resample::TProgressMeter quiet({});
      resample::KernelResample(source, single, filter, 1, quiet);
      // The results of 2, 3, 7 and even 200 bands, more than the 150 target rows, must match the
      // single band byte for byte.
      for (int bands : {2, 3, 7, 200}) {
        TPxBitmap banded(40, 150, format);
        resample::KernelResample(source, banded, filter, bands, quiet);
        EXPECT_TRUE(SamePixels(banded, single)) << bands << " bands, filter " << int(filter);
      }
    }
}

TEST(Resample, ASourceInATemporaryFileIsResampledInOneBand) {
  TPxBitmap inFile;
  // A zero memory budget puts the pixels into a temporary file, for which the band count is
  // expected to be one; the result must still match the same pixels held in memory.
  inFile.SetMemoryBudget(0);
  inFile.Allocate(50, 40, pxpf24RGB);
  ASSERT_EQ(inFile.Storage(), pxstTemporaryFile);
  EXPECT_EQ(resample::KernelBandCount(inFile), 1);
  const TPxBitmap inMemory = Noise(50, 40, pxpf24RGB, 4);
  for (int y = 0; y < 40; ++y) std::memcpy(inFile.Scanline(y), inMemory.Scanline(y), inMemory.RowLength());
  EXPECT_TRUE(SamePixels(Resampled(inFile, 23, 71, rfTriangle), Resampled(inMemory, 23, 71, rfTriangle)));
}

TEST(Resample, OnePixelFillsTheTargetAndAnEmptySourceLeavesItAlone) {
  const TPxBitmap dot = GreyRow({77});
  for (TResampleFilter filter : {rfFastLinear, rfTriangle, rfBell, rfNone}) {
    const TPxBitmap target = Resampled(dot, 4, 3, filter);
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(RowValues(target, y), (std::vector<int>{77, 77, 77, 77})) << int(filter);
  }
  TPxBitmap target = GreyRow({5, 6});
  // An empty source leaves the target's size and pixels untouched.
  Resample(TPxBitmap(), target, rfFastLinear);
  EXPECT_EQ(RowValues(target), (std::vector<int>{5, 6}));
}

TEST(Resample, KernelReducingAThousandfoldTakesTheNearestPixelRatherThanBlack) {
  // Every weight Round(f × 256 × 1/1999) is 0 here.
  std::vector<int> values(2000, 200);
  EXPECT_EQ(RowValues(Resampled(GreyRow(values), 2, 1, rfTriangle)), (std::vector<int>{200, 200}));
}

TEST(Resample, ReportsGrowingPercentOnTheCallingThreadEndingAt100) {
  TPxBitmap source = Noise(300, 200, pxpf24RGB, 1);
  // A non-opaque alpha means the alpha is resampled too during the reported run.
  source.AlphaChannel().SetFull(false);
  for (TResampleFilter filter : {rfFastLinear, rfTriangle, rfNone}) {
    std::vector<int> reports;
    const std::thread::id caller = std::this_thread::get_id();
    TPxBitmap target(120, 90, pxpf24RGB);
    Resample(source, target, filter, [&](int percent) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      reports.push_back(percent);
    });
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    // Sorted with no equal neighbours means the percentages strictly rise.
    EXPECT_EQ(std::adjacent_find(reports.begin(), reports.end()), reports.end()) << "each percent once";
    EXPECT_GT(reports.size(), 10u);
    EXPECT_EQ(reports.back(), 100);
  }
}

TEST(Resample, ChannelDividerIsExactAroundEveryMultiple) {
  for (int32_t d = 1; d <= 2048; ++d) {
    const resample::TChannelDivider divider(d);
    // q steps by one near 0 and near 255 and by 17 between (0, 1, 2, 3, 4, 21, … 242, 251, … 260),
    // so both clamps and the middle are probed.
    for (int32_t q = 0; q <= 260; q += (q < 4 || q > 250) ? 1 : 17)
      for (int32_t n : {q * d - 1, q * d, q * d + 1, q * d + d - 1}) {
        const int expected = std::clamp(n / d, 0, 255);
        ASSERT_EQ(divider.DividePositive(n), expected) << n << " / " << d;
      }
  }
  // With a negative divisor, -300 / -3 = 100 and 30 / -3 = -10, clamped to 0.
  const resample::TChannelDivider negative(-3);
  EXPECT_EQ(negative.Divide(-300), 100);
  EXPECT_EQ(negative.Divide(30), 0);
}

}  // namespace
}  // namespace quill
