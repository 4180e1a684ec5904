// Each format's bytes as written for a page record, read back by the codec
// libraries' own decoders (or, for the simple formats, decoded here).
#include <gif_lib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>

#include "output/pximagewriter.h"
#include "imageformats/neuquant.h"
#include "writertesting.h"

namespace quill {
namespace {

using testing_output::BE32;
using testing_output::Compare;
using testing_output::GradientPage;
using testing_output::LE16;
using testing_output::LE32;
using testing_output::OutputFolder;
using testing_output::PixelsOf;
using testing_output::ReadFile;

// Each test writes into this fixture's folder through Path, so a file can be read back later by
// the same name that Write used.
class Formats : public OutputFolder {
 protected:
  // Writes `page` with the record's parameters, or with a default record when none are given. If
  // WriteImageFile returns false, a non-fatal failure naming the file is recorded. The path is
  // returned either way, so the decoder that reads it next reports its own failure.
  std::string Write(const TPxBitmap& page, const std::string& name, const TIOParamsVals& params = {}) {
    const std::string path = Path(name);
    EXPECT_TRUE(WriteImageFile(page, params, path)) << name;
    return path;
  }
};

// A page of exactly 256 colours, black among them at index 37 of first
// appearance; each colour shows once in the first 16 rows, then repeats.
TPxBitmap Page256() {
  // The page is 16 × 20 = 320 pixels, so 256 distinct colours fill the first 16 rows and the last
  // 4 rows repeat colours 0 to 63.
  TPxBitmap page(16, 20, pxpf24RGB);
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < 16; ++x) {
      // n counts pixels along the rows and wraps at 256. For example, pixel (5, 2) gives n = 2 ×
      // 16 + 5 = 37, the black one, and pixel (3, 17) gives n = 275 % 256 = 19, repeating row 1.
      const int n = (y * 16 + x) % 256;
      uint8_t* p = page.Scanline(y) + 3 * x;
      // 255 - n is different for every n from 0 to 255, so no two colours match. It is 0 only at n
      // = 255, whose other bytes are 249 and 128, so black appears only at n = 37.
      p[0] = static_cast<uint8_t>(n == 37 ? 0 : 255 - n);
      // n * 7 wraps modulo 256 through the cast, e.g. n = 255 gives 1785 - 1536 = 249.
      p[1] = static_cast<uint8_t>(n == 37 ? 0 : n * 7);
      p[2] = static_cast<uint8_t>(n == 37 ? 0 : 1 + n / 2);
    }
  return page;
}

// --- GIF ------------------------------------------------------------------------

struct TDecodedGif {
  // Three bytes per pixel in the same order as PixelsOf, so a decoded image compares directly with
  // the page written.
  std::vector<uint8_t> pixels;  // blue, green, red
  // These keep their defaults, with background -1 and no colours, when giflib rejects the file.
  int width = 0, height = 0, background = -1, colors = 0;
  // The global colour table, each entry turned into TRGB{b, g, r} to match the page's byte order.
  std::vector<TRGB> palette;
};

// Reads the whole file with DGifSlurp and expands the first image's indices through the global
// table. A file that giflib cannot open or read, one with more than one image, or one without a
// global table adds a test failure and returns an empty result.
TDecodedGif DecodeGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  TDecodedGif d;
  // The checks run in order and stop at the first that fails, so DGifSlurp runs only on an opened
  // file, and the image and table are used only once the slurp succeeds.
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1 || gif->SColorMap == nullptr) {
    if (gif) DGifCloseFile(gif, &error);
    ADD_FAILURE() << "giflib cannot read " << path;
    return d;
  }
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  d.background = gif->SBackGroundColor;
  d.colors = gif->SColorMap->ColorCount;
  for (int i = 0; i < d.colors; ++i) {
    const GifColorType c = gif->SColorMap->Colors[i];
    d.palette.push_back(TRGB{c.Blue, c.Green, c.Red});
  }
  // Only the descriptor's width × height indices are expanded. at() throws on an index past the
  // table instead of reading beyond it.
  const SavedImage& image = gif->SavedImages[0];
  for (int i = 0; i < image.ImageDesc.Width * image.ImageDesc.Height; ++i) {
    const TRGB c = d.palette.at(image.RasterBits[i]);
    d.pixels.insert(d.pixels.end(), {c.b, c.g, c.r});
  }
  DGifCloseFile(gif, &error);
  return d;
}

