// The general resampler of the kernel filters: separable, with 8-bit
// fixed-point weights in precomputed contributor lists per column and per
// row. The horizontal pass is spread over one thread per processor core;
// the vertical pass runs on the calling thread.
#include <cmath>
#include <numbers>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample_internal.h"
#include "common/rowbands.h"
#include "system/sysfacts.h"

namespace quill::resample {

namespace {

// --- kernels ----------------------------------------------------------------

long double TriangleKernel(long double t) {
  t = std::fabs(t);
  return t < 1 ? 1 - t : 0;
}

long double HermiteKernel(long double t) {
  t = std::fabs(t);
  return t < 1 ? (2 * t - 3) * t * t + 1 : 0;
}

long double BellKernel(long double t) {
  t = std::fabs(t);
  if (t < 0.5L) return 0.75L - t * t;
  if (t < 1.5L) return (t - 1.5L) * (t - 1.5L) / 2;
  return 0;
}

long double BSplineKernel(long double t) {
  t = std::fabs(t);
  if (t < 1) return t * t * t / 2 - t * t + 2.0L / 3;
  if (t < 2) return (2 - t) * (2 - t) * (2 - t) / 6;
  return 0;
}

long double Sinc(long double x) {
  if (x == 0) return 1;
  x *= std::numbers::pi_v<long double>;
  return std::sin(x) / x;
}

long double Lanczos3Kernel(long double t) { return std::fabs(t) < 3 ? Sinc(t) * Sinc(t / 3) : 0; }

// Mitchell and Netravali's cubic with B = C = 1/3.
long double MitchellKernel(long double t) {
  constexpr long double b = 1.0L / 3, c = 1.0L / 3;
  t = std::fabs(t);
  if (t < 1) return ((12 - 9 * b - 6 * c) * t * t * t + (-18 + 12 * b + 6 * c) * t * t + (6 - 2 * b)) / 6;
  if (t < 2)
    return ((-b - 6 * c) * t * t * t + (6 * b + 30 * c) * t * t + (-12 * b - 48 * c) * t + (8 * b + 24 * c)) /
           6;
  return 0;
}

long double BoxKernel(long double t) { return t > -0.5L && t <= 0.5L ? 1 : 0; }

// Cubic convolution with a = -0.5, for rfBicubic.
long double CubicKernel(long double t) {
  t = std::fabs(t);
  if (t <= 1) return (1.5L * t - 2.5L) * t * t + 1;
  if (t < 2) return ((-0.5L * t + 2.5L) * t - 4) * t + 2;
  return 0;
}

struct TKernel {
  double support;
  long double (*f)(long double);
};

TKernel KernelOf(TResampleFilter filter) {
  switch (filter) {
    case rfHermite: return {1.0, HermiteKernel};
    case rfBell: return {1.5, BellKernel};
    case rfBSpline: return {2.0, BSplineKernel};
    case rfLanczos3: return {3.0, Lanczos3Kernel};
    case rfMitchell: return {2.0, MitchellKernel};
    case rfNearest: return {1.0, BoxKernel};
    case rfBicubic: return {2.0, CubicKernel};
    default: return {1.0, TriangleKernel};  // rfTriangle, rfLinear
  }
}

// (target size - 1) / (source size - 1), so that the first and last pixels
// of both sit on each other; target / source when either has one pixel.
double AxisScale(int sourceSize, int targetSize) {
  if (sourceSize == 1 || targetSize == 1) return static_cast<double>(targetSize) / sourceSize;
  return static_cast<double>(targetSize - 1) / (sourceSize - 1);
}

// A tap outside the source is reflected into it, then clamped.
int32_t Mirror(int64_t j, int size) {
  if (j < 0) j = -j;
  if (j >= size) j = 2 * int64_t{size} - 1 - j;
  return static_cast<int32_t>(std::clamp<int64_t>(j, 0, size - 1));
}

// --- flattened tables for the passes ----------------------------------------

// The contributor lists of all targets in one array: target i uses taps
// begin[i] to begin[i + 1] - 1, `pixel` scaled to a byte offset in a row or
// kept as a row index.
struct TTapTable {
  std::vector<int32_t> begin;
  std::vector<TKernelTap> taps;
  std::vector<TChannelDivider> sums;
};

TTapTable Flatten(const std::vector<std::vector<TKernelTap>>& contributors, int pixelBytes) {
  TTapTable table;
  table.begin.reserve(contributors.size() + 1);
  table.sums.reserve(contributors.size());
  for (const std::vector<TKernelTap>& list : contributors) {
    table.begin.push_back(static_cast<int32_t>(table.taps.size()));
    int32_t sum = 0;
    for (const TKernelTap& tap : list) {
      table.taps.push_back({tap.pixel * pixelBytes, tap.weight});
      sum += tap.weight;
    }
    // Weights that cancel out divide by 256, the weight of one whole pixel.
    table.sums.emplace_back(sum != 0 ? sum : 256);
  }
  table.begin.push_back(static_cast<int32_t>(table.taps.size()));
  return table;
}

template <int Channels>
void HorizontalBand(const TPxBitmap& source, const TTapTable& columns, TPxBitmap& work, int firstRow,
                    int endRow) {
  const int width = work.Width();
  for (int y = firstRow; y < endRow; ++y) {
    const uint8_t* in = source.Scanline(y);
    uint8_t* out = work.Scanline(y);
    for (int i = 0; i < width; ++i) {
      int32_t sum[Channels] = {};
      const TKernelTap* tap = columns.taps.data() + columns.begin[i];
      const TKernelTap* end = columns.taps.data() + columns.begin[i + 1];
      for (; tap != end; ++tap) {
        const uint8_t* p = in + tap->pixel;
        for (int ch = 0; ch < Channels; ++ch) sum[ch] += tap->weight * p[ch];
      }
      for (int ch = 0; ch < Channels; ++ch) *out++ = columns.sums[i].Divide(sum[ch]);
    }
  }
}

void VerticalPass(const TPxBitmap& work, const TTapTable& rows, size_t rowBytes, TPxBitmap& target,
                  TProgressMeter& progress) {
  std::vector<int32_t> sums(rowBytes);
  const int64_t totalRows = int64_t{work.Height()} + target.Height();
  for (int j = 0; j < target.Height(); ++j) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t t = rows.begin[j]; t < rows.begin[j + 1]; ++t) {
      const uint8_t* in = work.Scanline(rows.taps[t].pixel);
      const int32_t weight = rows.taps[t].weight;
      for (size_t x = 0; x < rowBytes; ++x) sums[x] += weight * in[x];
    }
    uint8_t* out = target.Scanline(j);
    const TChannelDivider& sum = rows.sums[j];
    if (sum.Positive())
      for (size_t x = 0; x < rowBytes; ++x) out[x] = sum.DividePositive(sums[x]);
    else
      for (size_t x = 0; x < rowBytes; ++x) out[x] = sum.Divide(sums[x]);
    progress.Report(work.Height() + j + 1, totalRows);
  }
}

}  // namespace

