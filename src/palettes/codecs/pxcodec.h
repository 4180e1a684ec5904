#pragma once
// What every decoder shares: the reader signature, the pixel-count limit,
// and small helpers for the pixel formats decoders deliver.
//
// A decoder reads frame `Params.ImageIndex` of the stream into `bitmap`,
// fills the reading fields of `params` (ImageCount, Width, Height, DpiX,
// DpiY, and the GIF fields where they apply) and returns true; damaged or
// unsupported data returns false. Decoders deliver 1-bit bitmaps for bilevel
// images and 24-bit RGB for everything else, with transparency in the alpha
// channel. They may throw (EOutOfResources, std::bad_alloc); the single-image
// read treats that as a failure too.
#include <cstdint>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "palettes/pxreadstream.h"

namespace quill {

using TPxReader = bool (*)(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

// The largest number of pixels a decoder accepts for one image; a header
// that claims more fails cleanly instead of exhausting memory or disk.
// 20,000 × 20,000 by default. Program-wide; the fuzz targets lower it.
uint64_t MaxImagePixels();
void SetMaxImagePixels(uint64_t pixels);
constexpr uint64_t kDefaultMaxImagePixels = 20000ull * 20000ull;

// Whether a width × height image may be decoded: both sides from 1 to 2^20
// and the product within MaxImagePixels().
bool AcceptImageSize(int64_t width, int64_t height);

// Allocates `bitmap` as width × height of `format` after AcceptImageSize;
// false when the size is refused.
bool AllocateImage(TPxBitmap& bitmap, int64_t width, int64_t height, TPxPixelFormat format);

// Sets the fully-opaque flag of the bitmap's alpha channel from its pixels.
void SettleAlpha(TPxBitmap& bitmap);

// Little- and big-endian fields of a byte buffer.
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Writes one pixel of a 24-bit row.
inline void PutRGB(uint8_t* row, int x, uint8_t r, uint8_t g, uint8_t b) {
  row[3 * x] = b;
  row[3 * x + 1] = g;
  row[3 * x + 2] = r;
}

// Sets pixel x of a 1-bit row to white (1) or black (0).
inline void PutBit(uint8_t* row, int x, bool white) {
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  if (white)
    row[x >> 3] |= mask;
  else
    row[x >> 3] &= static_cast<uint8_t>(~mask);
}

// Whether a two-entry palette is black and white (in either order); sets
// `whiteIndex` to the index of the white entry.
bool IsBlackAndWhite(const TRGB* palette, int count, int& whiteIndex);

}  // namespace quill