// Writes the 256-colour page and expects every pixel back unchanged. Palette entry n must equal
// the pixel where colour n first appears, at row n / 16 and column n % 16.
TEST_F(Formats, GifOfAtMost256ColoursKeepsThemExactlyInOrderOfFirstAppearance) {
  const TPxBitmap page = Page256();
  const std::string path = Write(page, "page.gif");
  const TDecodedGif d = DecodeGif(path);
  EXPECT_EQ(d.pixels, PixelsOf(page));
  // This is an assertion because the loop below reads palette entries 0 to 255.
  ASSERT_EQ(d.colors, 256);
  for (int n = 0; n < 256; ++n)
    EXPECT_EQ(d.palette[size_t(n)], reinterpret_cast<const TRGB*>(page.Scanline(n / 16))[n % 16]) << n;

  // The headers byte for byte: screen, table of 256 entries of 8 bits,
  // background = black's index, graphic control extension with disposal 2
  // and black's index, image descriptor at 0, 0 without interlace.
  const std::vector<uint8_t> b = ReadFile(path);
  // The signature must be the 89a one, which the graphic control extension needs.
  EXPECT_EQ(std::string(b.begin(), b.begin() + 6), "GIF89a");
  // The logical screen width and height, little-endian, follow the signature.
  EXPECT_EQ(LE16(b, 6), 16u);
  EXPECT_EQ(LE16(b, 8), 20u);
  // 0xF7 sets the global-table flag, a colour resolution of 8 bits, no sorting, and a table size
  // field of 7, meaning 2^(7+1) = 256 entries.
  EXPECT_EQ(b[10], 0xF7);
  // The background index is black's place in the table.
  EXPECT_EQ(b[11], 37);
  // No pixel aspect ratio.
  EXPECT_EQ(b[12], 0);
  // The extension follows the 13-byte header and the table of 256 × 3 = 768 bytes.
  const size_t gce = 13 + 768;
  const std::vector<uint8_t> control(b.begin() + gce, b.begin() + gce + 8);
  // The bytes are: introducer, control label, block size 4, a packed byte with disposal 2 in bits
  // 2 to 4 and the transparency flag clear, a zero delay, index 37, and the block terminator.
  EXPECT_EQ(control, (std::vector<uint8_t>{0x21, 0xF9, 4, 2 << 2, 0, 0, 37, 0}));
  const std::vector<uint8_t> descriptor(b.begin() + gce + 8, b.begin() + gce + 18);
  // The descriptor is: separator, left and top at 0, width 16, height 20, and a packed byte of 0,
  // which means no local table and no interlace.
  EXPECT_EQ(descriptor, (std::vector<uint8_t>{0x2C, 0, 0, 0, 0, 16, 0, 20, 0, 0}));
  // The minimum code size is 8, since the table has 256 entries.
  EXPECT_EQ(b[gce + 18], 8) << "LZW minimum code size";
  // The file ends with the trailer byte.
  EXPECT_EQ(b.back(), 0x3B);
}

// The gradient page cannot be held exactly in 256 colours, as the Exact check below confirms. The
// decoded GIF must stay within a mean of 5 and a largest difference of 40 per channel value.
TEST_F(Formats, GifOfAPhotographIsReducedByNeuQuantAndMappedToTheNearestEntries) {
  const TPxBitmap page = GradientPage(240, 180);
  const TDecodedGif d = DecodeGif(Write(page, "photo.gif"));
  ASSERT_EQ(d.width, 240);
  const auto difference = Compare(d.pixels, PixelsOf(page));
  EXPECT_LT(difference.mean, 5.0) << "median cut and ImageMagick reach 4.0 and 3.5 on this page";
  EXPECT_LT(difference.largest, 40);
  // Background: the entry nearest to black.
  int best = 1 << 30;
  for (const TRGB& c : d.palette) best = std::min(best, c.r * c.r + c.g * c.g + c.b * c.b);
  const TRGB bg = d.palette.at(size_t(d.background));
  EXPECT_EQ(bg.r * bg.r + bg.g * bg.g + bg.b * bg.b, best);

  // Every index is the nearest entry to its pixel.
  const writers::TReducedPage reduced = writers::ReduceTo256Colors(page);
  EXPECT_FALSE(reduced.Exact);
  // Every 97th pixel is sampled. i / 240 and i % 240 turn the flat index into a row and column of
  // the 240-wide page, e.g. i = 291 is row 1, column 51.
  for (size_t i = 0; i < reduced.Index.size(); i += 97) {
    const TRGB p = reinterpret_cast<const TRGB*>(page.Scanline(int(i / 240)))[i % 240];
    auto distance = [&](TRGB c) { return (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) + (c.b - p.b) * (c.b - p.b); };
    int nearest = 1 << 30;
    for (const TRGB& c : reduced.Palette) nearest = std::min(nearest, distance(c));
    // Assertion stops the loop at the first index that is not the nearest, instead of reporting
    // every later sample.
    ASSERT_EQ(distance(reduced.Palette[reduced.Index[i]]), nearest) << i;
  }
}

