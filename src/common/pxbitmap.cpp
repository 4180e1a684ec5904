/*
 * Owns the pixel storage of TPxBitmap and the operations on it. New pixels are made only in
 * AllocatePixels. It uses heap memory, zeroed or raw, when the byte size is within the bitmap's
 * budget, and otherwise a mapped temporary file. It swaps the new block in only once the block is
 * complete. Copying and converting reach their storage through AllocatePixels. Pixel access goes
 * through Scanline, which follows the negative row step of bottom-up wraps. Wrapped bitmaps own no
 * Pixels block, so nothing here frees their memory.
 */
#include "common/pxbitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/numbers.h"
#include "common/pxbitmap_rows.h"
#include "system/errors.h"
#include "system/sysfacts.h"
#include "system/tempfile.h"

namespace quill {

// The pixel bytes: either a zeroed heap block or a mapping of an unlinked
// temporary file.
struct TPxBitmap::Pixels {
  uint8_t* data = nullptr;
  size_t size = 0;
  std::optional<platform::TemporaryFile> file;

  // Frees through the route the bytes were got by: munmap of size bytes for a mapping, free for
  // malloc or calloc memory.
  ~Pixels() {
    if (data == nullptr) return;
    if (file)
      ::munmap(data, size);
    else
      std::free(data);
  }
};

namespace {

constexpr uint64_t kUnknownMemoryBudget = 32ull * 1024 * 1024;
// Larger than any bitmap the program makes; keeps the size arithmetic exact.
constexpr int kMaxDimension = 1 << 20;

// Entry i becomes (i, i, i), so index i of a palette bitmap reads as grey level i until a real
// palette is set.
void FillGreyRamp(TPxPalette& palette) {
  for (int i = 0; i < 256; ++i) palette[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
}

std::string SizeText(int width, int height, TPxPixelFormat format) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels of " +
         std::to_string(BitsPerPixel(format)) + " bits";
}

// A shared mapping, so writes land in the file's pages; on failure data is left untouched and
// false tells the caller to give up.
bool MapFile(platform::TemporaryFile& file, size_t bytes, uint8_t*& data) {
  void* mapping = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.Descriptor(), 0);
  if (mapping == MAP_FAILED) return false;
  data = static_cast<uint8_t*>(mapping);
  return true;
}

// Blends `count` bytes of `source` into `dest`, each by its own weight.
void BlendRow(const uint8_t* source, const uint16_t* weights, uint8_t* dest, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t w = weights[i];
    // The two products together stay within 255 × 256, so int arithmetic cannot overflow: w 128,
    // source 200, dest 100 gives (25600 + 12800) >> 8 = 150.
    dest[i] = static_cast<uint8_t>((w * source[i] + (256 - w) * dest[i]) >> 8);
  }
}

}  // namespace

int BitsPerPixel(TPxPixelFormat format) {
  switch (format) {
    case pxpf1Bit: return 1;
    case pxpf8Palette:
    case pxpf8Grey: return 8;
    case pxpf16Grey: return 16;
    case pxpf24RGB:
    case pxpfCIELab: return 24;
    case pxpf32FloatGrey:
    case pxpfCMYK:
    case pxpf32RGB: return 32;
    case pxpf48RGB: return 48;
    case pxpfNone: return 0;
  }
  return 0;
}

// Rounds the row's bits up to whole 32-bit words: width 10 at 24 bits is (240 + 31) / 32 = 8
// words, 32 bytes for 30 bytes of pixels; width 10 at 1 bit is 4 bytes.
size_t RowStride(int width, int bitsPerPixel) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32) * 4;
}

// 16 GiB, 17179869184 bytes, gives 13215283987 bytes; bitmaps larger than that go to disk.
uint64_t TPxBitmap::MemoryBudgetFor(std::optional<uint64_t> total) {
  if (!total) return kUnknownMemoryBudget;
  return static_cast<uint64_t>(Trunc(static_cast<long double>(*total) / 1.3L));
}

uint64_t TPxBitmap::DefaultMemoryBudget() {
  static const uint64_t budget = MemoryBudgetFor(platform::TotalPhysicalMemory());
  return budget;
}

TPxBitmap::TPxBitmap() : budget_(DefaultMemoryBudget()) { FillGreyRamp(palette_); }

TPxBitmap::TPxBitmap(int width, int height, TPxPixelFormat format) : TPxBitmap() {
  Allocate(width, height, format);
}

// The source's budget is taken before Assign allocates, so the copy picks memory or disk as the
// source would; copy assignment instead keeps its own budget.
TPxBitmap::TPxBitmap(const TPxBitmap& other) : TPxBitmap() {
  budget_ = other.budget_;
  Assign(other);
}