std::vector<std::vector<TKernelTap>> KernelContributors(int sourceSize, int targetSize,
                                                        TResampleFilter filter) {
  const TKernel kernel = KernelOf(filter);
  const double scale = AxisScale(sourceSize, targetSize);
  const bool enlarging = scale >= 1;
  // Reducing widens the kernel by 1 / scale and lowers its weights by scale.
  const long double reach = enlarging ? kernel.support : kernel.support / scale;
  const long double stretch = enlarging ? 1 : scale;

  std::vector<std::vector<TKernelTap>> contributors(static_cast<size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    const long double centre = Quotient(i, scale);
    const auto first = static_cast<int64_t>(std::floor(centre - reach));
    const auto last = static_cast<int64_t>(std::ceil(centre + reach));
    std::vector<TKernelTap>& list = contributors[i];
    for (int64_t j = first; j <= last; ++j) {
      const auto weight = static_cast<int32_t>(Round(kernel.f((centre - j) * stretch) * 256 * stretch));
      if (weight != 0) list.push_back({Mirror(j, sourceSize), weight});
    }
    // Reducing more than 512 times rounds every weight to 0, which would
    // leave the pixel black: take the nearest source pixel instead.
    if (list.empty())
      list.push_back({Mirror(static_cast<int64_t>(std::floor(centre + 0.5L)), sourceSize), 1});
  }
  return contributors;
}

int KernelBandCount(const TPxBitmap& source) {
  return source.Storage() == pxstTemporaryFile ? 1 : platform::ProcessorCount();
}

void KernelResample(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter, int bands,
                    TProgressMeter& progress) {
  const int w0 = source.Width(), h0 = source.Height();
  const int w = target.Width(), h = target.Height();
  const int channels = source.PixelFormat() == pxpf8Grey ? 1 : 3;
  const TTapTable columns = Flatten(KernelContributors(w0, w, filter), channels);
  const TTapTable rows = Flatten(KernelContributors(h0, h, filter), 1);

  TPxBitmap work;
  work.Allocate(w, h0, source.PixelFormat());
  RunInBands(h0, bands, [&](int firstRow, int endRow) {
    if (channels == 1)
      HorizontalBand<1>(source, columns, work, firstRow, endRow);
    else
      HorizontalBand<3>(source, columns, work, firstRow, endRow);
  });
  progress.Report(h0, int64_t{h0} + h);
  VerticalPass(work, rows, static_cast<size_t>(w) * channels, target, progress);
}

}  // namespace quill::resample