// The factor is checked at 1999 and 2000 pixels, where it first leaves 1. It is also checked where
// a raw value of 2.703 rounds up to 3, and at page sizes big enough to be held at the cap of 30. A
// single pixel still gets 1.
TEST(NeuQuant, SamplingFactorFollowsThePixelCountWithinOneToThirty) {
  EXPECT_EQ(writers::NeuQuantSamplingFactor(2480LL * 3508), 30);  // the cap (766 before it)
  EXPECT_EQ(writers::NeuQuantSamplingFactor(400 * 400), 16);
  EXPECT_EQ(writers::NeuQuantSamplingFactor(1999), 1);
  EXPECT_EQ(writers::NeuQuantSamplingFactor(1), 1);
  EXPECT_EQ(writers::NeuQuantSamplingFactor(2000), 2);
  EXPECT_EQ(writers::NeuQuantSamplingFactor(100 * 100), 3);  // 2.703 rounds up
  EXPECT_EQ(writers::NeuQuantSamplingFactor(2100 * 2970), 30);
}

// --- TIFF -------------------------------------------------------------------------

// The pixels libtiff decodes, blue, green, red, whatever the compression.
std::vector<uint8_t> DecodeTiff(const std::string& path) {
  // Returns an empty vector when libtiff cannot open the file or TIFFReadRGBAImageOriented fails,
  // so a comparison with the page then fails.
  std::vector<uint8_t> pixels;
  // Removing the warning handler keeps libtiff's warnings out of the test output.
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (tiff == nullptr) return pixels;
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // One packed 32-bit value per pixel. The size_t cast keeps width × height from overflowing int
  // arithmetic.
  std::vector<uint32_t> abgr(size_t(width) * height);
  // ORIENTATION_TOPLEFT returns rows top first, matching the page. TIFFGetB, TIFFGetG and TIFFGetR
  // pull the channels out of each packed value.
  if (TIFFReadRGBAImageOriented(tiff, width, height, abgr.data(), ORIENTATION_TOPLEFT, 0))
    for (uint32_t v : abgr) pixels.insert(pixels.end(), {uint8_t(TIFFGetB(v)), uint8_t(TIFFGetG(v)), uint8_t(TIFFGetR(v))});
  TIFFClose(tiff);
  return pixels;
}

// Reads the tags directly to pin the writer's exact choices, then reads the rows back one scanline
// at a time.
TEST_F(Formats, TiffIsLittleEndianUncompressedRgbWithZeroRationalResolutionsInInches) {
  const TPxBitmap page = GradientPage(57, 31);
  const std::string path = Write(page, "page.tif");
  // 'I' opens the "II" byte-order mark, meaning little-endian.
  EXPECT_EQ(ReadFile(path).at(0), 'I');
  TIFFSetWarningHandler(nullptr);
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 0, compression = 0, photometric = 0, unit = 0, planar = 0;
  // The resolutions start at -1 so that a value of 0 can only come from the file.
  float xres = -1, yres = -1;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &planar);
  // The resolution tags must be present as well as zero, so these checks use the return of
  // TIFFGetField.
  EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres));
  EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres));
  TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  EXPECT_EQ(width, 57u);
  EXPECT_EQ(height, 31u);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(samples, 3);
  EXPECT_EQ(compression, COMPRESSION_NONE);
  EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
  EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
  EXPECT_EQ(xres, 0.0f);
  EXPECT_EQ(yres, 0.0f);
  EXPECT_EQ(unit, RESUNIT_INCH);
  EXPECT_EQ(TIFFNumberOfDirectories(tiff), 1);
  // For contiguous 8-bit RGB a scanline holds 57 × 3 = 171 bytes.
  std::vector<uint8_t> pixels, row(TIFFScanlineSize(tiff));
  for (uint32_t y = 0; y < height; ++y) {
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), y, 0), 1);
    // The file stores red, green, blue; swapping the first and third bytes gives PixelsOf's order.
    for (size_t x = 0; x < row.size(); x += 3) pixels.insert(pixels.end(), {row[x + 2], row[x + 1], row[x]});
  }
  TIFFClose(tiff);
  EXPECT_EQ(pixels, PixelsOf(page));
}

