#include "imageformats/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "imageformats/encoding.h"

namespace quill {

namespace {

struct Header {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  uint32_t masks[4] = {};  // red, green, blue, alpha
  int paletteSize = 0;
  TRGB palette[256] = {};
  int32_t dpiX = 0, dpiY = 0;
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Field {
  int shift = 0;
  int bits = 0;
  explicit Field(uint32_t mask = 0) {
    if (!mask) return;
    shift = std::countr_zero(mask);
    bits = std::min(8 + 24, std::popcount(mask));
  }
  uint8_t operator()(uint32_t pixel) const {
    if (!bits) return 0;
    const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint64_t v = (pixel >> shift) & max;
    return static_cast<uint8_t>(v * 255 / max);
  }
};

// The bytes of a stream read in order, a buffer at a time.
class TByteReader {
 public:
  TByteReader(TPxReadStream& stream, int64_t start) : stream_(stream), next_(start) {}
  // False at the end of the stream.
  bool Get(uint8_t& byte) {
    if (at_ == have_) {
      have_ = stream_.ReadAt(next_, buffer_.data(), buffer_.size());
      next_ += static_cast<int64_t>(have_);
      at_ = 0;
      if (have_ == 0) return false;
    }
    byte = buffer_[at_++];
    return true;
  }

 private:
  TPxReadStream& stream_;
  int64_t next_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(64 * 1024);
  size_t have_ = 0, at_ = 0;
};

// Decodes run-length coded rows (8 or 4 bits a pixel, in file order: bottom
// row first unless `topDown`) straight into the 24-bit bitmap through the
// palette; pixels the runs skip keep colour 0, which the bitmap is filled
// with first.
bool DecodeRle(TPxReadStream& stream, int64_t start, int bits, bool topDown, const TRGB* palette, TPxBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * x, &palette[0], 3);
  }
  TByteReader in(stream, start);
  // Where the next pixel goes, y counting rows in file order; wide enough
  // that no number of runs and moves in a file can make it wrap.
  int64_t x = 0, y = 0;
  auto put = [&](uint8_t v) {
    if (x < width && y < height)
      std::memcpy(bitmap.Scanline(static_cast<int>(topDown ? y : height - 1 - y)) + 3 * x, &palette[v], 3);
    ++x;
  };
  uint8_t count = 0, value = 0;
  while (in.Get(count) && in.Get(value)) {
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(bits == 8 ? value : (k & 1 ? value & 15 : value >> 4));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // move by (dx, dy)
      uint8_t dx = 0, dy = 0;
      if (!in.Get(dx) || !in.Get(dy)) return false;
      x += dx;
      y += dy;
    } else {  // a literal run of `value` pixels, padded to a 16-bit boundary
      const size_t bytes = bits == 8 ? value : (value + 1u) / 2;
      uint8_t literal[256];
      for (size_t k = 0; k < ((bytes + 1) & ~size_t{1}); ++k)
        if (!in.Get(literal[k])) return false;
      for (int k = 0; k < value; ++k)
        put(bits == 8 ? literal[k] : (k & 1 ? literal[k / 2] & 15 : literal[k / 2] >> 4));
    }
    if (y >= height) return true;
  }
  return false;  // the data ended without an end-of-bitmap code
}

}  // namespace

