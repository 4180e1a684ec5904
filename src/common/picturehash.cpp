#include "common/picturehash.h"

#include <xxhash.h>

#include <cstring>
#include <memory>
#include <new>

namespace quill {

namespace {

struct TFreeState {
  void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// The pixel bytes of each row only, so the padding after them does not
// count; the rows follow one another, their length given by the width.
void HashRows(XXH3_state_t& state, const TPxBitmap& bitmap) {
  const size_t bytes = (static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.BitCount()) + 7) / 8;
  for (int y = 0; y < bitmap.Height(); ++y) XXH3_64bits_update(&state, bitmap.Scanline(y), bytes);
}

}  // namespace

uint64_t PictureHash(const TPxBitmap& picture) {
  // XXH3 runs at the speed of memory, where a picture read from a file is
  // hashed as it goes into the Images Palette; the size and format seed it.
  const uint64_t seed = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(picture.Width()) << 32) ^
                        static_cast<uint64_t>(picture.Height()) ^
                        (static_cast<uint64_t>(picture.PixelFormat()) << 56);
  if (picture.IsEmpty()) return XXH3_64bits_withSeed(nullptr, 0, seed);
  const std::unique_ptr<XXH3_state_t, TFreeState> state(XXH3_createState());
  if (!state) throw std::bad_alloc();
  XXH3_64bits_reset_withSeed(state.get(), seed);
  HashRows(*state, picture);
  if (picture.PixelFormat() == pxpf8Palette)
    for (const TRGB& c : picture.Palette()) {
      const uint8_t rgb[3] = {c.r, c.g, c.b};
      XXH3_64bits_update(state.get(), rgb, sizeof rgb);
    }
  if (const TPxBitmap* alpha = picture.AlphaChannelOrNull()) {
    // A mark between colour and alpha, so that moving bytes from one to the
    // other changes the hash.
    constexpr uint8_t kAlphaMark[] = {'a', 'l', 'p', 'h', 'a'};
    XXH3_64bits_update(state.get(), kAlphaMark, sizeof kAlphaMark);
    HashRows(*state, *alpha);
  }
  return XXH3_64bits_digest(state.get());
}

uint64_t EarlierPictureHash(const TPxBitmap& picture) {
  // 64-bit words mixed by multiplication, one after another; the pixel
  // bytes of each row only, so the padding after them does not count.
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