TPxBitmap& TPxBitmap::operator=(const TPxBitmap& other) {
  if (this != &other) Assign(other);
  return *this;
}

TPxBitmap::TPxBitmap(TPxBitmap&& other) noexcept : budget_(other.budget_) { TakeFrom(other); }

TPxBitmap& TPxBitmap::operator=(TPxBitmap&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = other.budget_;
    TakeFrom(other);
  }
  return *this;
}

TPxBitmap::~TPxBitmap() = default;

// Leaves other empty, with pxpfNone and no alpha channel, but still holding its palette, which is
// copied since it is an array.
void TPxBitmap::TakeFrom(TPxBitmap& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  format_ = std::exchange(other.format_, pxpfNone);
  stride_ = std::exchange(other.stride_, 0);
  step_ = std::exchange(other.step_, 0);
  data_ = std::exchange(other.data_, nullptr);
  storage_ = std::exchange(other.storage_, pxstNone);
  pixels_ = std::move(other.pixels_);
  palette_ = other.palette_;
  alpha_ = std::move(other.alpha_);
  full_ = other.full_;
}

// Drops only the pixels and size; palette, alpha channel, full flag and budget stay, so Free
// resets alpha_ itself.
void TPxBitmap::Release() noexcept {
  pixels_.reset();
  data_ = nullptr;
  width_ = height_ = 0;
  stride_ = 0;
  step_ = 0;
  format_ = pxpfNone;
  storage_ = pxstNone;
}

void TPxBitmap::Free() {
  Release();
  alpha_.reset();
}

void TPxBitmap::Allocate(int width, int height, TPxPixelFormat format) { AllocatePixels(width, height, format, true); }

void TPxBitmap::AllocateForOverwrite(int width, int height, TPxPixelFormat format) {
  AllocatePixels(width, height, format, false);
  // The pixel bytes of a row, the rest being padding: width 10 at 24 bits uses 30 of 32 bytes, and
  // the last 2 of each row are zeroed for memory storage.
  const size_t used = (static_cast<size_t>(width_) * BitCount() + 7) / 8;
  if (storage_ == pxstMemory && used < stride_)
    for (int y = 0; y < height_; ++y) std::memset(Scanline(y) + used, 0, stride_ - used);
}

// Validates, then builds the new Pixels block completely before changing any member, so an
// exception leaves the bitmap as it was. A zero width or height is valid with any format and
// yields no storage.
void TPxBitmap::AllocatePixels(int width, int height, TPxPixelFormat format, bool clear) {
  if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension ||
      (BitsPerPixel(format) == 0 && width > 0 && height > 0))
    throw EQuillError("Invalid bitmap size or format: " + std::to_string(width) + " x " +
                      std::to_string(height) + ", format " + std::to_string(format));

  const size_t stride = RowStride(width, BitsPerPixel(format));
  const size_t bytes = stride * static_cast<size_t>(height);
  auto pixels = std::make_unique<Pixels>();
  TPxStorage storage = pxstNone;

  if (bytes > 0) {
    // Memory is tried first for a size within the budget; a null result from calloc or malloc
    // falls through to the file.
    if (bytes <= budget_) {
      pixels->data = static_cast<uint8_t*>(clear ? std::calloc(bytes, 1) : std::malloc(bytes));
      if (pixels->data != nullptr) storage = pxstMemory;
    }
    if (storage == pxstNone) {
      // Over the budget, or memory could not be had: the disk stands in.
      try {
        // Creation errors arrive as EInOutError and are caught, so a disk failure ends in the same
        // EOutOfResources as a failed mapping.
        pixels->file = platform::TemporaryFile::Create("IMG", bytes);
        if (MapFile(*pixels->file, bytes, pixels->data)) storage = pxstTemporaryFile;
      } catch (const EInOutError&) {
        pixels->file.reset();
      }
      if (storage == pxstNone) {
        // The still-local block gets a null data pointer, so its destructor frees nothing when the
        // exception unwinds it.
        pixels->file.reset();
        pixels->data = nullptr;
        throw EOutOfResources("Not enough memory or temporary disk space for a bitmap of " +
                              SizeText(width, height, format));
      }
    }
    pixels->size = bytes;
  }

  // Only now is the old block released; wrapped external memory is simply let go.
  pixels_ = std::move(pixels);
  data_ = pixels_->data;
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = stride;
  step_ = static_cast<ptrdiff_t>(stride);
  storage_ = storage;
  FillGreyRamp(palette_);

  // The alpha channel follows the new size and restarts fully opaque; its own Allocate finds no
  // alpha channel, so the recursion ends there.
  if (alpha_) {
    alpha_->Allocate(width, height, pxpf8Grey);
    std::memset(alpha_->Bits(), 255, alpha_->ByteSize());
    alpha_->full_ = true;
  }
}