bool ReadBmp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  stream.Seek(0);
  uint8_t file[14];
  if (!stream.ReadExact(file, 2)) return false;
  int64_t pixelOffset = -1;
  int64_t infoStart = 0;
  if (file[0] == 'B' && file[1] == 'M') {
    if (!stream.ReadExact(file + 2, 12)) return false;
    pixelOffset = Le32(file + 10);
    infoStart = 14;
  }
  uint8_t info[124] = {};
  if (stream.ReadAt(infoStart, info, 4) != 4) return false;
  const uint32_t infoSize = Le32(info);
  if (infoSize != 12 && (infoSize < 16 || infoSize > 124)) return false;
  if (stream.ReadAt(infoStart, info, infoSize) != infoSize) return false;

  Header h;
  int paletteEntryBytes = 4;
  if (infoSize == 12) {
    h.width = Le16(info + 4);
    h.height = Le16(info + 6);
    h.bits = Le16(info + 10);
    paletteEntryBytes = 3;
  } else {
    h.width = static_cast<int32_t>(Le32(info + 4));
    h.height = static_cast<int32_t>(Le32(info + 8));
    h.bits = Le16(info + 14);
    if (infoSize >= 20) h.compression = Le32(info + 16);
    if (infoSize >= 32) {
      h.dpiX = static_cast<int32_t>(Round(static_cast<int32_t>(Le32(info + 24)) * 0.0254L));
      h.dpiY = static_cast<int32_t>(Round(static_cast<int32_t>(Le32(info + 28)) * 0.0254L));
    }
    if (infoSize >= 36) h.paletteSize = static_cast<int>(std::min<uint32_t>(Le32(info + 32), 256));
    if (infoSize >= 52)
      for (int k = 0; k < 3; ++k) h.masks[k] = Le32(info + 40 + 4 * k);
    if (infoSize >= 56) h.masks[3] = Le32(info + 52);
  }
  // OS/2 2.x headers use compression 3 and 4 for Huffman and 24-bit runs,
  // which this reader does not decode.
  if (infoSize == 64 && h.compression >= 3) return false;
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (!AcceptImageSize(h.width, h.height)) return false;
  const int bits = h.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  int64_t after = infoStart + infoSize;
  if ((h.compression == 3 || h.compression == 6) && infoSize < 52) {
    const int count = h.compression == 6 ? 4 : 3;
    uint8_t masks[16];
    if (stream.ReadAt(after, masks, 4 * count) != static_cast<size_t>(4 * count)) return false;
    for (int k = 0; k < count; ++k) h.masks[k] = Le32(masks + 4 * k);
    after += 4 * count;
  }
  if (h.compression == 1 && bits != 8) return false;
  if (h.compression == 2 && bits != 4) return false;
  if ((h.compression == 3 || h.compression == 6) && bits != 16 && bits != 32) return false;
  if (h.compression > 3 && h.compression != 6) return false;

  if (bits <= 8) {
    if (h.paletteSize == 0) h.paletteSize = 1 << bits;
    std::vector<uint8_t> raw(static_cast<size_t>(h.paletteSize) * paletteEntryBytes);
    if (stream.ReadAt(after, raw.data(), raw.size()) != raw.size()) return false;
    for (int k = 0; k < h.paletteSize; ++k) {
      const uint8_t* p = raw.data() + k * paletteEntryBytes;
      h.palette[k] = TRGB{p[0], p[1], p[2]};
    }
    after += static_cast<int64_t>(raw.size());
  }
  if (pixelOffset < 0) pixelOffset = after;

  const int width = static_cast<int>(h.width), height = static_cast<int>(h.height);
  int whiteIndex = 1;
  const bool bilevel = bits == 1 && IsBlackAndWhite(h.palette, h.paletteSize, whiteIndex);
  params.ImageCount = 1;
  params.Width = width;
  params.Height = height;
  if (h.dpiX > 0) params.DpiX = h.dpiX;
  if (h.dpiY > 0) params.DpiY = h.dpiY;

  const size_t stride = RowStride(width, bits);
  const bool rle = h.compression == 1 || h.compression == 2;
  if (!rle &&
      static_cast<uint64_t>(stream.Size()) < static_cast<uint64_t>(pixelOffset) + stride * static_cast<uint64_t>(height))
    return false;
  if (rle && stream.Size() <= pixelOffset) return false;
  if (!AllocateImage(bitmap, width, height, bilevel ? pxpf1Bit : pxpf24RGB)) return false;
  if (rle) {
    if (!DecodeRle(stream, pixelOffset, bits, h.topDown, h.palette, bitmap)) return false;
    SettleAlpha(bitmap);
    return true;
  }

  // Bit-field decoding, with the defaults of 16- and 32-bit images.
  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.compression == 6 || infoSize >= 56 ? h.masks[3] : 0};
  if (h.compression == 0 && bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
  if (h.compression == 0 && bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0;
  const Field red(masks[0]), green(masks[1]), blue(masks[2]), alphaField(masks[3]);
  TPxBitmap* alpha = bits == 32 && masks[3] ? &bitmap.AlphaChannel() : nullptr;

  std::vector<uint8_t> row(stride);
  for (int i = 0; i < height; ++i) {
    const int y = h.topDown ? i : height - 1 - i;
    uint8_t* out = bitmap.Scanline(y);
    if (stream.ReadAt(pixelOffset + static_cast<int64_t>(stride) * i, row.data(), stride) != stride) return false;
    if (bilevel) {
      const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
      for (size_t k = 0; k < bytes; ++k) out[k] = whiteIndex == 1 ? row[k] : static_cast<uint8_t>(~row[k]);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      switch (bits) {
        case 1: std::memcpy(out + 3 * x, &h.palette[(row[x >> 3] >> (7 - (x & 7))) & 1], 3); break;
        case 4: std::memcpy(out + 3 * x, &h.palette[x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4], 3); break;
        case 8: std::memcpy(out + 3 * x, &h.palette[row[x]], 3); break;
        case 24: std::memcpy(out + 3 * x, row.data() + 3 * x, 3); break;
        case 16: {
          const uint32_t p = Le16(row.data() + 2 * x);
          PutRGB(out, x, red(p), green(p), blue(p));
          break;
        }
        default: {
          const uint32_t p = Le32(row.data() + 4 * x);
          PutRGB(out, x, red(p), green(p), blue(p));
          if (alpha) alpha->Scanline(y)[x] = alphaField(p);
        }
      }
    }
  }
  // Many writers leave the alpha bits of 32-bit images at zero: such an
  // image is opaque, not invisible.
  if (alpha) {
    bool anyAlpha = false;
    for (int y = 0; y < height && !anyAlpha; ++y) {
      const uint8_t* a = alpha->Scanline(y);
      anyAlpha = std::any_of(a, a + width, [](uint8_t v) { return v != 0; });
    }
    if (!anyAlpha) bitmap.RemoveAlphaChannel();
  }
  SettleAlpha(bitmap);
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The BMP writer: a Windows 40-byte header (or an OS/2 one when the record
// asks), bottom-up 24-bit rows padded to four bytes, and the size fields
// filled in by seeking back once the pixels are written.

namespace quill::writers {

namespace {

// Pixels per metre for a resolution in pixels per inch.
uint32_t PixelsPerMetre(int32_t dpi) {
  if (dpi <= 0) return 0;
  return static_cast<uint32_t>(Round(static_cast<double>(dpi) / 2.54 * 100));
}

}  // namespace

void WriteBmp(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  const int width = page.Width();
  const int height = page.Height();
  const size_t rowBytes = RowStride(width, 24);
  const uint64_t pixelBytes = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height);
  // 0 and 1 Windows 40 bytes; 2 OS/2 12 bytes; 3 OS/2 64 bytes (the Windows
  // fields, then 24 bytes of OS/2 fields left at their defaults).
  const bool core = params.BmpVersion == 2;
  const uint32_t infoSize = core ? 12 : params.BmpVersion == 3 ? 64 : 40;
  if (core ? (width > 65535 || height > 65535) : (width > INT32_MAX || pixelBytes + 14 + infoSize > UINT32_MAX))
    throw ECodecError("The page is too large for BMP");

  std::array<uint8_t, 14 + 64> header{};
  header[0] = 'B';
  header[1] = 'M';
  // The file size (2) and image size (34) are filled in at the end.
  PutLE32(&header[10], 14 + infoSize);  // offset of the pixels
  uint8_t* info = &header[14];
  PutLE32(info, infoSize);
  if (core) {
    PutLE16(info + 4, static_cast<uint32_t>(width));
    PutLE16(info + 6, static_cast<uint32_t>(height));
    PutLE16(info + 8, 1);    // planes
    PutLE16(info + 10, 24);  // bits per pixel
  } else {
    PutLE32(info + 4, static_cast<uint32_t>(width));
    PutLE32(info + 8, static_cast<uint32_t>(height));  // positive: bottom-up
    PutLE16(info + 12, 1);
    PutLE16(info + 14, 24);
    PutLE32(info + 16, 0);  // no compression: run-length coding takes palette images only
    PutLE32(info + 24, PixelsPerMetre(params.DpiX));
    PutLE32(info + 28, PixelsPerMetre(params.DpiY));
    PutLE32(info + 32, 0);        // colours used
    PutLE32(info + 36, 1u << 24);  // important colours: 1 shifted left by the bit depth
  }
  TBufferedWriter out(file);
  out.Put(header.data(), 14 + infoSize);
  std::vector<uint8_t> row(rowBytes, 0);
  const size_t used = static_cast<size_t>(width) * 3;
  for (int y = height - 1; y >= 0; --y) {
    std::memcpy(row.data(), page.Scanline(y), used);  // the padding stays 0
    out.Put(row.data(), rowBytes);
  }
  out.Flush();

  std::array<uint8_t, 4> field{};
  PutLE32(field.data(), static_cast<uint32_t>(file.Size()));
  file.WriteAt(2, field.data(), 4);
  if (!core) {
    PutLE32(field.data(), static_cast<uint32_t>(pixelBytes));
    file.WriteAt(14 + 20, field.data(), 4);
  }
}

}  // namespace quill::writers
