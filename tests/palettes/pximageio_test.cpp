#include "imageformats/imageio.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "insertfixture.h"
#include "imageformats/cmyk.h"
#include "imageformats/gif.h"
#include "imageformats/jpeg.h"
#include "imageformats/pnm.h"
#include "imageformats/registry.h"
#include "palettes/pxplaceholder.h"

namespace quill {
namespace {

using fixtures::Bytes;
using fixtures::Pattern;

// Reads bytes through the single-image read, frame `index`.
struct Read {
  TPxImageIO io;
  bool ok;
  Read(const Bytes& bytes, int32_t fileType = 0, int index = 0) {
    io.Params().ImageIndex = index;
    TPxReadStream stream(bytes);
    ok = io.LoadFromStream(stream, fileType);
  }
  TPxBitmap& bitmap() { return io.Bitmap(); }
};

TRGB Indexed(int i) { return TRGB{uint8_t(3 * i), uint8_t(255 - i), uint8_t(i)}; }

void ExpectPixels(const TPxBitmap& bitmap, int width, int height, const std::function<TRGB(int, int)>& expected,
                  int tolerance = 0) {
  ASSERT_EQ(bitmap.Width(), width);
  ASSERT_EQ(bitmap.Height(), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TRGB got = bitmap.PixelRGB(x, y), want = expected(x, y);
      ASSERT_NEAR(got.r, want.r, tolerance) << x << "," << y;
      ASSERT_NEAR(got.g, want.g, tolerance) << x << "," << y;
      ASSERT_NEAR(got.b, want.b, tolerance) << x << "," << y;
    }
}

TRGB Checker(int x, int y) { return (x + y) & 1 ? TRGB{255, 255, 255} : TRGB{0, 0, 0}; }
TRGB CheckerInverse(int x, int y) { return (x + y) & 1 ? TRGB{0, 0, 0} : TRGB{255, 255, 255}; }

TEST(ImageIO, LosslessFormatsDeliverTheirPixels) {
  struct Case {
    std::string name;
    Bytes bytes;
    int32_t code;
    TPxPixelFormat format;
    std::function<TRGB(int, int)> expected;
  };
  auto indexed = [](int x, int y) { return Indexed((x + 2 * y) % 256); };
  auto grey = [](int x, int y) { const uint8_t v = Pattern(x, y).r; return TRGB{v, v, v}; };
  const std::vector<Case> cases = {
      {"BMP 24-bit", fixtures::Bmp(13, 5, 24), ioBMP, pxpf24RGB, Pattern},
      {"BMP 24-bit top-down", fixtures::Bmp(13, 5, 24, false, true), ioBMP, pxpf24RGB, Pattern},
      {"BMP 8-bit", fixtures::Bmp(13, 5, 8), ioBMP, pxpf24RGB, indexed},
      {"BMP 8-bit run-length", fixtures::Bmp(13, 5, 8, true), ioBMP, pxpf24RGB, indexed},
      {"BMP 4-bit", fixtures::Bmp(13, 5, 4), ioBMP, pxpf24RGB, [](int x, int y) { return Indexed((x + 2 * y) % 16); }},
      {"BMP 32-bit with alpha", fixtures::Bmp(13, 5, 32), ioBMP, pxpf24RGB, Pattern},
      {"BMP bilevel", fixtures::Bmp(13, 5, 1), ioBMP, pxpf1Bit,
       [](int x, int) { return x & 1 ? TRGB{255, 255, 255} : TRGB{0, 0, 0}; }},
      {"PCX 8-bit", fixtures::Pcx(13, 5, 8, 1), ioPCX, pxpf24RGB,
       [](int x, int y) { const int i = (x + 2 * y) % 256; return TRGB{uint8_t(3 * i), uint8_t(255 - i), uint8_t(i)}; }},
      {"PCX 24-bit", fixtures::Pcx(13, 5, 8, 3), ioPCX, pxpf24RGB, Pattern},
      {"PCX bilevel", fixtures::Pcx(13, 5, 1, 1), ioPCX, pxpf1Bit, Checker},
      {"Targa", fixtures::Targa(13, 5, false), ioTGA, pxpf24RGB, Pattern},
      {"Targa run-length", fixtures::Targa(13, 5, true), ioTGA, pxpf24RGB, Pattern},
      {"Targa 32-bit", fixtures::Targa(13, 5, false, 32), ioTGA, pxpf24RGB, Pattern},
      {"PBM plain", fixtures::Pnm(1, 13, 5), ioPXM, pxpf1Bit, CheckerInverse},
      {"PGM plain", fixtures::Pnm(2, 13, 5), ioPXM, pxpf24RGB, grey},
      {"PPM plain", fixtures::Pnm(3, 13, 5), ioPXM, pxpf24RGB, Pattern},
      {"PBM raw", fixtures::Pnm(4, 13, 5), ioPXM, pxpf1Bit, CheckerInverse},
      {"PGM raw", fixtures::Pnm(5, 13, 5), ioPXM, pxpf24RGB, grey},
      {"PPM raw", fixtures::Pnm(6, 13, 5), ioPXM, pxpf24RGB, Pattern},
      {"WBMP", fixtures::Wbmp(13, 5), ioWBMP, pxpf1Bit, Checker},
      {"PSD raw", fixtures::Psd(13, 5, false), ioPSD, pxpf24RGB, Pattern},
      {"PSD PackBits", fixtures::Psd(13, 5, true), ioPSD, pxpf24RGB, Pattern},
      {"PNG RGB", fixtures::Png(13, 5, PNG_COLOR_TYPE_RGB, 8), ioPNG, pxpf24RGB, Pattern},
      {"PNG RGB interlaced", fixtures::Png(13, 5, PNG_COLOR_TYPE_RGB, 8, true), ioPNG, pxpf24RGB, Pattern},
      {"PNG RGBA", fixtures::Png(13, 5, PNG_COLOR_TYPE_RGBA, 8), ioPNG, pxpf24RGB, Pattern},
      {"PNG RGBA interlaced", fixtures::Png(13, 5, PNG_COLOR_TYPE_RGBA, 8, true), ioPNG, pxpf24RGB, Pattern},
      {"PNG 16-bit grey", fixtures::Png(13, 5, PNG_COLOR_TYPE_GRAY, 16), ioPNG, pxpf24RGB, grey},
      {"PNG 48-bit", fixtures::Png(13, 5, PNG_COLOR_TYPE_RGB, 16), ioPNG, pxpf24RGB, Pattern},
      {"PNG bilevel", fixtures::Png(13, 5, PNG_COLOR_TYPE_GRAY, 1), ioPNG, pxpf1Bit, Checker},
      {"JPEG 2000 code stream", fixtures::Jpeg2000(13, 5, false), ioJ2K, pxpf24RGB, Pattern},
      {"JPEG 2000 file", fixtures::Jpeg2000(13, 5, true), ioJP2, pxpf24RGB, Pattern},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the extension tells a wireless bitmap.
    Read read(c.bytes, c.code == ioWBMP ? ioWBMP : 0);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.io.Params().FileType, c.code);
    EXPECT_EQ(read.bitmap().PixelFormat(), c.format);
    EXPECT_EQ(read.io.Params().Width, 13);
    EXPECT_EQ(read.io.Params().Height, 5);
    ExpectPixels(read.bitmap(), 13, 5, c.expected);
  }
}

// Run-length BMP codes, 8 and 4 bits a pixel: runs, literal runs padded to
// 16 bits, the end of a row, a move, the end of the picture. Rows are coded
// bottom row first; pixels no code reaches take palette entry 0.
TEST(ImageIO, RunLengthBmpCodesPlaceTheirPixels) {
  struct Case {
    std::string name;
    int bits;
    Bytes runs;
    std::vector<std::vector<int>> rows;  // palette indexes, top row first
  };
  const std::vector<Case> cases = {
      {"8 bits", 8,
       {3, 5, 0, 3, 7, 8, 9, 0, 0, 0,  // run, literal (padded), end of row
        2, 4, 0, 0,                    // a short row
        0, 2, 1, 1,                    // move over a row and one pixel
        1, 6, 0, 1},                   // one pixel, end of picture
       {{0, 6, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {4, 4, 0, 0, 0, 0}, {5, 5, 5, 7, 8, 9}}},
      {"4 bits", 4,
       {3, 0x12, 0, 3, 0x34, 0x50, 0, 0,  // run of alternating nibbles, literal
        0, 5, 0x67, 0x89, 0xA0, 0, 0, 0,  // literal of 5 (padded), end of row
        0, 2, 2, 1,                       // move
        2, 0xF0, 0, 1},
       {{0, 0, 15, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {6, 7, 8, 9, 10, 0}, {1, 2, 1, 3, 4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int colours = 1 << c.bits, width = 6, height = 4;
    const uint32_t offset = 14 + 40 + 4 * colours;
    Bytes b = {'B', 'M'};
    const auto put = [&](uint32_t v, int bytes) {
      for (int k = 0; k < bytes; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put(offset + static_cast<uint32_t>(c.runs.size()), 4), put(0, 4), put(offset, 4);
    put(40, 4), put(width, 4), put(height, 4), put(1, 2), put(c.bits, 2);
    put(c.bits == 8 ? 1 : 2, 4), put(static_cast<uint32_t>(c.runs.size()), 4), put(3780, 4), put(3780, 4);
    put(0, 4), put(0, 4);
    for (int i = 0; i < colours; ++i) {
      const TRGB colour = Indexed(i);
      b.insert(b.end(), {colour.b, colour.g, colour.r, 0});
    }
    b.insert(b.end(), c.runs.begin(), c.runs.end());
    Read read(b, ioBMP);
    ASSERT_TRUE(read.ok);
    ExpectPixels(read.bitmap(), width, height, [&](int x, int y) { return Indexed(c.rows[y][x]); });
  }
}

TEST(ImageIO, TransparencyBecomesTheAlphaChannel) {
  Read rgba(fixtures::Png(13, 5, PNG_COLOR_TYPE_RGBA, 8));
  ASSERT_TRUE(rgba.ok && rgba.bitmap().HasAlphaChannel());
  for (int x = 0; x < 13; ++x) EXPECT_EQ(rgba.bitmap().AlphaChannel().Scanline(2)[x], (x * 16) & 255);
  Read palette(fixtures::PalettePngWithTransparency(6, 2));
  ASSERT_TRUE(palette.ok && palette.bitmap().HasAlphaChannel());
  EXPECT_EQ(palette.bitmap().AlphaChannel().Scanline(0)[0], 0);  // index 0
  EXPECT_EQ(palette.bitmap().AlphaChannel().Scanline(0)[1], 255);
  EXPECT_EQ(palette.bitmap().PixelRGB(1, 0), (TRGB{0, 0, 255}));
  Read bmp(fixtures::Bmp(13, 5, 32));
  ASSERT_TRUE(bmp.ok && bmp.bitmap().HasAlphaChannel());
  EXPECT_EQ(bmp.bitmap().AlphaChannel().Scanline(4)[3], 48);
  Read targa(fixtures::Targa(13, 5, false, 32));
  ASSERT_TRUE(targa.ok && targa.bitmap().HasAlphaChannel());
  EXPECT_EQ(targa.bitmap().AlphaChannel().Scanline(0)[2], 32);
  // A plain 24-bit picture has none.
  Read plain(fixtures::Bmp(13, 5, 24));
  EXPECT_FALSE(plain.bitmap().HasAlphaChannel());
}

// A 16-bit grey Targa holds grey, then alpha (counted by the descriptor's
// alpha bits), in each pixel.
TEST(ImageIO, SixteenBitGreyTargaIsGreyThenAlpha) {
  const auto grey = [](int x, int y) { return static_cast<uint8_t>(20 * x + 3 * y); };
  const auto opacity = [](int x, int y) { return static_cast<uint8_t>(255 - 30 * x - y); };
  for (const int alphaBits : {8, 0}) {
    SCOPED_TRACE(alphaBits);
    Bytes targa(18, 0);
    targa[2] = 3;    // grey, uncompressed
    targa[12] = 6;   // width
    targa[14] = 4;   // height
    targa[16] = 16;  // bits per pixel
    targa[17] = static_cast<uint8_t>(0x20 | alphaBits);  // rows top down
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        targa.push_back(grey(x, y));
        targa.push_back(opacity(x, y));
      }
    Read read(targa, ioTGA);
    ASSERT_TRUE(read.ok);
    ExpectPixels(read.bitmap(), 6, 4, [&](int x, int y) { return TRGB{grey(x, y), grey(x, y), grey(x, y)}; });
    ASSERT_EQ(read.bitmap().HasAlphaChannel(), alphaBits == 8);
    if (alphaBits == 8) {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(read.bitmap().AlphaChannel().Scanline(y)[x], opacity(x, y)) << x << "," << y;
    }
  }
}

// CMYK of 16 bits a sample, as ImageMagick writes it, reads as the same
// picture in 8 bits does: samples side by side or in planes.
TEST(ImageIO, SixteenBitCmykTiffReadsAsEightBitCmyk) {
  const auto ink = [](int x, int y, int k) { return static_cast<uint16_t>((37 * x + 11 * y + 64 * k) % 256); };
  const Bytes eight = fixtures::TiffSamples(7, 5, {PHOTOMETRIC_SEPARATED, 8, 4, {}, false}, ink);
  Read reference(eight);
  ASSERT_TRUE(reference.ok);
  // (255 - K) × (255 - C) / 255 and likewise: no ink is white.
  const Bytes inks = fixtures::TiffSamples(2, 1, {PHOTOMETRIC_SEPARATED, 8, 4, {}, false}, [](int x, int, int k) {
    return static_cast<uint16_t>(x == 0 ? 0 : (k == 0 ? 255 : k == 3 ? 51 : 0));
  });
  Read exact(inks);
  ASSERT_TRUE(exact.ok);
  EXPECT_EQ(exact.bitmap().PixelRGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(exact.bitmap().PixelRGB(1, 0), (TRGB{204, 204, 0}));  // blue, green, red: cyan under 20 % black
  for (const bool planes : {false, true}) {
    SCOPED_TRACE(planes ? "planes" : "side by side");
    const Bytes sixteen = fixtures::TiffSamples(7, 5, {PHOTOMETRIC_SEPARATED, 16, 4, {}, planes},
                                                [&](int x, int y, int k) { return static_cast<uint16_t>(257 * ink(x, y, k)); });
    Read read(sixteen);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.bitmap().PixelFormat(), pxpf24RGB);
    ExpectPixels(read.bitmap(), 7, 5, [&](int x, int y) { return reference.bitmap().PixelRGB(x, y); });
  }
}

// An RGB TIFF with a fourth sample of unspecified kind: libtiff's own RGBA
// reader takes it as (associated) alpha, and so does this one.
TEST(ImageIO, TiffFourthSampleOfUnspecifiedKindIsAlpha) {
  const auto value = [](int x, int y, int k) {
    const int alpha = x == 0 ? 255 : x == 1 ? 128 : 0;
    if (k == 3) return static_cast<uint16_t>(alpha);
    return static_cast<uint16_t>((20 + 40 * k + y) * alpha / 255);  // colour times alpha
  };
  for (const uint16_t kind : {uint16_t{EXTRASAMPLE_UNSPECIFIED}, uint16_t{EXTRASAMPLE_ASSOCALPHA}}) {
    SCOPED_TRACE(kind);
    Read read(fixtures::TiffSamples(3, 2, {PHOTOMETRIC_RGB, 8, 3, {kind}, false}, value));
    ASSERT_TRUE(read.ok);
    ASSERT_TRUE(read.bitmap().HasAlphaChannel());
    for (int y = 0; y < 2; ++y) {
      EXPECT_EQ(read.bitmap().AlphaChannel().Scanline(y)[0], 255);
      EXPECT_EQ(read.bitmap().AlphaChannel().Scanline(y)[1], 128);
      EXPECT_EQ(read.bitmap().AlphaChannel().Scanline(y)[2], 0);
      EXPECT_EQ(read.bitmap().PixelRGB(0, y), (TRGB{uint8_t(100 + y), uint8_t(60 + y), uint8_t(20 + y)}));
      // Half covered: the stored colour is divided by the coverage again.
      const TRGB half = read.bitmap().PixelRGB(1, y);
      EXPECT_NEAR(half.r, 20 + y, 2);
      EXPECT_NEAR(half.g, 60 + y, 2);
      EXPECT_NEAR(half.b, 100 + y, 2);
    }
  }
}

// A TIFF page is read only when its stored strips could hold its pixels, at
// the most its compression gives: a page of one colour packed as tightly as
// its compression can pack it reads; a header that claims more pixels than
// its stored bytes could give is refused before the page is allocated.
TEST(ImageIO, TiffStripsMustBeAbleToHoldTheirPage) {
  for (const uint16_t compression : {uint16_t{COMPRESSION_ADOBE_DEFLATE}, uint16_t{COMPRESSION_PACKBITS},
                                     uint16_t{COMPRESSION_LZW}, uint16_t{COMPRESSION_NONE}}) {
    SCOPED_TRACE(compression);
    const Bytes tight = fixtures::TiffSamples(3000, 1000, {PHOTOMETRIC_MINISBLACK, 8, 1, {}, false, compression, 1000},
                                              [](int, int, int) { return uint16_t{0}; });
    Read read(tight);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.bitmap().Width(), 3000);
    EXPECT_EQ(read.bitmap().PixelRGB(2999, 999), (TRGB{0, 0, 0}));
  }
  // One RGB strip of 12 stored bytes for a page of 2000 × 2000.
  const auto claim = [](uint16_t compression) {
    Bytes b = {'I', 'I', 42, 0, 20, 0, 0, 0};
    b.insert(b.end(), 12, 0x80);
    const uint32_t entries[][3] = {{256, 4, 2000}, {257, 4, 2000}, {258, 3, 8},   {259, 3, compression},
                                   {262, 3, 2},    {273, 4, 8},    {277, 3, 3},   {278, 4, 2000},
                                   {279, 4, 12}};
    b.push_back(9), b.push_back(0);
    for (const auto& [tag, type, value] : entries) {
      for (const uint32_t v : {tag, type}) b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8));
      b.insert(b.end(), {1, 0, 0, 0});
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(value >> (8 * k)));
    }
    b.insert(b.end(), 4, 0);
    return b;
  };
  for (const uint16_t compression : {uint16_t{COMPRESSION_NONE}, uint16_t{COMPRESSION_ADOBE_DEFLATE}}) {
    SCOPED_TRACE(compression);
    EXPECT_FALSE(Read(claim(compression)).ok);
  }
}

TEST(ImageIO, JpegIsReadAtFullSizeWithItsDensity) {
  Read inch(fixtures::Jpeg(40, 24, Pattern, 1, 240));
  ASSERT_TRUE(inch.ok);
  EXPECT_EQ(inch.bitmap().PixelFormat(), pxpf24RGB);
  EXPECT_EQ(inch.io.Params().DpiX, 240);
  ExpectPixels(inch.bitmap(), 40, 24, [](int, int) { return TRGB{}; }, 255);
  // Quality 95 of a smooth picture stays close to it.
  const auto flat = [](int x, int) { return TRGB{uint8_t(200 - x), 90, uint8_t(40 + x)}; };
  Read close(fixtures::Jpeg(40, 24, flat));
  ExpectPixels(close.bitmap(), 40, 24, flat, 6);
  // Dots per centimetre: 2.54 centimetres to the inch.
  for (const auto& [perCm, dpi] : {std::pair{100, 254}, std::pair{118, 300}, std::pair{1, 3}}) {
    Read cm(fixtures::Jpeg(8, 8, Pattern, 2, perCm));
    EXPECT_EQ(cm.io.Params().DpiX, dpi) << perCm << " dots/cm";
    EXPECT_EQ(cm.io.Params().DpiY, dpi) << perCm << " dots/cm";
  }
}

TEST(ImageIO, LargeProgressiveJpegRowsLandInTheirPlaces) {
  // Colour sampled 1 x 1 keeps 6 bytes of coefficients a pixel: a side just
  // past the size at which rows wait in a temporary file. Blocks of one
  // colour each, different from their neighbours, decode to that colour.
  const int side = static_cast<int>(std::sqrt(double(kJpegCoefficientsBesidePicture) / 6)) + 16;
  const auto block = [](int x, int y) {
    const int bx = x / 8, by = y / 8;
    return TRGB{uint8_t(bx * 37), uint8_t(by * 53), uint8_t((bx + by) * 29)};
  };
  fixtures::JpegSettings settings;
  settings.quality = 100;
  settings.fullChroma = true;
  settings.progressive = true;
  const Bytes bytes = fixtures::CompressJpeg(side, side, settings, [&](int y, uint8_t* row) {
    for (int x = 0; x < side; ++x) {
      const TRGB c = block(x, y);
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
    }
  });
  Read large(bytes);
  ASSERT_TRUE(large.ok);
  ExpectPixels(large.bitmap(), side, side, block, 2);
  // Cut short, it fails as any damaged JPEG does.
  EXPECT_FALSE(Read(Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2)).ok);
}

TEST(ImageIO, CmykJpegGoesThroughThePressProfile) {
  // Left half no ink (stored 255), right half full ink on all four plates.
  const Bytes bytes = fixtures::CmykJpeg(32, 16, [](int x, int, uint8_t* cmyk) {
    std::fill(cmyk, cmyk + 4, x < 16 ? 255 : 0);
  });
  ASSERT_TRUE(CmykTransformAvailable());
  Read managed(bytes);
  ASSERT_TRUE(managed.ok);
  const TRGB paper = managed.bitmap().PixelRGB(4, 8), ink = managed.bitmap().PixelRGB(28, 8);
  EXPECT_GE(std::min({paper.r, paper.g, paper.b}), 235);
  EXPECT_LE(std::max({ink.r, ink.g, ink.b}), 40);

  // Without the transform: R = C × K div 255 on the stored values.
  const Bytes mixed = fixtures::CmykJpeg(16, 16, [](int x, int y, uint8_t* cmyk) {
    cmyk[0] = 255, cmyk[1] = 128, cmyk[2] = 0, cmyk[3] = static_cast<uint8_t>(x < 8 ? 255 : 100 + y);
  });
  SetCmykColorManagement(false);
  Read formula(mixed);
  SetCmykColorManagement(true);
  ASSERT_TRUE(formula.ok);
  // The same formula over the samples libjpeg decodes.
  const uint8_t stored[8] = {250, 128, 3, 255, 17, 200, 99, 100};
  uint8_t bgr[6];
  CmykToBgrFormula(stored, bgr, 2);
  EXPECT_EQ((std::vector<int>{bgr[2], bgr[1], bgr[0]}), (std::vector<int>{250, 128, 3}));
  EXPECT_EQ((std::vector<int>{bgr[5], bgr[4], bgr[3]}), (std::vector<int>{17 * 100 / 255, 200 * 100 / 255, 99 * 100 / 255}));
  const TRGB plain = formula.bitmap().PixelRGB(2, 2);
  EXPECT_NEAR(plain.r, 255, 2);
  EXPECT_NEAR(plain.g, 128, 2);
  EXPECT_NEAR(plain.b, 0, 2);
}

TEST(ImageIO, TiffPagesBilevelAndResolution) {
  const Bytes pages = fixtures::Tiff(9, 7, 3, 8, 1.0f);
  for (int page = 0; page < 3; ++page) {
    Read read(pages, 0, page);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.io.Params().ImageCount, 3);
    EXPECT_EQ(read.bitmap().PixelRGB(4, 4).g, 40 * (page + 1));
    EXPECT_EQ(read.io.Params().DpiX, 300);  // below 2 becomes 300
  }
  EXPECT_FALSE(Read(pages, 0, 3).ok);
  Read bilevel(fixtures::Tiff(21, 6, 1, 1, 200));
  ASSERT_TRUE(bilevel.ok);
  EXPECT_EQ(bilevel.bitmap().PixelFormat(), pxpf1Bit);
  EXPECT_EQ(bilevel.io.Params().DpiY, 200);
  ExpectPixels(bilevel.bitmap(), 21, 6, Checker);
}

TEST(ImageIO, MultiImageFormatsReadTheAskedImage) {
  const Bytes icon = fixtures::Icon({16, 32});
  for (int i = 0; i < 2; ++i) {
    Read read(icon, 0, i);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.io.Params().ImageCount, 2);
    EXPECT_EQ(read.bitmap().Width(), 16 * (i + 1));
    ASSERT_TRUE(read.bitmap().HasAlphaChannel());
    EXPECT_EQ(read.bitmap().AlphaChannel().Scanline(3)[0], 255);
    EXPECT_EQ(read.bitmap().AlphaChannel().Scanline(3)[16 * (i + 1) - 1], 0);
    ExpectPixels(read.bitmap(), 16 * (i + 1), 16 * (i + 1), Pattern);
  }
  Read cursor(fixtures::Icon({24}, 2));
  EXPECT_TRUE(cursor.ok);
  EXPECT_EQ(cursor.io.Params().FileType, ioCUR);

