// The fast linear resampler: integer arithmetic with 17 fractional bits over
// precomputed column and row tables. Enlarging interpolates between two
// neighbours; reducing (or keeping a size) takes the integer mean of a box
// of source pixels. The horizontal pass runs first, into a working bitmap
// as wide as the target and as high as the source.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample_internal.h"

namespace quill::resample {

namespace {

constexpr int64_t kOne = 131072;  // 1.0 with 17 fractional bits

// What target column (or row) i takes from the source: when enlarging, the
// pixels `first` and `second` and the fraction toward the second; when
// reducing, the mean of the box `first`..`second`.
struct TLinearStep {
  int first = 0;
  int second = 0;
  int64_t fraction = 0;
  TChannelDivider boxSize;
};

struct TLinearTable {
  bool enlarging = false;
  std::vector<TLinearStep> steps;
};

TLinearStep InterpolationStep(long double position, int sourceSize) {
  TLinearStep step;
  step.first = std::min(static_cast<int>(Trunc(position)), sourceSize - 1);
  step.fraction = Trunc((position - step.first) * kOne);
  step.second = std::min(step.first + 1, sourceSize - 1);
  return step;
}

TLinearStep BoxStep(long double start, long double end, int sourceSize) {
  TLinearStep step;
  step.first = std::min(static_cast<int>(Trunc(start)), sourceSize - 1);
  step.second = std::clamp(static_cast<int>(Trunc(end)), step.first, sourceSize - 1);
  step.boxSize = TChannelDivider(step.second - step.first + 1);
  return step;
}

// Position i of the target along one axis: f = i / c, r = Trunc(f),
// q = Trunc((f - r) × 131072); when reducing, a box ends at
// Trunc(min(i + 1, n - 1) / c + boxEndNudge), sharing its last position with
// the next box. Columns add 0.0000000001 to the box end; rows add nothing.
TLinearTable AxisTable(int sourceSize, int targetSize, long double boxEndNudge) {
  const double c = static_cast<double>(targetSize) / sourceSize;
  TLinearTable table;
  table.enlarging = c > 1;
  table.steps.resize(static_cast<size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    const long double f = Quotient(i, c);
    table.steps[i] = table.enlarging
                         ? InterpolationStep(f, sourceSize)
                         : BoxStep(f, Quotient(std::min(i + 1, targetSize - 1), c) + boxEndNudge, sourceSize);
  }
  return table;
}

// a + (b - a) × q div 131072, the product in 64 bits, truncating toward zero.
inline uint8_t Interpolate(int a, int b, int64_t fraction) {
  return static_cast<uint8_t>(a + static_cast<int64_t>(b - a) * fraction / kOne);
}

template <int Channels>
void InterpolateRow(const uint8_t* source, const TLinearTable& columns, uint8_t* target) {
  for (const TLinearStep& step : columns.steps) {
    const uint8_t* a = source + step.first * Channels;
    const uint8_t* b = source + step.second * Channels;
    for (int ch = 0; ch < Channels; ++ch) *target++ = Interpolate(a[ch], b[ch], step.fraction);
  }
}

template <int Channels>
void AverageRow(const uint8_t* source, const TLinearTable& columns, uint8_t* target) {
  for (const TLinearStep& step : columns.steps) {
    int32_t sum[Channels] = {};
    const uint8_t* end = source + (step.second + 1) * Channels;
    for (const uint8_t* p = source + step.first * Channels; p != end; p += Channels)
      for (int ch = 0; ch < Channels; ++ch) sum[ch] += p[ch];
    for (int ch = 0; ch < Channels; ++ch) *target++ = step.boxSize.DividePositive(sum[ch]);
  }
}

template <int Channels>
void HorizontalPass(const TPxBitmap& source, const TLinearTable& columns, TPxBitmap& work,
                    TProgressMeter& progress, int64_t totalRows) {
  for (int y = 0; y < source.Height(); ++y) {
    if (columns.enlarging)
      InterpolateRow<Channels>(source.Scanline(y), columns, work.Scanline(y));
    else
      AverageRow<Channels>(source.Scanline(y), columns, work.Scanline(y));
    progress.Report(y + 1, totalRows);
  }
}

void VerticalPass(const TPxBitmap& work, const TLinearTable& rows, size_t rowBytes, TPxBitmap& target,
                  TProgressMeter& progress, int64_t doneRows, int64_t totalRows) {
  std::vector<int32_t> sums(rowBytes);
  for (int j = 0; j < target.Height(); ++j) {
    const TLinearStep& step = rows.steps[j];
    uint8_t* out = target.Scanline(j);
    if (rows.enlarging) {
      const uint8_t* a = work.Scanline(step.first);
      const uint8_t* b = work.Scanline(step.second);
      for (size_t x = 0; x < rowBytes; ++x) out[x] = Interpolate(a[x], b[x], step.fraction);
    } else {
      std::fill(sums.begin(), sums.end(), 0);
      for (int k = step.first; k <= step.second; ++k) {
        const uint8_t* row = work.Scanline(k);
        for (size_t x = 0; x < rowBytes; ++x) sums[x] += row[x];
      }
      for (size_t x = 0; x < rowBytes; ++x) out[x] = step.boxSize.DividePositive(sums[x]);
    }
    progress.Report(doneRows + j + 1, totalRows);
  }
}

}  // namespace

void FastLinearResample(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress) {
  const int w0 = source.Width(), h0 = source.Height();
  const int w = target.Width(), h = target.Height();
  if (w == w0 && h == h0) {
    target.Assign(source);
    return;
  }
  const int channels = source.PixelFormat() == pxpf8Grey ? 1 : 3;
  const TLinearTable columns = AxisTable(w0, w, 1e-10L);
  const TLinearTable rows = AxisTable(h0, h, 0);

  TPxBitmap work;
  work.Allocate(w, h0, source.PixelFormat());
  const int64_t totalRows = int64_t{h0} + h;
  if (channels == 1)
    HorizontalPass<1>(source, columns, work, progress, totalRows);
  else
    HorizontalPass<3>(source, columns, work, progress, totalRows);
  VerticalPass(work, rows, static_cast<size_t>(w) * channels, target, progress, h0, totalRows);
}

}  // namespace quill::resample