// Every page is written in each of the 12 extensions, and only a non-empty file is required. The
// GIF and TIFF files are then decoded to check their pixels.
TEST_F(Formats, TinyPagesAreWrittenInEveryFormat) {
  // 1 x 1, single rows and columns, and a small page of 300 colours, which
  // NeuQuant learns from with every pixel sampled.
  TPxBitmap colours(20, 15, pxpf24RGB);
  // Both x and y can be recovered from the first two bytes, so all 20 × 15 = 300 pixels differ.
  // That is more colours than a GIF can hold.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = colours.Scanline(y) + 3 * x;
      p[0] = uint8_t(x * 12), p[1] = uint8_t(y * 17), p[2] = uint8_t((x * 7 + y * 5) % 256);
    }
  // A brace list of bitmaps; each iteration binds `page` to one of the four.
  for (const TPxBitmap& page : {GradientPage(1, 1), GradientPage(9, 1), GradientPage(1, 9), colours}) {
    for (const char* extension : {".jpg", ".gif", ".tif", ".pcx", ".png", ".bmp", ".jp2", ".j2k", ".tga", ".ppm",
                                  ".pgm", ".pbm"}) {
      // The name holds the size and extension, e.g. "9x1.gif", so each size writes its own files.
      const std::string name = std::to_string(page.Width()) + "x" + std::to_string(page.Height()) + extension;
      Write(page, name);
      EXPECT_FALSE(ReadFile(Path(name)).empty()) << name;
    }
    // Reads back the GIF just written under the same name.
    const TDecodedGif gif = DecodeGif(Path(std::to_string(page.Width()) + "x" + std::to_string(page.Height()) + ".gif"));
    // NeuQuant learns little from 300 samples: close, not exact.
    EXPECT_LE(Compare(gif.pixels, PixelsOf(page)).mean, page.Width() == 20 ? 12.0 : 0.0) << page.Width();
    const std::string tif = Path(std::to_string(page.Width()) + "x" + std::to_string(page.Height()) + ".tif");
    // Uncompressed TIFF must be exact for every size, including single rows and columns.
    EXPECT_EQ(DecodeTiff(tif), PixelsOf(page)) << page.Width();
  }
}

