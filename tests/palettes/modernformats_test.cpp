// Today's photographs: HEIC and AVIF, WebP, JPEG XL; the orientation a
// camera records; colour profiles embedded in pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "insertfixture.h"
#include "modernfixtures.h"
#include "imageformats/cmyk.h"
#include "imageformats/decoding.h"
#include "imageformats/registry.h"
#include "imageformats/imageio.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "output/pximagewriter.h"
#include "system/errors.h"

namespace quill {
namespace {

using fixtures::Bytes;
using fixtures::HeifPicture;

const TRGB kRed{40, 40, 200}, kGreen{40, 180, 40}, kBlue{200, 60, 30}, kWhite{255, 255, 255};

bool Near(TRGB a, TRGB b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
std::string Text(TRGB c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

bool Read(const Bytes& bytes, TPxImageIO& io) {
  TPxReadStream stream(bytes);
  return io.LoadFromStream(stream, 0);
}

// --- the content test ---------------------------------------------------------

TEST(ModernContentTest, NewSignaturesAreRecognisedAndEveryExistingFixtureAsBefore) {
  const Bytes heic = fixtures::Heif({HeifPicture{}}, false);
  const Bytes avif = fixtures::Heif({HeifPicture{}}, true);
  // A file with the general brand only, a HEIF brand among the compatible
  // ones, and an AVIF brand after "mif1".
  const auto ftyp = [](std::string brands) {
    Bytes b = {0, 0, 0, static_cast<uint8_t>(8 + brands.size()), 'f', 't', 'y', 'p'};
    b.insert(b.end(), brands.begin(), brands.end());
    b.resize(64, 0);
    return b;
  };
  // Earlier probes keep their files: a bitmap whose bytes 4 to 11 read
  // "ftypheic", a GIF with "WEBP" at 8. A HEIF file carrying the JPEG
  // marker early is still HEIF: the exact signatures come before the scan.
  Bytes bitmapLikeHeif = ftyp(std::string("heic\0\0\0\0mif1", 12));
  bitmapLikeHeif[0] = 'B', bitmapLikeHeif[1] = 'M';
  Bytes heifWithJpegMarker = ftyp(std::string("heic\0\0\0\0mif1", 12));
  heifWithJpegMarker[40] = 0xFF, heifWithJpegMarker[41] = 0xD8, heifWithJpegMarker[42] = 0xFF;
  Bytes gif = fixtures::Gif(4, 4, 0, {{0, 0, 4, 4, 0, 0, 1}});
  std::memcpy(gif.data() + 8, "WEBP", 4);
  const auto opaque = [](int, int, int, uint8_t* p) { p[0] = p[1] = p[2] = 90, p[3] = 255; };
  const std::vector<std::tuple<std::string, Bytes, int32_t>> cases = {
      // What was recognised before is recognised the same way.
      {"JPEG", fixtures::Jpeg(8, 8, fixtures::Pattern), ioJPEG},
      {"PNG", fixtures::Png(8, 8, 2, 8), ioPNG},
      {"TIFF", fixtures::Tiff(8, 8, 2), ioTIFF},
      {"camera raw", fixtures::Dng(32, 32), ioRAW},
      {"GIF", fixtures::Gif(4, 4, 0, {{0, 0, 4, 4, 0, 0, 1}}), ioGIF},
      {"JP2", fixtures::Jpeg2000(8, 8, true), ioJP2},
      {"J2K", fixtures::Jpeg2000(8, 8, false), ioJ2K},
      {"BMP", fixtures::Bmp(8, 8, 24), ioBMP},
      {"PCX", fixtures::Pcx(8, 8, 8, 1), ioPCX},
      {"DCX", fixtures::Dcx({fixtures::Pcx(8, 8, 8, 1)}), ioDCX},
      {"Targa", fixtures::Targa(8, 8, false), ioTGA},
      {"portable pixmap", fixtures::Pnm(6, 8, 8), ioPXM},
      {"icon", fixtures::Icon({16}), ioICO},
      {"cursor", fixtures::Icon({16}, 2), ioCUR},
      {"Photoshop", fixtures::Psd(8, 8, false), ioPSD},
      {"wireless bitmap (no signature)", fixtures::Wbmp(8, 8), 0},
      {"bitmap with an ftyp box at 4", bitmapLikeHeif, ioBMP},
      {"GIF with WEBP at 8", gif, ioGIF},
      // The new formats.
      {"HEIC", heic, ioHEIF},
      {"AVIF", avif, ioAVIF},
      {"general image brand only", ftyp(std::string("mif1\0\0\0\0", 8)), ioHEIF},
      {"HEIF brand among the compatible ones", ftyp(std::string("mif1\0\0\0\0miafheix", 16)), ioHEIF},
      {"AVIF brand after mif1", ftyp(std::string("mif1\0\0\0\0mif1avif", 16)), ioAVIF},
      {"video brand", ftyp(std::string("isom\0\0\0\0isomavc1", 16)), 0},
      {"ftyp box longer than the file", [&] { Bytes b = ftyp(std::string("heic\0\0\0\0", 8)); b[3] = 200; return b; }(), 0},
      {"HEIF with a JPEG marker early", heifWithJpegMarker, ioHEIF},
      {"WebP", fixtures::Webp(4, 4, 1, opaque), ioWEBP},
      {"RIFF of another kind", Bytes{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"JPEG XL code stream", fixtures::Jxl(4, 4, 1, opaque), ioJXL},
      {"JPEG XL container", Bytes{0, 0, 0, 12, 'J', 'X', 'L', ' ', 13, 10, 0x87, 10, 0, 0, 0, 0}, ioJXL},
  };
  for (const auto& [name, bytes, code] : cases) {
    TPxReadStream stream(bytes);
    EXPECT_EQ(FindStreamFormat(stream), code) << name;
  }
  for (const auto& [ext, code] :
       std::vector<std::pair<std::string, int32_t>>{{"heic", ioHEIF}, {"HEIF", ioHEIF}, {"avif", ioAVIF},
                                                    {"webp", ioWEBP}, {"jxl", ioJXL}}) {
    const TPxFileFormatInfo* row = FileFormatByExtension(ext);
    EXPECT_EQ(row ? row->FileType : 0, code) << ext;
  }
  EXPECT_TRUE(FileFormatInfo(ioWEBP)->WriteAble);
  EXPECT_TRUE(FileFormatInfo(ioAVIF)->WriteAble);
  EXPECT_FALSE(FileFormatInfo(ioHEIF)->WriteAble);
}

// --- the palette ----------------------------------------------------------------

class ModernInsert : public fixtures::PaletteInsertTest {
 protected:
  ModernInsert() : PaletteInsertTest("modern") {}
};

TEST_F(ModernInsert, EveryTopLevelHeifImageIsAnEntryThePrimaryFirst) {
  for (const bool avif : {false, true}) {
    SCOPED_TRACE(avif ? "AVIF" : "HEIC");
    view_.RemoveAllEntries();
    // The second picture is the primary one.
    const Bytes file = fixtures::Heif({HeifPicture{64, 48, kRed}, HeifPicture{48, 64, kBlue}}, avif, 1);
    Insert(Write(avif ? "two.avif" : "two.heic", file));
    ASSERT_EQ(view_.EntryCount(), 2);
    EXPECT_FALSE(io().Aborting());
    const TPxBitmap primary = Entry(0), other = Entry(1);
    EXPECT_EQ(primary.Width(), 48);
    EXPECT_EQ(other.Width(), 64);
    EXPECT_TRUE(Near(primary.PixelRGB(20, 30), kBlue, 8)) << Text(primary.PixelRGB(20, 30));
    EXPECT_TRUE(Near(other.PixelRGB(30, 20), kRed, 8)) << Text(other.PixelRGB(30, 20));
    EXPECT_EQ(io().EntryParams(0)->FileType, avif ? ioAVIF : ioHEIF);
    EXPECT_EQ(io().EntryParams(1)->ImageIndex, 1);
  }
}

TEST_F(ModernInsert, AnimatedWebpGivesEveryFrameAsShownWithItsDuration) {
  // Frame 0 red; frame 1 adds a blue square at the top left; frame 2 a
  // green one at the bottom right, the blue staying. The encoder stores
  // only what changes, so the frames must be composed to look like this.
  const auto canvas = [](int frame, int x, int y, uint8_t* p) {
    TRGB c = kRed;
    if (frame >= 1 && x < 8 && y < 8) c = kBlue;
    if (frame >= 2 && x >= 16 && y >= 8) c = kGreen;
    p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
  };
  Insert(Write("three.webp", fixtures::Webp(24, 16, 3, canvas, 250)));
  ASSERT_EQ(view_.EntryCount(), 3);
  for (int f = 0; f < 3; ++f) {
    const TPxBitmap frame = Entry(f);
    ASSERT_EQ(frame.Width(), 24) << f;
    ASSERT_EQ(frame.Height(), 16) << f;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 24; ++x) {
        uint8_t p[4];
        canvas(f, x, y, p);
        ASSERT_EQ(frame.PixelRGB(x, y), (TRGB{p[0], p[1], p[2]})) << f << " " << x << "," << y;
      }
    EXPECT_EQ(view_.EntryDelay(f), 250) << f;
    EXPECT_EQ(io().EntryParams(f)->FileType, ioWEBP);
  }
}

TEST_F(ModernInsert, JpegXlFramesWithTransparency) {
  const auto canvas = [](int frame, int x, int, uint8_t* p) {
    p[0] = frame ? 200 : 10, p[1] = 100, p[2] = frame ? 10 : 200, p[3] = x < 4 ? 0 : 255;
  };
  Insert(Write("two.jxl", fixtures::Jxl(12, 6, 2, canvas)));
  ASSERT_EQ(view_.EntryCount(), 2);
  for (int f = 0; f < 2; ++f) {
    const TPxBitmap frame = Entry(f);
    ASSERT_EQ(frame.Width(), 12);
    EXPECT_EQ(frame.PixelRGB(8, 3), f ? (TRGB{200, 100, 10}) : (TRGB{10, 100, 200})) << f;
    ASSERT_TRUE(frame.HasAlphaChannel());
    EXPECT_EQ(frame.AlphaChannelOrNull()->Scanline(3)[1], 0);
    EXPECT_EQ(frame.AlphaChannelOrNull()->Scanline(3)[8], 255);
  }
}

// --- decoding ---------------------------------------------------------------------

TEST(ModernRead, DeepAvifSamplesAreReducedToEightBits) {
  for (const int bits : {10, 12}) {
    const Bytes file = fixtures::Heif({HeifPicture{64, 48, kGreen, true}}, true, 0, bits);
    ASSERT_EQ(fixtures::HeifLumaBits(file), bits);
    TPxBitmap bitmap;
    TPxImageIO io;
    io.SetBitmap(&bitmap);
    ASSERT_TRUE(Read(file, io)) << bits;
    EXPECT_EQ(bitmap.PixelFormat(), pxpf24RGB);
    EXPECT_EQ(io.Params().FileType, ioAVIF);
    EXPECT_TRUE(Near(bitmap.PixelRGB(40, 30), kGreen, 6)) << bits << " " << Text(bitmap.PixelRGB(40, 30));
    EXPECT_TRUE(Near(bitmap.PixelRGB(3, 3), kWhite, 6)) << bits << " " << Text(bitmap.PixelRGB(3, 3));
  }
}

TEST(ModernRead, HeifTransparencyAndItsOwnRotation) {
  // Stored 64 × 48 with the white corner at the top left, to be shown a
  // quarter turn clockwise: 48 × 64 with the corner at the top right.
  const Bytes file = fixtures::Heif({HeifPicture{64, 48, kRed, true, true}}, false, 0, 8, 6);
  TPxBitmap bitmap;
  TPxImageIO io;
  io.SetBitmap(&bitmap);
  ASSERT_TRUE(Read(file, io));
  ASSERT_EQ(bitmap.Width(), 48);
  ASSERT_EQ(bitmap.Height(), 64);
  EXPECT_TRUE(Near(bitmap.PixelRGB(44, 3), kWhite, 10)) << Text(bitmap.PixelRGB(44, 3));
  EXPECT_TRUE(Near(bitmap.PixelRGB(3, 3), kRed, 10)) << Text(bitmap.PixelRGB(3, 3));
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_NEAR(bitmap.AlphaChannelOrNull()->Scanline(30)[20], 128, 3);
}

// The upright picture of the orientation tests: four 8 × 8 blocks across and
// two down, each its own colour.
TRGB Upright(int x, int y) {
  static const TRGB blocks[8] = {{0, 0, 255},   {0, 255, 0},   {255, 0, 0},     {0, 255, 255},
                                 {255, 0, 255}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0}};
  return blocks[(y / 8) * 4 + x / 8];
}

// The stored picture for an orientation, from the tag's definition: where
// the stored row 0 and column 0 show in the upright picture.
TRGB Stored(int orientation, int c, int r) {
  constexpr int W = 32, H = 16;
  switch (orientation) {
    case 1: return Upright(c, r);                  // row 0 top, column 0 left
    case 2: return Upright(W - 1 - c, r);          // row 0 top, column 0 right
    case 3: return Upright(W - 1 - c, H - 1 - r);  // row 0 bottom, column 0 right
    case 4: return Upright(c, H - 1 - r);          // row 0 bottom, column 0 left
    case 5: return Upright(r, c);                  // row 0 left, column 0 top
    case 6: return Upright(W - 1 - r, c);          // row 0 right, column 0 top
    case 7: return Upright(W - 1 - r, H - 1 - c);  // row 0 right, column 0 bottom
    default: return Upright(r, H - 1 - c);         // row 0 left, column 0 bottom
  }
}

TEST(ModernRead, EveryOrientationReadsAsTheSameUprightPicture) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const bool turned = orientation >= 5;
    const int w = turned ? 16 : 32, h = turned ? 32 : 16;
    const auto stored = [orientation](int x, int y) { return Stored(orientation, x, y); };
    const auto webpStored = [&](int, int x, int y, uint8_t* p) {
      const TRGB c = stored(x, y);
      p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
    };
    const std::vector<std::tuple<std::string, Bytes, int>> files = {
        {"JPEG", fixtures::JpegTagged(w, h, stored, orientation, {}, 72, 144), 12},
        {"TIFF", fixtures::TiffTagged(w, h, stored, orientation, {}, 72, 144), 0},
        {"WebP", fixtures::Webp(w, h, 1, webpStored, 100, orientation), 0},
    };
    for (const auto& [kind, bytes, tolerance] : files) {
      SCOPED_TRACE(kind + " orientation " + std::to_string(orientation));
      TPxBitmap bitmap;
      TPxImageIO io;
      io.SetBitmap(&bitmap);
      ASSERT_TRUE(Read(bytes, io));
      ASSERT_EQ(bitmap.Width(), 32);
      ASSERT_EQ(bitmap.Height(), 16);
      EXPECT_EQ(io.Params().Width, 32);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
          ASSERT_TRUE(Near(bitmap.PixelRGB(x, y), Upright(x, y), tolerance))
              << x << "," << y << " " << Text(bitmap.PixelRGB(x, y));
      if (kind != "WebP") {
        EXPECT_EQ(io.Params().DpiX, turned ? 144 : 72);
        EXPECT_EQ(io.Params().DpiY, turned ? 72 : 144);
      }
    }
  }
}

TEST(ModernRead, EmbeddedProfilesAreConvertedToSrgb) {
  // A colour well inside sRGB, stored as its wide-gamut equivalent: read
  // with the profile it is the sRGB colour again; read without one it is
  // plainly different.
  const TRGB srgb{60, 170, 90};
  const TRGB wide = fixtures::SrgbToWideGamut(srgb);
  ASSERT_FALSE(Near(wide, srgb, 15)) << Text(wide);
  const Bytes icc = fixtures::WideGamutProfile();
  const auto solid = [wide](int, int) { return wide; };
  const std::vector<std::tuple<std::string, Bytes, Bytes>> cases = {
      {"JPEG", fixtures::JpegTagged(16, 16, solid, 0, icc), fixtures::JpegTagged(16, 16, solid, 0)},
      {"PNG", fixtures::PngWithProfile(16, 16, solid, icc), fixtures::Png(1, 1, 2, 8)},
      {"TIFF", fixtures::TiffTagged(16, 16, solid, 0, icc), fixtures::TiffTagged(16, 16, solid, 0)},
  };
  for (const auto& [kind, tagged, plain] : cases) {
    TPxBitmap bitmap;
    TPxImageIO io;
    io.SetBitmap(&bitmap);
    ASSERT_TRUE(Read(tagged, io)) << kind;
    EXPECT_TRUE(Near(bitmap.PixelRGB(8, 8), srgb, 3)) << kind << " " << Text(bitmap.PixelRGB(8, 8));
    if (kind != "PNG") {
      ASSERT_TRUE(Read(plain, io)) << kind;
      EXPECT_TRUE(Near(bitmap.PixelRGB(8, 8), wide, 3)) << kind << " " << Text(bitmap.PixelRGB(8, 8));
    }
  }
}

TEST(ModernRead, AnEmbeddedCmykProfileReplacesThePressProfile) {
  // 50 % cyan. The embedded profile prints inks by the plain formula, so
  // the picture reads as (128, 255, 255); the press profile gives another
  // colour.
  ASSERT_TRUE(CmykTransformAvailable());
  const uint8_t stored[4] = {127, 255, 255, 255};
  TPxBitmap bitmap;
  TPxImageIO io;
  io.SetBitmap(&bitmap);
  ASSERT_TRUE(Read(fixtures::CmykJpegWithProfile(8, 8, stored, fixtures::PlainCmykProfile()), io));
  const TRGB embedded = bitmap.PixelRGB(4, 4);
  EXPECT_TRUE(Near(embedded, TRGB{255, 255, 128}, 4)) << Text(embedded);
  ASSERT_TRUE(Read(fixtures::CmykJpegWithProfile(8, 8, stored, {}), io));
  EXPECT_FALSE(Near(bitmap.PixelRGB(4, 4), embedded, 10)) << Text(bitmap.PixelRGB(4, 4));
}

TEST(ModernRead, DamagedAndOversizedFilesFailCleanly) {
  const auto opaque = [](int, int x, int y, uint8_t* p) { p[0] = uint8_t(x * 9), p[1] = uint8_t(y * 7), p[2] = 50, p[3] = 255; };
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"HEIC", fixtures::Heif({HeifPicture{}}, false)},
      {"AVIF", fixtures::Heif({HeifPicture{}}, true)},
      {"WebP", fixtures::Webp(64, 48, 2, opaque)},
      {"JPEG XL", fixtures::Jxl(64, 48, 1, opaque)},
  };
  for (const auto& [kind, bytes] : files) {
    TPxBitmap bitmap;
    TPxImageIO io;
    io.SetBitmap(&bitmap);
    ASSERT_TRUE(Read(bytes, io)) << kind;
    for (const size_t keep : {bytes.size() / 2, size_t{40}, size_t{12}}) {
      const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
      TPxReadStream stream(cut);
      EXPECT_FALSE(io.LoadFromStream(stream, FileFormatByExtension(kind == "JPEG XL" ? "jxl" : kind)->FileType))
          << kind << " cut to " << keep;
    }
    // A picture of more pixels than the limit is refused before decoding.
    SetMaxImagePixels(64 * 48 - 1);
    EXPECT_FALSE(Read(bytes, io)) << kind;
    SetMaxImagePixels(kDefaultMaxImagePixels);
  }
}

