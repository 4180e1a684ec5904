#pragma once
// TPxBitmap: the bitmap of every view, palette, reader and writer.
//
// Rows are addressed by index with row 0 at the top; each row is padded to a
// multiple of 4 bytes. The pixel data lives in ordinary memory while it fits
// the bitmap's memory budget, and otherwise in a mapped temporary file (prefix
// "IMG") that was unlinked when it was created. An optional alpha channel is a
// second TPxBitmap of the same size in 8-bit grey, with a flag telling that it
// is fully opaque.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/pxcolor.h"

namespace quill {

// Pixel formats, by code. The byte layout of one pixel:
//   1  bilevel: one bit, most significant bit first, 1 = white
//   2  8-bit index into the 256-entry palette
//   3  8-bit grey
//   4  16-bit grey, native byte order
//   5  24-bit colour stored blue, green, red (the format used throughout)
//   6  32-bit float grey, 0.0 black to 1.0 white
//   7  CMYK, one byte each for cyan, magenta, yellow, black ink (255 = full)
//   8  48-bit colour, 16 bits each for blue, green, red
//   9  CIELab: L as 0..255 for 0..100, then a and b as signed bytes
//  10  32-bit colour stored blue, green, red and a fourth channel
enum TPxPixelFormat : uint8_t {
  pxpfNone = 0,
  pxpf1Bit = 1,
  pxpf8Palette = 2,
  pxpf8Grey = 3,
  pxpf16Grey = 4,
  pxpf24RGB = 5,
  pxpf32FloatGrey = 6,
  pxpfCMYK = 7,
  pxpf48RGB = 8,
  pxpfCIELab = 9,
  pxpf32RGB = 10,
};

// One pixel of a 24-bit row, in storage order; also a palette entry.
struct TRGB {
  uint8_t b = 0;
  uint8_t g = 0;
  uint8_t r = 0;
  friend bool operator==(const TRGB&, const TRGB&) = default;
};
static_assert(sizeof(TRGB) == 3);

inline TRGB ToRGB(TColor c) { return TRGB{BlueOf(c), GreenOf(c), RedOf(c)}; }
inline TColor ToColor(TRGB p) { return RGBColor(p.r, p.g, p.b); }

using TPxPalette = std::array<TRGB, 256>;

int BitsPerPixel(TPxPixelFormat format);

// Bytes of one row: ((width × bits + 31) div 32) × 4.
size_t RowStride(int width, int bitsPerPixel);

// The blend of one channel: d + floor(w × (s − d) / 256), w in 0..255.
inline uint8_t BlendChannel(uint8_t d, uint8_t s, int w) {
  return static_cast<uint8_t>(d + ((w * (s - d)) >> 8));
}

// Where the pixels live. External pixels belong to someone else: a bitmap
// made by Wrap reads and writes them in place and never frees them.
enum TPxStorage : uint8_t { pxstNone, pxstMemory, pxstTemporaryFile, pxstExternal };

class TPxBitmap {
 public:
  TPxBitmap();
  TPxBitmap(int width, int height, TPxPixelFormat format);
  TPxBitmap(const TPxBitmap& other);
  TPxBitmap& operator=(const TPxBitmap& other);
  TPxBitmap(TPxBitmap&& other) noexcept;
  TPxBitmap& operator=(TPxBitmap&& other) noexcept;
  ~TPxBitmap();

  // Gives the bitmap a new size and format; the pixels start at zero and the
  // palette grey. An alpha channel is kept, resized and made fully opaque.
  // Raises EOutOfResources when neither memory nor the disk can hold it.
  void Allocate(int width, int height, TPxPixelFormat format);
  // Releases the pixels and the alpha channel; the bitmap becomes empty.
  void Free();
  // Allocate for a caller that writes every pixel straight away: the pixels
  // keep whatever the memory held (only the rows' padding is cleared), which
  // spares clearing a large picture only to overwrite it.
  void AllocateForOverwrite(int width, int height, TPxPixelFormat format);

  // A bitmap over `height` rows of RowStride(width, bits) bytes each at
  // `bits`, top row first, without copying them. The memory stays its
  // owner's and must outlive the bitmap's use of it; Allocate and Free let
  // go of it without touching it, and copies of the bitmap own their pixels.
  static TPxBitmap Wrap(uint8_t* bits, int width, int height, TPxPixelFormat format);
  // The same over rows laid out from the bottom row to the top row, as
  // image stores keep them, `bits` being the bottom row: Scanline(0) is then
  // the last row in memory and RowStep() is negative. For reading only; a
  // bitmap over memory mapped read-only must never be written.
  static TPxBitmap WrapBottomUp(const uint8_t* bits, int width, int height, TPxPixelFormat format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TPxPixelFormat PixelFormat() const { return format_; }
  int BitCount() const { return BitsPerPixel(format_); }
  size_t RowLength() const { return stride_; }
  size_t ByteSize() const { return stride_ * static_cast<size_t>(height_); }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }

  // From one row to the next below it: RowLength(), or its negative for a
  // bitmap made by WrapBottomUp.
  ptrdiff_t RowStep() const { return step_; }
  uint8_t* Scanline(int row) { return data_ + step_ * static_cast<ptrdiff_t>(row); }
  const uint8_t* Scanline(int row) const { return data_ + step_ * static_cast<ptrdiff_t>(row); }
  // The top row, followed by the others in ByteSize() bytes, except in a
  // bitmap made by WrapBottomUp, whose rows go by RowStep().
  uint8_t* Bits() { return data_; }
  const uint8_t* Bits() const { return data_; }

  TPxPalette& Palette() { return palette_; }
  const TPxPalette& Palette() const { return palette_; }

  // Where the pixels live: memory or a temporary file.
  TPxStorage Storage() const { return storage_; }

  // Bytes of pixel data this bitmap keeps in memory before it turns to a
  // temporary file. New bitmaps take the default budget.
  uint64_t MemoryBudget() const { return budget_; }
  void SetMemoryBudget(uint64_t bytes) { budget_ = bytes; }
  // MemoryBudgetFor the machine's total physical memory.
  static uint64_t DefaultMemoryBudget();
  // Trunc(total physical memory / 1.3), or 32 MiB when the total is unknown.
  static uint64_t MemoryBudgetFor(std::optional<uint64_t> totalPhysicalMemory);

  // --- alpha channel -------------------------------------------------------
  bool HasAlphaChannel() const { return alpha_ != nullptr; }
  // Makes `alpha` (8-bit grey, of this bitmap's size) the alpha channel,
  // taking over its pixels and fully-opaque flag without copying them.
  void SetAlphaChannel(TPxBitmap&& alpha);
  // The alpha channel, created fully opaque when there is none.
  TPxBitmap& AlphaChannel();
  // The alpha channel, or null.
  const TPxBitmap* AlphaChannelOrNull() const { return alpha_.get(); }
  void RemoveAlphaChannel();
  // Gives the bitmap an alpha channel over `bits` (rows of the bitmap's
  // size at 8 bits, top row first), without copying them, as Wrap does.
  void WrapAlphaChannel(uint8_t* bits);
  // On an alpha channel: every pixel is 255. Writers of alpha clear it.
  bool Full() const { return full_; }
  void SetFull(bool full) { full_ = full; }
  // Sets the fully-opaque flag from the pixels.
  void SyncFull();

  // --- pixels --------------------------------------------------------------
  // Fills with a colour; grey formats take its luminance, the palette format
  // the nearest palette entry, bilevel white when the luminance is 128 or more.
  void Fill(TColor color);
  // The pixel at (x, y) as 24-bit colour, whatever the format.
  TRGB PixelRGB(int x, int y) const;

  // Becomes a deep copy of `source`, alpha channel and palette included.
  void Assign(const TPxBitmap& source);

  // Converts the pixels to `format` in place; the alpha channel is kept.
  // Conversions go through 24-bit colour except bilevel to and from grey.
  // Converting to the palette format uses a 3-3-2 colour cube.
  void ConvertTo(TPxPixelFormat format);

  // Draws this bitmap onto `dest` (24-bit) with its top-left corner at
  // (x, y), clipped to `dest`. Each covered pixel blends with
  // w = min(opacity, source alpha) (255 without an alpha channel), each channel
  // d becoming d + floor(w × (s − d) / 256); at opacity 255 without an alpha
  // channel the pixels are copied. A source of another format is drawn
  // through a 24-bit copy.
  void DrawTo(TPxBitmap& dest, int x, int y, int opacity = 255) const;

 private:
  struct Pixels;
  void AllocatePixels(int width, int height, TPxPixelFormat format, bool clear);
  void Release() noexcept;
  void TakeFrom(TPxBitmap& other) noexcept;

  int width_ = 0;
  int height_ = 0;
  TPxPixelFormat format_ = pxpfNone;
  size_t stride_ = 0;
  ptrdiff_t step_ = 0;
  uint8_t* data_ = nullptr;
  TPxStorage storage_ = pxstNone;
  std::unique_ptr<Pixels> pixels_;
  uint64_t budget_;
  TPxPalette palette_;
  std::unique_ptr<TPxBitmap> alpha_;
  bool full_ = false;
};

}  // namespace quill