TPxBitmap TPxBitmap::Wrap(uint8_t* bits, int width, int height, TPxPixelFormat format) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || BitsPerPixel(format) == 0 ||
      bits == nullptr)
    throw EQuillError("Invalid bitmap size or format: " + std::to_string(width) + " x " + std::to_string(height) +
                      ", format " + std::to_string(format));
  TPxBitmap bitmap;
  bitmap.data_ = bits;
  bitmap.width_ = width;
  bitmap.height_ = height;
  bitmap.format_ = format;
  bitmap.stride_ = RowStride(width, BitsPerPixel(format));
  bitmap.step_ = static_cast<ptrdiff_t>(bitmap.stride_);
  bitmap.storage_ = pxstExternal;
  return bitmap;
}

TPxBitmap TPxBitmap::WrapBottomUp(const uint8_t* bits, int width, int height, TPxPixelFormat format) {
  // Never written through: the const is the caller's promise, kept by the
  // const bitmaps this is handed out as.
  TPxBitmap bitmap = Wrap(const_cast<uint8_t*>(bits), width, height, format);
  // data_ moves to the last row in memory, the image's top row: height 3 with a 32-byte stride
  // adds 64, and the negative step then walks back towards bits.
  bitmap.data_ += bitmap.stride_ * static_cast<size_t>(height - 1);
  bitmap.step_ = -bitmap.step_;
  return bitmap;
}

TPxBitmap& TPxBitmap::AlphaChannel() {
  // Made on first request with this bitmap's budget; the memset is guarded because an empty bitmap
  // has no bytes.
  if (!alpha_) {
    auto alpha = std::make_unique<TPxBitmap>();
    alpha->budget_ = budget_;
    alpha->Allocate(width_, height_, pxpf8Grey);
    if (alpha->ByteSize() > 0) std::memset(alpha->Bits(), 255, alpha->ByteSize());
    alpha->full_ = true;
    alpha_ = std::move(alpha);
  }
  return *alpha_;
}

void TPxBitmap::RemoveAlphaChannel() { alpha_.reset(); }

void TPxBitmap::SetAlphaChannel(TPxBitmap&& alpha) {
  if (alpha.width_ != width_ || alpha.height_ != height_ || alpha.format_ != pxpf8Grey)
    throw EQuillError("An alpha channel must be 8-bit grey of its bitmap's size");
  alpha_ = std::make_unique<TPxBitmap>(std::move(alpha));
}

void TPxBitmap::WrapAlphaChannel(uint8_t* bits) {
  // Wrap throws for an empty bitmap, so this needs a size to cover; the budget is copied for any
  // later Allocate.
  alpha_ = std::make_unique<TPxBitmap>(Wrap(bits, width_, height_, pxpf8Grey));
  alpha_->budget_ = budget_;
}

// Reads width_ bytes of each row, as in an 8-bit alpha bitmap, ignoring padding, and stops at the
// first row holding a value other than 255.
void TPxBitmap::SyncFull() {
  full_ = true;
  for (int y = 0; y < height_ && full_; ++y) {
    const uint8_t* row = Scanline(y);
    full_ = std::all_of(row, row + width_, [](uint8_t a) { return a == 255; });
  }
}

void TPxBitmap::Assign(const TPxBitmap& source) {
  if (this == &source) return;
  // Every byte is copied, the rows' padding too: nothing to clear first.
  AllocatePixels(source.width_, source.height_, source.format_, false);
  // A fresh allocation always has a positive step equal to its stride, so equal steps mean the
  // source is top-down with the same layout and one memcpy covers it; a bottom-up source is copied
  // row by row.
  if (source.step_ == step_) {
    if (ByteSize() > 0) std::memcpy(data_, source.data_, ByteSize());
  } else {
    for (int y = 0; y < height_; ++y) std::memcpy(Scanline(y), source.Scanline(y), stride_);
  }
  palette_ = source.palette_;
  full_ = source.full_;
  // AllocatePixels has already resized any existing alpha channel; Assign then overwrites it,
  // creating one first when absent, or drops it when the source has none.
  if (source.alpha_)
    AlphaChannel().Assign(*source.alpha_);
  else
    alpha_.reset();
}