// What the process writes to standard error while `work` runs.
std::string StandardErrorOf(const std::function<void()>& work) {
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(capture), STDERR_FILENO);
  work();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string text(static_cast<size_t>(std::ftell(capture)), '\0');
  std::rewind(capture);
  text.resize(std::fread(text.data(), 1, text.size(), capture));
  std::fclose(capture);
  return text;
}

// libjxl prints a line for each check a damaged file fails; none of them
// reaches standard error, read alone or frame by frame.
TEST_F(ModernInsert, ADamagedJpegXlPrintsNothing) {
  const auto opaque = [](int, int x, int y, uint8_t* p) { p[0] = uint8_t(x * 9), p[1] = uint8_t(y * 7), p[2] = 50, p[3] = 255; };
  const Bytes whole = fixtures::Jxl(64, 48, 3, opaque);
  std::vector<Bytes> damaged;
  for (const size_t keep : {whole.size() / 3, whole.size() / 2, whole.size() - 9}) damaged.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
  for (const size_t at : {whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4}) {
    Bytes flipped = whole;
    for (size_t k = at; k < at + 8 && k < flipped.size(); ++k) flipped[k] ^= 0x5A;
    damaged.push_back(std::move(flipped));
  }
  const std::string printed = StandardErrorOf([&] {
    for (const Bytes& bytes : damaged) {
      TPxBitmap bitmap;
      TPxImageIO io;
      io.SetBitmap(&bitmap);
      Read(bytes, io);
      Insert(Write("damaged.jxl", bytes));
    }
  });
  EXPECT_EQ(printed, "");
}