// Each record option must still give the page back within its tolerance. The compression tags, the
// description and the GIF interlace bit are then checked in the files.
TEST_F(Formats, TheRecordsOtherEncodingOptionsStillGiveThePageBack) {
  const TPxBitmap page = GradientPage(61, 43);
  const TPxBitmap small = Page256();
  struct Case {
    const char* name;
    // A captureless lambda converts to this plain function pointer, so each case sets only its own
    // fields on a fresh record.
    void (*set)(TIOParamsVals&);
    double tolerance;  // mean difference per channel value
  };
  // The loop after the cases shows which compression each TiffCompression number leaves in the
  // file. The fax case stays uncompressed for a colour page.
  const Case cases[] = {
      {"lzw.tif", [](TIOParamsVals& p) { p.TiffCompression = 5; }, 0},
      {"packbits.tif", [](TIOParamsVals& p) { p.TiffCompression = 8; }, 0},
      {"deflate.tif", [](TIOParamsVals& p) { p.TiffCompression = 9; }, 0},
      {"zip.tif", [](TIOParamsVals& p) { p.TiffCompression = 10; }, 0},
      {"fax.tif", [](TIOParamsVals& p) { p.TiffCompression = 4; }, 0},  // colour: uncompressed
      {"jpeg.tif", [](TIOParamsVals& p) { p.TiffCompression = 7; }, 3},
      {"described.tif", [](TIOParamsVals& p) { p.TiffImageDescription = "Album, page 1"; }, 0},
      {"sub.png", [](TIOParamsVals& p) { p.PngFilter = 1; }, 0},
      {"paeth.png", [](TIOParamsVals& p) { p.PngFilter = 2; p.PngCompression = 9; }, 0},
      {"adam7.png", [](TIOParamsVals& p) { p.PngInterlaced = true; }, 0},
      {"interlaced.gif", [](TIOParamsVals& p) { p.GifInterlaced = true; }, 0},
      {"os2.bmp", [](TIOParamsVals& p) { p.BmpVersion = 2; }, 0},
      {"os2v2.bmp", [](TIOParamsVals& p) { p.BmpVersion = 3; }, 0},
  };
  for (const Case& c : cases) {
    TIOParamsVals params;
    c.set(params);
    const std::string name = c.name;
    // GIF cases use the 256-colour page, so they can be exact and keep a tolerance of 0.
    const bool gif = name.ends_with(".gif");
    const TPxBitmap& source = gif ? small : page;
    const std::string path = Write(source, name, params);
    std::vector<uint8_t> pixels;
    if (name.ends_with(".tif")) pixels = DecodeTiff(path);
    if (gif) pixels = DecodeGif(path).pixels;
    // libpng's simplified API converts to blue, green, red. If the header cannot be read, pixels
    // stays empty.
    if (name.ends_with(".png")) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (png_image_begin_read_from_file(&image, path.c_str())) {
        image.format = PNG_FORMAT_BGR;
        pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
      }
    }
    if (name.ends_with(".bmp")) {
      const std::vector<uint8_t> b = ReadFile(path);
      // The pixel data offset is read from the file header. Each row takes RowStride bytes, of
      // which only width × 3 are pixels.
      const size_t offset = LE32(b, 10), stride = RowStride(page.Width(), 24);
      // BMP rows are stored bottom-up, so the loop walks y downwards. If the file is too short for
      // all rows, nothing is copied and pixels stays empty.
      for (int y = page.Height() - 1; y >= 0 && offset + stride * page.Height() <= b.size(); --y)
        pixels.insert(pixels.end(), b.begin() + offset + stride * y, b.begin() + offset + stride * y + page.Width() * 3);
    }
    const auto difference = Compare(pixels, PixelsOf(source));
    EXPECT_LE(difference.mean, c.tolerance) << name;
  }
  // The deflate case has no entry here; zip.tif is the one expected to carry COMPRESSION_DEFLATE.
  for (const auto& [name, expected] : {std::pair{"lzw.tif", COMPRESSION_LZW}, std::pair{"packbits.tif", COMPRESSION_PACKBITS},
                                       std::pair{"zip.tif", COMPRESSION_DEFLATE}, std::pair{"fax.tif", COMPRESSION_NONE},
                                       std::pair{"jpeg.tif", COMPRESSION_JPEG}}) {
    TIFF* t = TIFFOpen(Path(name).c_str(), "r");
    ASSERT_NE(t, nullptr) << name;
    uint16_t compression = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    EXPECT_EQ(compression, expected) << name;
    TIFFClose(t);
  }
  TIFF* tiff = TIFFOpen(Path("described.tif").c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  const char* description = nullptr;
  EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description));
  EXPECT_STREQ(description, "Album, page 1");
  TIFFClose(tiff);
  const std::vector<uint8_t> gif = ReadFile(Path("interlaced.gif"));
  // 13 + 768 + 8 is where the image descriptor starts, and its 10th byte (index 9) is the packed
  // field. 0x40 is the interlace bit with no local table.
  EXPECT_EQ(gif.at(13 + 768 + 8 + 9), 0x40) << "the interlace flag";
}

// --- PNG ----------------------------------------------------------------------------