void TPxBitmap::Fill(TColor color) {
  if (IsEmpty()) return;
  const TRGB rgb = ToRGB(color);
  if (format_ == pxpf8Palette) {
    // The nearest palette entry by squared distance.
    int best = 0;
    // -1 means no entry yet, so entry 0 is always taken first; the strict comparison keeps the
    // lowest index on ties.
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
      const long dr = palette_[i].r - rgb.r, dg = palette_[i].g - rgb.g, db = palette_[i].b - rgb.b;
      const long distance = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    for (int y = 0; y < height_; ++y) std::memset(Scanline(y), best, stride_);
    return;
  }
  // One row is converted, the others copied from it.
  std::vector<uint8_t> colourRow(static_cast<size_t>(width_) * 3);
  for (int x = 0; x < width_; ++x) std::memcpy(&colourRow[static_cast<size_t>(x) * 3], &rgb, 3);
  rows::FromRGB24(colourRow.data(), width_, format_, Scanline(0));
  for (int y = 1; y < height_; ++y) std::memcpy(Scanline(y), Scanline(0), stride_);
}

TRGB TPxBitmap::PixelRGB(int x, int y) const {
  const int bits = BitCount();
  const uint8_t* row = Scanline(y);
  TRGB pixel;
  if (format_ == pxpf1Bit) {
    // Bit 7 of each byte is the leftmost pixel: x 10 reads the third bit from the top of byte 1.
    const uint8_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return TRGB{v, v, v};
  }
  // Byte offset x times bytes per pixel; each format that reaches here has whole bytes per pixel.
  rows::ToRGB24(row + static_cast<size_t>(x) * (bits / 8), format_, 1, palette_,
                reinterpret_cast<uint8_t*>(&pixel));
  return pixel;
}

void TPxBitmap::ConvertTo(TPxPixelFormat format) {
  if (format == format_ || IsEmpty()) {
    if (IsEmpty()) format_ = format;
    return;
  }
  TPxBitmap converted;
  converted.budget_ = budget_;
  converted.Allocate(width_, height_, format);
  std::vector<uint8_t> colourRow(static_cast<size_t>(width_) * 3);
  for (int y = 0; y < height_; ++y) {
    rows::ToRGB24(Scanline(y), format_, width_, palette_, colourRow.data());
    rows::FromRGB24(colourRow.data(), width_, format, converted.Scanline(y));
  }
  if (format == pxpf8Palette) converted.palette_ = rows::CubePalette();
  converted.alpha_ = std::move(alpha_);
  converted.full_ = full_;
  *this = std::move(converted);
}

void TPxBitmap::DrawTo(TPxBitmap& dest, int x, int y, int opacity) const {
  if (dest.format_ != pxpf24RGB) throw EQuillError("Bitmaps are drawn only onto 24-bit bitmaps");
  if (format_ != pxpf24RGB) {
    TPxBitmap colour(*this);
    colour.ConvertTo(pxpf24RGB);
    colour.DrawTo(dest, x, y, opacity);
    return;
  }
  opacity = std::clamp(opacity, 0, 255);
  // Clipping: x of -5 skips 5 source columns and draws from dest column 0, w being the narrower of
  // what remains on each side.
  const int sx = std::max(0, -x), sy = std::max(0, -y);
  const int dx = std::max(0, x), dy = std::max(0, y);
  const int w = std::min(width_ - sx, dest.width_ - dx);
  const int h = std::min(height_ - sy, dest.height_ - dy);
  if (w <= 0 || h <= 0 || opacity == 0) return;

  // A plain copy; blending at weight 255 would give (255 s + d) >> 8, 254 for s 255 over d 0, so
  // this path keeps full opacity exact.
  if (opacity == 255 && !alpha_) {
    for (int row = 0; row < h; ++row)
      std::memcpy(dest.Scanline(dy + row) + dx * 3, Scanline(sy + row) + sx * 3, static_cast<size_t>(w) * 3);
    return;
  }
  // d + floor(w (s − d) / 256) equals (w s + (256 − w) d) >> 8, whose terms
  // never leave 16 bits; with the weight spread to every channel the loop
  // below runs in vector lanes.
  const size_t bytes = static_cast<size_t>(w) * 3;
  // One weight per byte, repeated for blue, green and red of each pixel, so BlendRow needs no
  // per-pixel step; each weight is the lower of the opacity and the pixel's alpha.
  std::vector<uint16_t> weights(bytes);
  for (int row = 0; row < h; ++row) {
    const uint8_t* a = alpha_ ? alpha_->Scanline(sy + row) + sx : nullptr;
    for (int col = 0; col < w; ++col) {
      const auto weight = static_cast<uint16_t>(a ? std::min<int>(opacity, a[col]) : opacity);
      weights[static_cast<size_t>(col) * 3] = weights[static_cast<size_t>(col) * 3 + 1] =
          weights[static_cast<size_t>(col) * 3 + 2] = weight;
    }
    BlendRow(Scanline(sy + row) + sx * 3, weights.data(), dest.Scanline(dy + row) + dx * 3, bytes);
  }
}

}  // namespace quill