// --- writing ---------------------------------------------------------------------

TEST_F(ModernInsert, PagesSavedAsWebpAndAvifReadBackAsThePage) {
  TPxBitmap page(40, 24, pxpf24RGB);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const TRGB c = x < 20 ? kRed : (y < 12 ? kGreen : kBlue);
      std::memcpy(page.Scanline(y) + 3 * x, &c, 3);
    }
  TIOParamsVals params;
  params.JpegQuality = 95;
  for (const auto& [name, code] : std::vector<std::pair<std::string, int32_t>>{{"page.webp", ioWEBP}, {"page.avif", ioAVIF}}) {
    const std::string path = folder_.Path(name);
    ASSERT_TRUE(WriteImageFile(page, params, path)) << name;
    EXPECT_EQ(FindFileFormat(path), code) << name;
    TPxBitmap read;
    TPxImageIO io;
    io.SetBitmap(&read);
    ASSERT_TRUE(io.LoadFromFile(path)) << name;
    ASSERT_EQ(read.Width(), 40);
    ASSERT_EQ(read.Height(), 24);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {30, 5}, {30, 20}})
      EXPECT_TRUE(Near(read.PixelRGB(x, y), page.PixelRGB(x, y), 10)) << name << " " << Text(read.PixelRGB(x, y));
  }
  // WebP's own limit is a clear error, and no file appears.
  const std::string wide = folder_.Path("wide.webp");
  try {
    WriteImageFile(TPxBitmap(16384, 1, pxpf24RGB), params, wide);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find("16383"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(wide));
}

}  // namespace
}  // namespace quill