TEST_F(Formats, PngIsRgbWithNoRowFilterAZeroPhysAndABlackBackground) {
  // Decodes with libpng, then walks the raw chunks to check their order and fields, and inflates
  // IDAT to read each row's filter byte.
  const TPxBitmap page = GradientPage(45, 28);
  const std::string path = Write(page, "page.png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(pixels, PixelsOf(page));

  // The chunks in order, and the rows' filter bytes inside the inflated data.
  const std::vector<uint8_t> b = ReadFile(path);
  std::vector<std::string> chunks;
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 8 <= b.size();) {
    const uint32_t length = BE32(b, at);
    const std::string type(b.begin() + at + 4, b.begin() + at + 8);
    chunks.push_back(type);
    const auto data = b.begin() + at + 8;
    // IHDR holds width and height in 4 bytes each, then depth at 8, colour type at 9 and interlace
    // method at 12.
    if (type == "IHDR") {
      EXPECT_EQ(data[8], 8) << "bit depth";
      EXPECT_EQ(data[9], 2) << "colour type RGB";
      EXPECT_EQ(data[12], 0) << "not interlaced";
    }
    if (type == "pHYs") {
      // pHYs holds 4 bytes of x and 4 of y pixels per unit, then a unit byte where 1 means the
      // metre.
      EXPECT_EQ(std::vector<uint8_t>(data, data + 9), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1}))
          << "0 x 0 pixels per metre";
    }
    if (type == "bKGD") {
      // For RGB, bKGD is three 16-bit samples, 6 bytes in all.
      EXPECT_EQ(std::vector<uint8_t>(data, data + 6), std::vector<uint8_t>(6, 0)) << "black";
    }
    // IDAT data may be split across chunks; concatenating them gives one zlib stream.
    if (type == "IDAT") idat.insert(idat.end(), data, data + length);
    at += 12 + length;
  }
  EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "bKGD", "pHYs", "IDAT", "IEND"}));
  // Each row is 1 filter byte plus 45 × 3 pixel bytes = 136 bytes; 28 rows make 3808.
  std::vector<uint8_t> raw((45 * 3 + 1) * 28);
  uLongf rawSize = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), idat.size()), Z_OK);
  ASSERT_EQ(rawSize, raw.size());
  // Filter type 0 means the row is stored unfiltered.
  for (size_t y = 0; y < 28; ++y) EXPECT_EQ(raw[y * (45 * 3 + 1)], 0) << "filter of row " << y;

  TIOParamsVals params;
  params.DpiX = 300;
  params.DpiY = 72;
  // 300 dpi is 300 / 0.0254 = 11811.02, rounded to 11811. 72 dpi is 2834.6, rounded to 2835.
  const std::vector<uint8_t> b300 = ReadFile(Write(page, "300.png", params));
  for (size_t at = 8; at + 8 <= b300.size(); at += 12 + BE32(b300, at))
    if (std::string(b300.begin() + at + 4, b300.begin() + at + 8) == "pHYs") {
      EXPECT_EQ(BE32(b300, at + 8), 11811u) << "Round(300 x 100 / 2.54)";
      EXPECT_EQ(BE32(b300, at + 12), 2835u);
    }
}

// --- BMP -----------------------------------------------------------------------------

TEST_F(Formats, BmpHasTheFortyByteHeaderImportantColoursAndBottomUpPaddedRows) {
  // The header is 54 bytes plus 3 rows of 16.
  const TPxBitmap page = GradientPage(5, 3);  // rows of 15 bytes padded to 16
  const std::vector<uint8_t> b = ReadFile(Write(page, "page.bmp"));
  ASSERT_EQ(b.size(), 54u + 16 * 3);
  // The file size field must match the file's actual size.
  EXPECT_EQ(LE32(b, 2), b.size());
  EXPECT_EQ(LE32(b, 6), 0u);
  // The pixel data starts after the 14-byte file header and the 40-byte info header.
  EXPECT_EQ(LE32(b, 10), 54u);
  EXPECT_EQ(LE32(b, 14), 40u);
  // A positive height means rows are stored bottom-up.
  EXPECT_EQ(LE32(b, 18), 5u);
  EXPECT_EQ(LE32(b, 22), 3u);
  EXPECT_EQ(LE16(b, 26), 1u);
  EXPECT_EQ(LE16(b, 28), 24u);
  // Compression 0 means uncompressed RGB.
  EXPECT_EQ(LE32(b, 30), 0u);
  EXPECT_EQ(LE32(b, 34), 48u) << "image size";
  EXPECT_EQ(LE32(b, 38), 0u) << "pixels per metre";
  EXPECT_EQ(LE32(b, 42), 0u);
  // Colours used is 0 and colours important is 2^24 = 16777216.
  EXPECT_EQ(LE32(b, 46), 0u);
  EXPECT_EQ(LE32(b, 50), 16777216u);
  for (int y = 0; y < 3; ++y) {
    // Bottom-up placement puts page row 0 last, at 54 + 2 × 16 = 86.
    const size_t row = 54 + size_t(2 - y) * 16;
    // The page's 24-bit scanline bytes match the BMP's byte order, so the rows compare byte for
    // byte.
    EXPECT_TRUE(std::equal(b.begin() + row, b.begin() + row + 15, page.Scanline(y))) << y;
    EXPECT_EQ(b[row + 15], 0) << "padding";
  }

  TIOParamsVals params;
  params.DpiX = 300;
  params.DpiY = 96;
  const std::vector<uint8_t> b300 = ReadFile(Write(page, "300.bmp", params));
  // 300 dpi gives 11811 pixels per metre, and 96 dpi gives 96 / 0.0254 = 3779.5, rounded to 3780.
  EXPECT_EQ(LE32(b300, 38), 11811u);
  EXPECT_EQ(LE32(b300, 42), 3780u);

  params.BmpVersion = 2;  // the OS/2 12-byte header when a record asks for it
  const std::vector<uint8_t> os2 = ReadFile(Write(page, "os2.bmp", params));
  // Pixels start after the 14-byte file header and the 12-byte OS/2 header, at 26.
  EXPECT_EQ(LE32(os2, 10), 26u);
  EXPECT_EQ(LE32(os2, 14), 12u);
  EXPECT_EQ(LE32(os2, 2), os2.size());
}