  const Bytes dcx = fixtures::Dcx({fixtures::Pcx(5, 3, 8, 3), fixtures::Pcx(7, 4, 1, 1)});
  Read second(dcx, 0, 1);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.io.Params().ImageCount, 2);
  EXPECT_EQ(second.bitmap().PixelFormat(), pxpf1Bit);
  ExpectPixels(second.bitmap(), 7, 4, Checker);
}

TEST(ImageIO, GifFramesAndTheirComposition) {
  // Screen 8 × 6 with background white; frame 1 red 4 × 4 at (0, 0) with
  // disposal 2; frame 2 green 2 × 2 at (5, 3), delay 0, index 0 transparent
  // in its first column.
  const Bytes gif = fixtures::Gif(8, 6, 4,
                                  {{0, 0, 4, 4, 2, 7, 3},
                                   {5, 3, 2, 2, 1, 0, 2, 0}});
  Read first(gif, 0, 0);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.io.Params().ImageCount, 2);
  EXPECT_EQ(first.io.Params().GifDelayTime, 7);
  EXPECT_EQ(first.io.Params().GifAction, 2);
  EXPECT_EQ(first.io.Params().BackgroundColor, RGBColor(255, 255, 255));
  ExpectPixels(first.bitmap(), 4, 4, [](int, int) { return fixtures::GifColor(3); });
  Read second(gif, 0, 1);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.io.Params().GifXPos, 5);
  EXPECT_EQ(second.io.Params().GifDelayTime, 0);
  ASSERT_TRUE(second.bitmap().HasAlphaChannel());
  EXPECT_EQ(second.bitmap().AlphaChannel().Scanline(0)[0], 0);
  EXPECT_EQ(second.bitmap().AlphaChannel().Scanline(0)[1], 255);

  TPxReadStream stream(gif);
  TPxGifComposer composer;
  ASSERT_TRUE(composer.Begin(stream, first.io.Params().BackgroundColor));
  composer.Compose(first.bitmap(), first.io.Params());
  ASSERT_EQ(first.bitmap().Width(), 8);
  EXPECT_EQ(first.bitmap().PixelRGB(1, 1), fixtures::GifColor(3));
  EXPECT_EQ(first.bitmap().AlphaChannel().Scanline(1)[1], 255);
  EXPECT_EQ(first.bitmap().AlphaChannel().Scanline(5)[7], 0);
  composer.Compose(second.bitmap(), second.io.Params());
  // Frame 1's area went back to the transparent background before frame 2.
  EXPECT_EQ(second.bitmap().PixelRGB(1, 1), (TRGB{255, 255, 255}));
  EXPECT_EQ(second.bitmap().AlphaChannel().Scanline(1)[1], 0);
  EXPECT_EQ(second.bitmap().PixelRGB(6, 4), fixtures::GifColor(2));
  EXPECT_EQ(second.bitmap().AlphaChannel().Scanline(4)[6], 255);
  EXPECT_EQ(second.bitmap().AlphaChannel().Scanline(4)[5], 0);  // its transparent column
}

