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
#include <memory>
#include <string>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "imageformats/readstream.h"

namespace quill {

using TPxReader = bool (*)(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

// The frames of a multi-frame file, read in one pass: each ReadNext decodes
// the frame after the one read last, carrying on where that one ended, so
// that reading every frame costs about one reading of the file however many
// frames it holds. The stream it reads must outlive it.
class TPxFrameReader {
 public:
  virtual ~TPxFrameReader() = default;
  // How many frames the file holds, as found on opening it.
  virtual int FrameCount() const = 0;
  // Decodes the next frame into `bitmap` and its reading fields into
  // `params` as the decoder of the format fills them for that frame
  // (ImageCount among them); false when it cannot be read. May throw as
  // decoders do.
  virtual bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) = 0;
};

// The frames of a file read one by one through the format's single-image
// decoder, each by its index: for formats whose decoder reaches any frame
// without decoding those before it (an icon's directory, a DCX page table,
// a DICOM frame). Frame 0 is decoded on opening, for the count; null when it
// cannot be read.
std::unique_ptr<TPxFrameReader> OpenIndexedFrames(TPxReadStream& stream, TPxReader reader);

// The largest number of pixels a decoder accepts for one image; a header
// that claims more fails cleanly instead of exhausting memory or disk.
// 20,000 × 20,000 by default. Program-wide; the fuzz targets lower it.
uint64_t MaxImagePixels();
void SetMaxImagePixels(uint64_t pixels);
constexpr uint64_t kDefaultMaxImagePixels = 20000ull * 20000ull;

// In a child process: sets the pixel limit to the parent's, given as
// decimal text; false when the text is not a number.
bool TakeMaxImagePixels(const std::string& text);

// Whether a width × height image may be decoded: both sides from 1 to 2^20
// and the product within MaxImagePixels().
bool AcceptImageSize(int64_t width, int64_t height);

// Allocates `bitmap` as width × height of `format` after AcceptImageSize;
// false when the size is refused.
bool AllocateImage(TPxBitmap& bitmap, int64_t width, int64_t height, TPxPixelFormat format);
// The same for a decoder that writes every pixel before it succeeds (and
// frees the bitmap when it fails): the memory is not cleared first.
bool AllocateImageToFill(TPxBitmap& bitmap, int64_t width, int64_t height, TPxPixelFormat format);

// Sets the fully-opaque flag of the bitmap's alpha channel from its pixels.
void SettleAlpha(TPxBitmap& bitmap);

// What a decoding in a child process reads as its input: the stream's own
// file, or for a stream in memory a copy of its bytes in a file in memory.
class TChildInput {
 public:
  explicit TChildInput(const TPxReadStream& stream);
  ~TChildInput();
  TChildInput(const TChildInput&) = delete;
  TChildInput& operator=(const TChildInput&) = delete;
  bool Valid() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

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