// --- PCX ------------------------------------------------------------------------------

// Decodes run-length PCX data of `planes` planes of `bytesPerLine` bytes a row.
std::vector<uint8_t> DecodePcx(const std::vector<uint8_t>& b, int width, int height) {
  // Reads bytes per plane line from the header at offset 66. The width is then used to drop each
  // line's padding.
  const size_t bytesPerLine = LE16(b, 66);
  std::vector<uint8_t> lines;
  // Run-length data starts after the 128-byte header.
  for (size_t at = 128; at < b.size();) {
    uint8_t value = b[at++];
    size_t count = 1;
    // A byte with both top bits set is a count in its low six bits, so runs hold at most 63, and
    // the next byte is the value.
    if ((value & 0xC0) == 0xC0) {
      count = value & 0x3F;
      value = b.at(at++);
    }
    lines.insert(lines.end(), count, value);
  }
  std::vector<uint8_t> pixels;
  // Returns empty unless the data expands to exactly 3 plane lines per row.
  if (lines.size() != bytesPerLine * 3 * size_t(height)) return pixels;
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = lines.data() + size_t(y) * bytesPerLine * 3;
    for (int x = 0; x < width; ++x)
      pixels.insert(pixels.end(), {line[2 * bytesPerLine + x], line[bytesPerLine + x], line[x]});
  }
  return pixels;
}

TEST_F(Formats, PcxIsVersion5WithThreeRunLengthPlanesPerRow) {
  // Odd width: 101 bytes a plane line, padded to an even 102.
  TPxBitmap page = GradientPage(101, 9);  // an odd width: lines padded to 102 bytes
  for (int x = 0; x < 101; ++x) {
    // 0xC5 has its top bits set, so even a single copy needs a count byte before it.
    page.Scanline(0)[3 * x + 2] = 0xC5;  // a long run of a byte needing a count
    // Alternating 0xC0 and 0xC1 make no runs, so every byte needs a count of 1.
    page.Scanline(1)[3 * x + 1] = static_cast<uint8_t>(0xC0 + x % 2);
  }
  const std::vector<uint8_t> b = ReadFile(Write(page, "page.pcx"));
  // The header opens with manufacturer 10, version 5, run-length encoding 1 and 8 bits per plane.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{10, 5, 1, 8}));
  EXPECT_EQ(LE16(b, 4), 0u);
  EXPECT_EQ(LE16(b, 6), 0u);
  // The window ends at 100 = width - 1 and 8 = height - 1.
  EXPECT_EQ(LE16(b, 8), 100u);
  EXPECT_EQ(LE16(b, 10), 8u);
  EXPECT_EQ(LE16(b, 12), 0u) << "resolution";
  EXPECT_EQ(LE16(b, 14), 0u);
  // Three planes; the next fields are bytes per line and palette info 1.
  EXPECT_EQ(b[65], 3);
  EXPECT_EQ(LE16(b, 66), 102u);
  EXPECT_EQ(LE16(b, 68), 1u);
  // Decoding must give the page back. In the bytes checked next, 0xFF is 0xC0 | 63 and 0xE6 is
  // 0xC0 | 38, the two counts that cover 101 copies of 0xC5.
  EXPECT_EQ(DecodePcx(b, 101, 9), PixelsOf(page));
  // Row 0's red plane: runs of at most 63, so 63 + 38, plus the pad byte.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 128, b.begin() + 133), (std::vector<uint8_t>{0xFF, 0xC5, 0xE6, 0xC5, 0x00}));
}