// The rows of an interlaced GIF come in four passes; each lands in its place.
TEST(ImageIO, InterlacedGifRowsLandInTheirPlaces) {
  Read read(fixtures::Gif(3, 13, 0, {{0, 0, 3, 13, 1, 0, 1, -1, true}}));
  ASSERT_TRUE(read.ok);
  ExpectPixels(read.bitmap(), 3, 13, [](int, int y) { return fixtures::GifColor((1 + y) % 5); });
}

TEST(ImageIO, CameraRawIsDeveloped) {
  Read raw(fixtures::Dng(32, 32), ioRAW);
  ASSERT_TRUE(raw.ok);
  EXPECT_EQ(raw.bitmap().PixelFormat(), pxpf24RGB);
  EXPECT_GT(raw.bitmap().Width(), 0);
  // A plain TIFF handed to the raw reader still shows.
  Read plain(fixtures::Tiff(9, 7, 1), ioRAW);
  ASSERT_TRUE(plain.ok);
  EXPECT_EQ(plain.bitmap().Width(), 9);
}

// Every decoder on a cut or damaged file fails cleanly (the caller shows the
// placeholder) and never reads or writes outside its buffers.
TEST(ImageIO, TruncatedAndCorruptedFilesFail) {
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"JPEG", fixtures::Jpeg(40, 24, Pattern)},
      {"PNG", fixtures::Png(40, 24, PNG_COLOR_TYPE_RGB, 8)},
      {"TIFF", fixtures::Tiff(40, 24, 1)},
      {"GIF", fixtures::Gif(40, 24, 0, {{0, 0, 40, 24, 1, 0, 3}})},
      {"JPEG 2000", fixtures::Jpeg2000(40, 24, true)},
      {"BMP", fixtures::Bmp(40, 24, 24)},
      {"BMP run-length", fixtures::Bmp(40, 24, 8, true)},
      {"PCX", fixtures::Pcx(40, 24, 8, 3)},
      {"DCX", fixtures::Dcx({fixtures::Pcx(40, 24, 8, 3)})},
      {"Targa", fixtures::Targa(40, 24, true)},
      {"PPM", fixtures::Pnm(6, 40, 24)},
      {"PPM plain", fixtures::Pnm(3, 40, 24)},
      {"WBMP", fixtures::Wbmp(40, 24)},
      {"icon", fixtures::Icon({32})},
      {"PSD", fixtures::Psd(40, 24, true)},
      {"camera raw", fixtures::Dng(32, 32)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Read whole(bytes, name == "WBMP" ? ioWBMP : 0);
    ASSERT_TRUE(whole.ok);
    const int32_t code = whole.io.Params().FileType;
    for (size_t cut : {bytes.size() / 2, bytes.size() * 3 / 4}) {
      const Bytes head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      Read truncated(head, code);
      EXPECT_FALSE(truncated.ok) << "cut at " << cut;
      EXPECT_TRUE(truncated.io.Aborting());
      EXPECT_TRUE(truncated.bitmap().IsEmpty());
    }
    // Damage: every byte of the first 64 flipped in turn; any outcome but a
    // crash is acceptable.
    for (size_t i = 0; i < std::min<size_t>(64, bytes.size()); ++i) {
      Bytes damaged = bytes;
      damaged[i] ^= 0xA5;
      Read read(damaged, code);
      if (!read.ok) {
        EXPECT_TRUE(read.bitmap().IsEmpty());
      }
    }
  }
}

