#include "common/picturehash.h"

#include <cstring>

namespace quill {

uint64_t PictureHash(const TPxBitmap& picture) {
  // 64-bit words mixed by multiplication; the pixel bytes of each row only,
  // so the padding after them does not count.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(picture.Width()) << 32) ^
               static_cast<uint64_t>(picture.Height()) ^ (static_cast<uint64_t>(picture.PixelFormat()) << 56);
  const auto mix = [&h](uint64_t word) {
    h ^= word;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  };
  const auto rows = [&](const TPxBitmap& b) {
    const size_t bytes = (static_cast<size_t>(b.Width()) * static_cast<size_t>(b.BitCount()) + 7) / 8;
    for (int y = 0; y < b.Height(); ++y) {
      const uint8_t* row = b.Scanline(y);
      size_t i = 0;
      for (; i + 8 <= bytes; i += 8) {
        uint64_t word;
        std::memcpy(&word, row + i, 8);
        mix(word);
      }
      uint64_t tail = 0;
      std::memcpy(&tail, row + i, bytes - i);
      mix(tail ^ (static_cast<uint64_t>(y) << 48));
    }
  };
  if (picture.IsEmpty()) return h;
  rows(picture);
  if (picture.PixelFormat() == pxpf8Palette)
    for (const TRGB& c : picture.Palette()) mix(static_cast<uint64_t>(c.r) | (c.g << 8) | (c.b << 16));
  if (const TPxBitmap* alpha = picture.AlphaChannelOrNull()) {
    mix(0xA1FA);
    rows(*alpha);
  }
  return h;
}

}  // namespace quill
