/*
 * Holds the program-wide pixel limit and the size checks every decoder runs before it allocates,
 * the descriptor that a decoding in a child process reads from, and a frame reader for formats
 * that reach any frame by its index. TIndexedFrames decodes frame 0 once in Open to learn the
 * frame count, then each ReadNext rewinds the stream and calls the single-image reader with the
 * next index.
 */
#include "imageformats/decoding.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "system/childprocess.h"

namespace quill {

namespace {
// Relaxed ordering is enough because only this one value is shared: the limit may be set on one
// thread while decoders on other threads read it.
std::atomic<uint64_t> gMaxImagePixels{kDefaultMaxImagePixels};
}

uint64_t MaxImagePixels() { return gMaxImagePixels.load(std::memory_order_relaxed); }
void SetMaxImagePixels(uint64_t pixels) { gMaxImagePixels.store(pixels, std::memory_order_relaxed); }

bool TakeMaxImagePixels(const std::string& text) {
  char* end = nullptr;
  const unsigned long long pixels = std::strtoull(text.c_str(), &end, 10);
  // Refuses empty text, trailing characters such as "12x", and zero, because a limit of zero would
  // refuse every image.
  if (text.empty() || *end != '\0' || pixels == 0) return false;
  SetMaxImagePixels(pixels);
  return true;
}

bool AcceptImageSize(int64_t width, int64_t height) {
  // No side may exceed what a bitmap holds (2^20 pixels).
  constexpr int64_t kMaxSide = int64_t{1} << 20;
  // Keeps each side within int for the casts in AllocateImage. Two sides of at most 2^20 multiply
  // to at most 2^40, so the product below cannot overflow 64 bits.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= MaxImagePixels();
}

bool AllocateImage(TPxBitmap& bitmap, int64_t width, int64_t height, TPxPixelFormat format) {
  if (!AcceptImageSize(width, height)) return false;
  // Drops any alpha channel that an earlier use of the bitmap left behind, so it does not stay
  // attached to the new pixels.
  bitmap.RemoveAlphaChannel();
  bitmap.Allocate(static_cast<int>(width), static_cast<int>(height), format);
  return true;
}

bool AllocateImageToFill(TPxBitmap& bitmap, int64_t width, int64_t height, TPxPixelFormat format) {
  if (!AcceptImageSize(width, height)) return false;
  bitmap.RemoveAlphaChannel();
  bitmap.AllocateForOverwrite(static_cast<int>(width), static_cast<int>(height), format);
  return true;
}

void SettleAlpha(TPxBitmap& bitmap) {
  if (!bitmap.HasAlphaChannel()) return;
  TPxBitmap& alpha = bitmap.AlphaChannel();
  alpha.SyncFull();
}

TChildInput::TChildInput(const TPxReadStream& stream) {
  if (stream.Descriptor() >= 0) {
    fd_ = stream.Descriptor();
    return;
  }
  // A stream that has no descriptor is copied into a memory file, which this object then owns and
  // closes. A descriptor taken from the stream itself is only borrowed and is left open.
  fd_ = platform::MemoryFileOf(stream.Memory());
  owned_ = fd_ >= 0;
}

TChildInput::~TChildInput() {
  if (owned_) ::close(fd_);
}

namespace {

class TIndexedFrames final : public TPxFrameReader {
 public:
  TIndexedFrames(TPxReadStream& stream, TPxReader reader) : stream_(stream), reader_(reader) {}

  bool Open() {
    first_.ImageIndex = 0;
    stream_.Seek(0);
    return reader_(stream_, firstBitmap_, first_) && !firstBitmap_.IsEmpty() && first_.ImageCount > 0;
  }
  int FrameCount() const override { return first_.ImageCount; }
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override {
    // next_ moves on even when the read fails, so the next call goes to the following frame and
    // does not retry the failed one.
    const int index = next_++;
    if (index >= FrameCount()) return false;
    if (index == 0) {
      // Frame 0 was decoded on opening.
      bitmap = std::move(firstBitmap_);
      params = first_;
      return true;
    }
    params.ImageIndex = index;
    stream_.Seek(0);
    return reader_(stream_, bitmap, params);
  }

 private:
  TPxReadStream& stream_;
  TPxReader reader_;
  TPxBitmap firstBitmap_;
  TIOParamsVals first_;
  int next_ = 0;
};

}  // namespace

std::unique_ptr<TPxFrameReader> OpenIndexedFrames(TPxReadStream& stream, TPxReader reader) {
  auto frames = std::make_unique<TIndexedFrames>(stream, reader);
  if (!frames->Open()) return nullptr;
  return frames;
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