TEST(ImageIO, HeadersClaimingTooManyPixelsFailBeforeAllocating) {
  // A bitmap header of 30000 × 30000 at 24 bits (2.7 GB) over 100 bytes.
  Bytes big = fixtures::Bmp(4, 4, 24);
  const uint32_t side = 30000;
  for (int k = 0; k < 4; ++k) big[18 + k] = static_cast<uint8_t>(side >> (8 * k)), big[22 + k] = big[18 + k];
  EXPECT_FALSE(Read(big).ok);
  // A side longer than any bitmap holds, with few pixels in all, is refused
  // by the decoder itself rather than by the bitmap raising.
  const std::string wide = "P3\n1124458 2 178\n";
  TPxReadStream stream({reinterpret_cast<const uint8_t*>(wide.data()), wide.size()});
  TPxBitmap bitmap;
  TIOParamsVals params;
  EXPECT_FALSE(ReadPnm(stream, bitmap, params));
  // The limit is a setting.
  const Bytes small = fixtures::Png(64, 64, PNG_COLOR_TYPE_RGB, 8);
  SetMaxImagePixels(64 * 63);
  EXPECT_FALSE(Read(small).ok);
  SetMaxImagePixels(64 * 64);
  EXPECT_TRUE(Read(small).ok);
  SetMaxImagePixels(kDefaultMaxImagePixels);
}

class ImageIOFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) { return folder_.Write(name, bytes); }
  fixtures::ScratchFolder folder_{"imageio"};
};

TEST_F(ImageIOFiles, FileReadUsesContentThenExtension) {
  TPxImageIO io;
  ASSERT_TRUE(io.LoadFromFile(Write("photo.png", fixtures::Jpeg(8, 8, Pattern))));
  EXPECT_EQ(io.Params().FileType, ioJPEG);
  EXPECT_EQ(io.Params().FileName, folder_.Path("photo.png"));
  // Only the extension knows a wireless bitmap.
  ASSERT_TRUE(io.LoadFromFile(Write("tiny.wbmp", fixtures::Wbmp(9, 3))));
  EXPECT_EQ(io.Params().FileType, ioWBMP);
  // Unknown content and extension, a recognised format without a decoder, a
  // damaged file and a missing one all fail.
  EXPECT_FALSE(io.LoadFromFile(Write("noise.xyz", Bytes(300, 9))));
  EXPECT_TRUE(io.Aborting());
  EXPECT_FALSE(io.LoadFromFile(Write("shapes.pxv", {'P', 'X', 'V', '1', 0, 0})));
  EXPECT_EQ(io.Params().FileType, ioIEV);
  EXPECT_FALSE(io.LoadFromFile(Write("cut.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16})));
  EXPECT_FALSE(io.LoadFromFile(folder_.Path("missing.jpg")));
  // A failed read leaves nothing behind for the next one.
  ASSERT_TRUE(io.LoadFromFile(Write("again.bmp", fixtures::Bmp(5, 5, 24))));
  EXPECT_FALSE(io.Aborting());
}

TEST(Placeholder, WhitePictureWithAGreyAndBlueQuestionMark) {
  TPxBitmap bitmap;
  DrawPlaceholder(bitmap, 110, 110);
  ASSERT_EQ(bitmap.Width(), 110);
  ASSERT_EQ(bitmap.PixelFormat(), pxpf24RGB);
  EXPECT_EQ(bitmap.PixelRGB(0, 0), (TRGB{255, 255, 255}));
  int blue = 0, grey = 0;
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 110; ++x) {
      const TRGB p = bitmap.PixelRGB(x, y);
      blue += p == TRGB{255, 0, 0};
      grey += p == TRGB{128, 128, 128};
    }
  EXPECT_GT(blue, 200);
  EXPECT_GT(grey, 20);
}

}  // namespace
}  // namespace quill
