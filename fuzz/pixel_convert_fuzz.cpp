// Any bytes, read as a small bitmap of any format, converted to any format
// and blended: nothing may read or write outside the pixels.
#include <cstdint>
#include <cstring>

#include "common/pxbitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  if (size < 5) return 0;
  const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
  const auto from = static_cast<TPxPixelFormat>(1 + data[2] % 10);
  const auto to = static_cast<TPxPixelFormat>(1 + data[3] % 10);
  const bool alpha = data[4] & 1;
  data += 5;
  size -= 5;

  TPxBitmap bitmap(width, height, from);
  std::memcpy(bitmap.Bits(), data, std::min(size, bitmap.ByteSize()));
  if (from == pxpf8Palette && size > bitmap.ByteSize())
    std::memcpy(bitmap.Palette().data(), data + bitmap.ByteSize(), std::min(size - bitmap.ByteSize(), sizeof(TPxPalette)));
  if (alpha) bitmap.AlphaChannel().Scanline(0)[0] = 3;

  bitmap.ConvertTo(to);
  TPxBitmap page(width + 3, height + 3, pxpf24RGB);
  bitmap.DrawTo(page, -1, 2, size > 0 ? data[0] : 255);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) (void)bitmap.PixelRGB(x, y);
  return 0;
}