// --- PNM, Targa, JPEG 2000 ------------------------------------------------------------------

TEST_F(Formats, PortableAnyMapsAndTargaHoldThePageExactly) {
  const TPxBitmap page = GradientPage(19, 7);
  const std::vector<uint8_t> ppm = ReadFile(Write(page, "page.ppm"));
  // P6 is binary RGB, followed by width, height and the maximum value.
  const std::string head = "P6\n19 7\n255\n";
  ASSERT_EQ(ppm.size(), head.size() + 19 * 7 * 3);
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + head.size()), head);
  std::vector<uint8_t> bgr;
  // PPM stores red, green, blue; the swap gives PixelsOf's order.
  for (size_t at = head.size(); at < ppm.size(); at += 3) bgr.insert(bgr.end(), {ppm[at + 2], ppm[at + 1], ppm[at]});
  EXPECT_EQ(bgr, PixelsOf(page));

  const std::vector<uint8_t> tga = ReadFile(Write(page, "page.tga"));
  // An 18-byte header, the pixels, and a 26-byte footer.
  ASSERT_EQ(tga.size(), 18u + 19 * 7 * 3 + 26);
  EXPECT_EQ(LE16(tga, 12), 19u);
  EXPECT_EQ(LE16(tga, 14), 7u);
  EXPECT_EQ(tga[16], 24);
  // Bit 5 of the descriptor puts the origin at the top left.
  EXPECT_EQ(tga[17], 0x20) << "top row first";
  // The pixels are stored in PixelsOf's order with no padding.
  EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.begin() + 18 + 19 * 7 * 3), PixelsOf(page));
  // The signature is 17 characters followed by a zero byte, so the range stops one byte short of
  // the end.
  EXPECT_EQ(std::string(tga.end() - 18, tga.end() - 1), "TRUEVISION-XFILE.");

  // A white page with a single black pixel at column 0 of row 1.
  TPxBitmap bw(10, 2, pxpf24RGB);
  bw.Fill(clWhite);
  bw.Scanline(1)[0] = bw.Scanline(1)[1] = bw.Scanline(1)[2] = 0;  // one black pixel
  const std::vector<uint8_t> pbm = ReadFile(Write(bw, "page.pbm"));
  EXPECT_EQ(std::string(pbm.begin(), pbm.end() - 4), "P4\n10 2\n");
  // Each 10-pixel row is padded to 2 bytes and a set bit means black, so row 1 starts with 0x80.
  EXPECT_EQ(std::vector<uint8_t>(pbm.end() - 4, pbm.end()), (std::vector<uint8_t>{0, 0, 0x80, 0}));
}

// Each step runs only if every step before it succeeded, and the pixels are filled only when the
// decoder gives 3 components. Anything created is freed on every path, and an empty vector means
// failure.
std::vector<uint8_t> DecodeJpeg2000(const std::string& path, OPJ_CODEC_FORMAT format) {
  std::vector<uint8_t> pixels;
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  opj_codec_t* codec = opj_create_decompress(format);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* image = nullptr;
  if (stream && codec && opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
      opj_decode(codec, stream, image) && opj_end_decompress(codec, stream) && image->numcomps == 3) {
    // The pixel count comes from component 0's size.
    const size_t count = size_t(image->comps[0].w) * image->comps[0].h;
    for (size_t i = 0; i < count; ++i)
      pixels.insert(pixels.end(), {uint8_t(image->comps[2].data[i]), uint8_t(image->comps[1].data[i]),
                                   uint8_t(image->comps[0].data[i])});
  }
  if (image) opj_image_destroy(image);
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  return pixels;
}

TEST_F(Formats, Jpeg2000FilesAndCodeStreamsAreLossless) {
  // 3 × 2 tests a page much smaller than the usual code blocks.
  for (const auto& [width, height] : {std::pair{70, 50}, std::pair{3, 2}}) {
    const TPxBitmap page = GradientPage(width, height);
    EXPECT_EQ(DecodeJpeg2000(Write(page, "page.jp2"), OPJ_CODEC_JP2), PixelsOf(page)) << width;
    EXPECT_EQ(DecodeJpeg2000(Write(page, "page.j2k"), OPJ_CODEC_J2K), PixelsOf(page)) << width;
  }
}

}  // namespace
}  // namespace quill
