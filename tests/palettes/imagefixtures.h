#pragma once
// Tiny pictures for the reading tests, written in memory: the published
// formats through their libraries, the others byte by byte. Pixels are
// given as a function of (x, y) returning a colour.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/pxbitmap.h"

namespace quill::fixtures {

using Bytes = std::vector<uint8_t>;
using PixelFn = std::function<TRGB(int x, int y)>;

// A pattern with distinct colours per pixel.
TRGB Pattern(int x, int y);

// How a fixture JPEG is written; the defaults are those of Jpeg().
struct JpegSettings {
  int components = 3;       // 3 RGB, 4 CMYK
  int quality = 95;
  bool fullChroma = false;  // every component sampled 1 x 1
  bool progressive = false;
  int densityUnit = 1;      // dots per inch (1) or per cm (2)
  int dpiX = 72, dpiY = 72;
  Bytes exif;  // an APP1 block written after the headers, when not empty
  Bytes icc;   // an embedded colour profile, when not empty
};
// A JPEG of `width` x `height` whose rows `fill` gives, `components` bytes
// a pixel.
Bytes CompressJpeg(int width, int height, const JpegSettings& settings,
                   const std::function<void(int y, uint8_t* row)>& fill);

// JPEG, 3 components (quality 95, density in dots per inch or per cm).
Bytes Jpeg(int width, int height, const PixelFn& pixel, int densityUnit = 1, int density = 72);
// A CMYK JPEG whose stored samples are given per pixel (4 bytes).
Bytes CmykJpeg(int width, int height, const std::function<void(int x, int y, uint8_t* cmyk)>& sample);
// PNG of the given colour type and depth; samples come from the pattern's
// red (grey), or red, green, blue and alpha = x * 16.
Bytes Png(int width, int height, int colorType, int depth, bool interlaced = false);
// A PNG with a palette and a transparent index 0.
Bytes PalettePngWithTransparency(int width, int height);
// A TIFF with `pages` pages, page p filled with grey 40 × (p + 1); `bits` 1
// gives bilevel pages (checkerboard). Resolution as given (0 writes none).
Bytes Tiff(int width, int height, int pages, int bits = 8, float resolution = 72);
// A one-page TIFF of `samples` colour samples of `bits` bits (8 or 16) in
// the colour model `photometric`, then one extra sample per entry of `extra`
// (its kind, EXTRASAMPLE_*), side by side or in planes; sample k of pixel
// (x, y) is `sample`(x, y, k). Strips of `rowsPerStrip` rows, compressed
// as `compression` (COMPRESSION_*) says.
struct TiffLayout {
  int photometric;
  int bits = 8;
  int samples = 3;
  std::vector<uint16_t> extra;
  bool planes = false;
  uint16_t compression = 5;  // LZW
  int rowsPerStrip = 2;
};
Bytes TiffSamples(int width, int height, const TiffLayout& layout,
                  const std::function<uint16_t(int x, int y, int sample)>& sample);
// A small camera-raw file (a DNG with a 2 × 2 colour filter pattern).
Bytes Dng(int width, int height);
// An animated GIF. Each frame: position, size, disposal, delay, palette
// index to fill with, and an optional transparent index. An interlaced
// frame stores its rows in the four interlace passes, and its row y takes
// index (fill + y) % 5 (the five colours of the palette), so that a row
// put in the wrong place shows.
struct GifFrame {
  int left, top, width, height;
  int disposal;
  int delay;
  int fill;
  int transparent = -1;
  bool interlaced = false;
};
Bytes Gif(int screenWidth, int screenHeight, int background, const std::vector<GifFrame>& frames);
// The GIF palette used by Gif(): 0 black, 1 red, 2 green, 3 blue, 4 white.
TRGB GifColor(int index);
// JPEG 2000 code stream (or JP2 file) of the pattern.
Bytes Jpeg2000(int width, int height, bool jp2File);

// Our own formats.
Bytes Bmp(int width, int height, int bits, bool rle = false, bool topDown = false);
Bytes Pcx(int width, int height, int bits, int planes);
Bytes Dcx(const std::vector<Bytes>& pages);
Bytes Targa(int width, int height, bool rle, int depth = 24);
Bytes Pnm(int kind, int width, int height);
Bytes Wbmp(int width, int height);
// An icon (kind 1) or cursor (kind 2) with one 32-bit image per size.
Bytes Icon(const std::vector<int>& sizes, int kind = 1);
Bytes Psd(int width, int height, bool rle);

// Writes bytes to a file.
void WriteFile(const std::string& name, const Bytes& bytes);

}  // namespace quill::fixtures
