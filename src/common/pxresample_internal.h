#pragma once
// The resamplers behind Resample(), shared by its source files and tests.
// Each resampler fills a target that the caller has allocated at the
// requested size in the resampler's output format.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxresample.h"

namespace quill::resample {

// position / scale, held in extended precision like every intermediate
// result of the tables before it is truncated.
inline long double Quotient(long double position, double scale) { return position / scale; }

// Integer division truncating toward zero, then clamping to 0..255, by a
// divisor fixed in advance. A positive divisor divides by multiplying with
// its inverse: floor((n + 0.5) / d) equals floor(n / d) for n >= 0 and lies
// at least 0.5 / d away from the next whole number, far more than the error
// of the double product for any 32-bit n; so the result is exact.
class TChannelDivider {
 public:
  TChannelDivider() = default;
  explicit TChannelDivider(int32_t divisor)
      : divisor_(divisor == 0 ? 1 : divisor), inverse_(1.0 / (divisor == 0 ? 1 : divisor)) {}

  bool Positive() const { return divisor_ > 0; }
  // For a positive divisor; a negative sum gives 0 either way.
  uint8_t DividePositive(int32_t n) const {
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>((n + 0.5) * inverse_), 0, 255));
  }
  uint8_t Divide(int32_t n) const {
    return Positive() ? DividePositive(n) : static_cast<uint8_t>(std::clamp(n / divisor_, 0, 255));
  }

 private:
  int32_t divisor_ = 1;
  double inverse_ = 1.0;
};

// Turns the progress of a resampler into percent for the caller's callback,
// calling it only when the whole percent grows.
class TProgressMeter {
 public:
  explicit TProgressMeter(TResampleProgress callback) : callback_(std::move(callback)) {}
  // The work from now on covers percent `from` to `to` of the whole.
  void SetRange(int from, int to) {
    from_ = from;
    to_ = to;
  }
  // `done` of `total` units of the current work are finished.
  void Report(int64_t done, int64_t total) {
    if (!callback_ || total <= 0) return;
    Tell(from_ + static_cast<int>((to_ - from_) * std::clamp<int64_t>(done, 0, total) / total));
  }
  void Finish() { Tell(100); }

 private:
  void Tell(int percent) {
    if (!callback_ || percent <= last_) return;
    last_ = percent;
    callback_(percent);
  }

  TResampleProgress callback_;
  int from_ = 0;
  int to_ = 100;
  int last_ = -1;
};

// rfNone: target column i shows source column Trunc((w0 / w) × i), rows
// likewise; the target has the source's format and palette.
void NearestResample(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress);

// The fast linear resampler, for 24-bit colour and 8-bit grey (the target has
// the source's format): 17-bit linear interpolation when enlarging, integer
// box means when reducing, horizontally first into a working bitmap.
void FastLinearResample(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress);

// One tap of a kernel filter: a source column (or row) and its weight.
struct TKernelTap {
  int32_t pixel;
  int32_t weight;
  friend bool operator==(const TKernelTap&, const TKernelTap&) = default;
};

// The taps of every target column (or row) for a source of `sourceSize`
// pixels scaled to `targetSize` with a kernel filter: 8-bit weights, taps of
// weight 0 dropped, indices outside the source mirrored into it.
std::vector<std::vector<TKernelTap>> KernelContributors(int sourceSize, int targetSize,
                                                        TResampleFilter filter);

// The general resampler of the kernel filters, for 24-bit colour and 8-bit
// grey. The horizontal pass is split into `bands` bands of source rows, run
// on as many threads; the result does not depend on their number.
void KernelResample(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter, int bands,
                    TProgressMeter& progress);

// One band per processor core, and one when the source lives in a temporary
// file (the threads would only wait on the disk in turn).
int KernelBandCount(const TPxBitmap& source);

// The bilevel resampler: a 1-bit source into a 24-bit grey target, by box
// means when reducing both ways and 17-bit interpolation otherwise.
void BilevelResample(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress);

// The projections: each target pixel is the darkest (`keepDark`) or the
// lightest pixel of its box of source pixels, channel by channel; for 1-bit,
// 8-bit grey and 24-bit sources, into a target of the same format.
void ProjectResample(const TPxBitmap& source, TPxBitmap& target, bool keepDark, TProgressMeter& progress);

}  // namespace quill::resample
