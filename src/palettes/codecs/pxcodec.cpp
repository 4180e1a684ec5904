/*
 * Keeps the program-wide pixel limit and the checks and helpers that decoders share.
 * AcceptImageSize weighs a header's claimed size against both the side limit and that pixel limit,
 * and AllocateImage applies it before any bitmap memory is taken.
 */
#include "palettes/codecs/pxcodec.h"

#include <atomic>

namespace quill {

namespace {
std::atomic<uint64_t> gMaxImagePixels{kDefaultMaxImagePixels};
}

// Relaxed ordering is enough, because the limit is a lone value that publishes no other data.
uint64_t MaxImagePixels() { return gMaxImagePixels.load(std::memory_order_relaxed); }
void SetMaxImagePixels(uint64_t pixels) { gMaxImagePixels.store(pixels, std::memory_order_relaxed); }

bool AcceptImageSize(int64_t width, int64_t height) {
  // No side may exceed what a bitmap holds (2^20 pixels).
  constexpr int64_t kMaxSide = int64_t{1} << 20;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  // Sides of at most 2^20 keep the product within 2^40, so it cannot overflow.
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= MaxImagePixels();
}

bool AllocateImage(TPxBitmap& bitmap, int64_t width, int64_t height, TPxPixelFormat format) {
  if (!AcceptImageSize(width, height)) return false;
  bitmap.RemoveAlphaChannel();
  bitmap.Allocate(static_cast<int>(width), static_cast<int>(height), format);
  return true;
}

void SettleAlpha(TPxBitmap& bitmap) {
  if (!bitmap.HasAlphaChannel()) return;
  TPxBitmap& alpha = bitmap.AlphaChannel();
  alpha.SyncFull();
}

bool IsBlackAndWhite(const TRGB* palette, int count, int& whiteIndex) {
  if (count != 2) return false;
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  if (palette[0] == black && palette[1] == white) {
    whiteIndex = 1;
    return true;
  }
  if (palette[0] == white && palette[1] == black) {
    whiteIndex = 0;
    return true;
  }
  return false;
}

}  // namespace quill
