/*
 * Reads type-0 wireless bitmaps. It checks the type and the fixed header byte, then reads the
 * width and height as multi-byte integers. Before allocating, it makes sure the stream holds every
 * row, then copies each packed row straight into a 1-bit bitmap.
 */
#include "imageformats/wbmp.h"

#include <vector>

namespace quill {

namespace {
// A multi-byte integer: seven bits per byte, high bit set on all but the last.
int64_t ReadMultiByte(TPxReadStream& stream) {
  // At most five bytes (35 bits) are read, and a sixth continuation byte gives -1. For example,
  // bytes 0x81 0x00 give (1 << 7) | 0 = 128.
  int64_t value = 0;
  for (int k = 0; k < 5; ++k) {
    uint8_t c;
    if (!stream.ReadExact(&c, 1)) return -1;
    value = (value << 7) | (c & 0x7F);
    if (!(c & 0x80)) return value;
  }
  return -1;
}
}  // namespace

bool ReadWbmp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  stream.Seek(0);
  if (ReadMultiByte(stream) != 0) return false;  // type 0 only
  uint8_t fixed;
  if (!stream.ReadExact(&fixed, 1) || (fixed & 0x9F) != 0) return false;
  const int64_t width = ReadMultiByte(stream), height = ReadMultiByte(stream);
  if (!AcceptImageSize(width, height)) return false;
  // Rows are padded to whole bytes, so a width of 10 takes (10 + 7) / 8 = 2 bytes per row.
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  if (static_cast<uint64_t>(stream.Remaining()) < bytes * static_cast<uint64_t>(height)) return false;
  params.ImageCount = 1;
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  if (!AllocateImage(bitmap, width, height, pxpf1Bit)) return false;
  for (int y = 0; y < bitmap.Height(); ++y)
    if (!stream.ReadExact(bitmap.Scanline(y), bytes)) return false;
  return true;
}

}  // namespace quill
