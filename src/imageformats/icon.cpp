/*
 * Reads Windows icon and cursor files. ReadDirectoryImage checks the six-byte header (zero, then
 * the kind 1 or 2, then the image count) and reads the 16-byte directory entry of ImageIndex. It
 * loads that image's bytes and hands them to ReadPng when they begin with the PNG signature, and
 * otherwise to DecodeDib, which turns uncompressed bottom-up bitmap rows and their AND mask into
 * 24-bit pixels with an alpha channel. OpenIconFrames reads every image by running ReadIcon once
 * per index.
 */
#include "imageformats/icon.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageformats/png.h"

namespace quill {

namespace {

// The header must hold at least 40 bytes. The width is at offset 4, the doubled height at 8, the
// bits per pixel at 14, the compression at 16 and the colour count at 32.
bool DecodeDib(const std::vector<uint8_t>& data, TPxBitmap& bitmap, TIOParamsVals& params) {
  if (data.size() < 40) return false;
  const uint32_t headerSize = Le32(data.data());
  if (headerSize < 40 || headerSize > data.size()) return false;
  const int64_t width = static_cast<int32_t>(Le32(data.data() + 4));
  const int64_t doubled = static_cast<int32_t>(Le32(data.data() + 8));
  const int bits = Le16(data.data() + 14);
  const uint32_t compression = Le32(data.data() + 16);
  uint32_t colours = Le32(data.data() + 32);
  // The height counts the colour rows and the mask rows.
  const int64_t height = doubled / 2;
  if (compression != 0 || !AcceptImageSize(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // A count of zero or one too large for the depth falls back to the full palette; for example, 4
  // bits with a count of 0 gives 16 entries of 4 bytes each, blue first.
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  if (bits > 8) colours = 0;
  const size_t paletteAt = headerSize;
  const size_t pixelsAt = paletteAt + 4 * static_cast<size_t>(colours);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const size_t stride = RowStride(w, bits), maskStride = RowStride(w, 1);
  const size_t maskAt = pixelsAt + stride * h;
  // The colour rows, each padded by RowStride, must all fit before the mask is looked for.
  if (pixelsAt + stride * h > data.size()) return false;
  // Some 32-bit icons leave out the mask; their alpha carries it.
  const bool hasMask = maskAt + maskStride * h <= data.size();
  if (!hasMask && bits != 32) return false;

  TRGB palette[256] = {};
  for (uint32_t k = 0; k < colours; ++k) {
    const uint8_t* p = data.data() + paletteAt + 4 * k;
    palette[k] = TRGB{p[0], p[1], p[2]};
  }
  if (!AllocateImage(bitmap, w, h, pxpf24RGB)) return false;
  TPxBitmap& alpha = bitmap.AlphaChannel();
  bool anyAlpha = false;
  for (int i = 0; i < h; ++i) {
    // Rows are stored bottom-up, so file row i fills scanline h − 1 − i.
    const int y = h - 1 - i;
    const uint8_t* src = data.data() + pixelsAt + stride * i;
    uint8_t* out = bitmap.Scanline(y);
    uint8_t* a = alpha.Scanline(y);
    for (int x = 0; x < w; ++x) {
      switch (bits) {
        // The leftmost pixel is the high bit: x = 9 reads byte 1, bit 6.
        case 1: std::memcpy(out + 3 * x, &palette[(src[x >> 3] >> (7 - (x & 7))) & 1], 3); break;
        // The high nibble holds the even pixel and the low nibble the odd one.
        case 4: std::memcpy(out + 3 * x, &palette[x & 1 ? src[x >> 1] & 15 : src[x >> 1] >> 4], 3); break;
        case 8: std::memcpy(out + 3 * x, &palette[src[x]], 3); break;
        case 24: std::memcpy(out + 3 * x, src + 3 * x, 3); break;
        default:
          std::memcpy(out + 3 * x, src + 4 * x, 3);
          a[x] = src[4 * x + 3];
          // If every alpha byte is zero, the alpha is treated as absent and the mask is used
          // instead.
          anyAlpha = anyAlpha || a[x] != 0;
      }
    }
  }
  // Without alpha values, the AND mask tells the transparent pixels (1).
  if (!anyAlpha) {
    for (int i = 0; i < h; ++i) {
      const int y = h - 1 - i;
      const uint8_t* mask = hasMask ? data.data() + maskAt + maskStride * i : nullptr;
      uint8_t* a = alpha.Scanline(y);
      // Without a mask, which happens only for 32-bit images, every pixel is opaque.
      for (int x = 0; x < w; ++x) a[x] = mask && ((mask[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
    }
  }
  SettleAlpha(bitmap);
  params.Width = w;
  params.Height = h;
  return true;
}

bool ReadDirectoryImage(TPxReadStream& stream, uint16_t kind, TPxBitmap& bitmap, TIOParamsVals& params) {
  uint8_t head[6];
  if (stream.ReadAt(0, head, 6) != 6 || Le16(head) != 0 || Le16(head + 2) != kind) return false;
  const int count = Le16(head + 4);
  params.ImageCount = count;
  if (params.ImageIndex < 0 || params.ImageIndex >= count) return false;
  uint8_t entry[16];
  // Entries follow the header at 16 bytes each; the image's size is at entry offset 8 and its file
  // offset at 12.
  if (stream.ReadAt(6 + 16 * static_cast<int64_t>(params.ImageIndex), entry, 16) != 16) return false;
  const uint32_t size = Le32(entry + 8), offset = Le32(entry + 12);
  // Testing the size against the room left after the offset keeps offset + size from overflowing.
  if (size == 0 || offset >= static_cast<uint64_t>(stream.Size()) || size > static_cast<uint64_t>(stream.Size()) - offset)
    return false;
  std::vector<uint8_t> data(size);
  if (stream.ReadAt(offset, data.data(), data.size()) != data.size()) return false;
  if (size >= 8 && std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
    TPxReadStream png(data);
    TIOParamsVals pngParams;
    if (!ReadPng(png, bitmap, pngParams)) return false;
    // The PNG's own parameters are dropped, so ImageCount stays the directory's count.
    if (bitmap.PixelFormat() != pxpf24RGB) bitmap.ConvertTo(pxpf24RGB);
    params.Width = bitmap.Width();
    params.Height = bitmap.Height();
    return true;
  }
  return DecodeDib(data, bitmap, params);
}

}  // namespace

bool ReadIcon(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  return ReadDirectoryImage(stream, 1, bitmap, params);
}

bool ReadCursor(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  return ReadDirectoryImage(stream, 2, bitmap, params);
}

std::unique_ptr<TPxFrameReader> OpenIconFrames(TPxReadStream& stream) { return OpenIndexedFrames(stream, ReadIcon); }

}  // namespace quill
