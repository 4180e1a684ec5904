// The smooth resampler: a Lanczos-3 filter centred on the pixels, whose
// reach grows with the reduction, so that detail finer than the target's
// pixels is averaged away instead of folding back as moiré.
//
// Target pixel i of an axis reduced (or enlarged) from n0 to n pixels sits
// at source position (i + 0.5) × n0 / n; with r = max(n0 / n, 1) every
// source pixel j whose centre j + 0.5 lies within 3r of it takes part with
// weight L((j + 0.5 − position) / r), L(t) = sinc(t) sinc(t / 3). Pixels
// beyond the edge are left out and the weights of each target pixel are
// divided by their sum. This is the filter photographic tools reduce with.
//
// The work goes row by row of the target: the source rows under one target
// row are summed into one row of floating-point values (a loop the compiler
// turns into vector instructions), which the horizontal weights then reduce
// to the target row. Bands of target rows run on one thread per processor
// core. A picture with transparency is filtered with its colours weighted by
// their alpha, so transparent pixels lend no colour to their neighbours.
#include <cmath>
#include <numbers>
#include <vector>

#include "common/pxresample.h"
#include "common/pxresample_internal.h"
#include "common/rowbands.h"

namespace quill {

namespace {

constexpr double kLobes = 3.0;

double Sinc(double x) {
  if (x == 0) return 1;
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

double Lanczos3(double t) { return std::fabs(t) < kLobes ? Sinc(t) * Sinc(t / kLobes) : 0.0; }

// The weights of a run of target pixels along one axis: target pixel
// `first` + k takes source pixels start[k] .. start[k] + count[k] - 1 with
// weights weights[k × stride ..].
struct TAxisWeights {
  std::vector<int> start;
  std::vector<int> count;
  std::vector<float> weights;
  int stride = 0;

  const float* Of(int k) const { return weights.data() + static_cast<size_t>(k) * stride; }
  int FirstSource() const { return start.empty() ? 0 : start.front(); }
  int EndSource() const { return start.empty() ? 0 : start.back() + count.back(); }
};

TAxisWeights AxisWeights(int sourceSize, int targetSize, int first, int end) {
  const double factor = static_cast<double>(sourceSize) / targetSize;
  const double reach = std::max(factor, 1.0);
  const double support = kLobes * reach;
  TAxisWeights axis;
  const int n = end - first;
  axis.start.resize(static_cast<size_t>(n));
  axis.count.resize(static_cast<size_t>(n));
  axis.stride = static_cast<int>(std::ceil(2 * support)) + 2;
  axis.weights.assign(static_cast<size_t>(n) * axis.stride, 0.0f);
  std::vector<double> w(static_cast<size_t>(axis.stride));
  for (int k = 0; k < n; ++k) {
    const double centre = (first + k + 0.5) * factor;
    int from = static_cast<int>(std::max(std::floor(centre - support + 0.5), 0.0));
    int to = static_cast<int>(std::min(std::floor(centre + support + 0.5), static_cast<double>(sourceSize)));
    to = std::min(to, from + axis.stride);
    double sum = 0;
    for (int j = from; j < to; ++j) {
      w[static_cast<size_t>(j - from)] = Lanczos3((j + 0.5 - centre) / reach);
      sum += w[static_cast<size_t>(j - from)];
    }
    if (to <= from || std::fabs(sum) < 1e-9) {
      // No source pixel within reach (a picture reduced to nothing across
      // this axis): the nearest one stands for it.
      from = std::clamp(static_cast<int>(centre), 0, sourceSize - 1);
      to = from + 1;
      w[0] = sum = 1;
    }
    axis.start[static_cast<size_t>(k)] = from;
    axis.count[static_cast<size_t>(k)] = to - from;
    float* out = axis.weights.data() + static_cast<size_t>(k) * axis.stride;
    for (int j = 0; j < to - from; ++j) out[j] = static_cast<float>(w[static_cast<size_t>(j)] / sum);
  }
  return axis;
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// Four channels of one pixel (blue, green, red and alpha, or nothing), so
// that the horizontal sums take a whole pixel an instruction.
using TFloat4 = float __attribute__((vector_size(16)));

TFloat4 WeightedSum(const TFloat4* pixels, const float* weights, int count) {
  TFloat4 sum = {0, 0, 0, 0};
  for (int k = 0; k < count; ++k) sum += weights[k] * pixels[k];
  return sum;
}

// sums[i] += weight × row[i] for the `count` values of a row, and the same
// for four rows at once, which reads and writes the sums once for all four.
// Compiled also for the processors of the last decade (AVX2 and FMA), where
// the loops take eight values an instruction; the one for the processor at
// hand is chosen when the program starts.
__attribute__((target_clones("arch=x86-64-v3", "default"))) void AddWeighted(float* sums, const uint8_t* row,
                                                                              size_t count, float weight) {
  for (size_t i = 0; i < count; ++i) sums[i] += weight * static_cast<float>(row[i]);
}

__attribute__((target_clones("arch=x86-64-v3", "default"))) void AddWeighted4(float* sums, const uint8_t* const* rows,
                                                                               size_t count, const float* weights) {
  const uint8_t *a = rows[0], *b = rows[1], *c = rows[2], *d = rows[3];
  const float wa = weights[0], wb = weights[1], wc = weights[2], wd = weights[3];
  for (size_t i = 0; i < count; ++i)
    sums[i] += wa * static_cast<float>(a[i]) + wb * static_cast<float>(b[i]) + wc * static_cast<float>(c[i]) +
               wd * static_cast<float>(d[i]);
}

class TSmoothResampler {
 public:
  TSmoothResampler(const TPxBitmap& source, int width, int height, const TRect& part)
      : source_(source),
        alpha_(OpenAlpha(source)),
        part_(part),
        columns_(AxisWeights(source.Width(), width, part.Left, part.Right)),
        rows_(AxisWeights(source.Height(), height, part.Top, part.Bottom)),
        firstColumn_(columns_.FirstSource()),
        span_(columns_.EndSource() - firstColumn_) {}

  bool Transparent() const { return alpha_ != nullptr; }

  // Target rows first .. end - 1 of the part, counted from its top.
  void Rows(TPxBitmap& target, int first, int end) const {
    const size_t channels = Transparent() ? 4 : 3;
    std::vector<float> sums(static_cast<size_t>(span_) * channels);
    std::vector<uint8_t> premultiplied(Transparent() ? sums.size() : 0);
    std::vector<TFloat4> pixels(static_cast<size_t>(span_));
    for (int y = first; y < end; ++y) {
      std::fill(sums.begin(), sums.end(), 0.0f);
      const float* w = rows_.Of(y);
      const int first = rows_.start[static_cast<size_t>(y)];
      const int count = rows_.count[static_cast<size_t>(y)];
      int k = 0;
      if (!Transparent())
        for (; k + 4 <= count; k += 4) {
          const uint8_t* four[4];
          for (int i = 0; i < 4; ++i) four[i] = SourceRow(first + k + i);
          AddWeighted4(sums.data(), four, sums.size(), w + k);
        }
      for (; k < count; ++k) {
        const int row = first + k;
        if (Transparent()) {
          Premultiply(SourceRow(row), alpha_->Scanline(row) + firstColumn_, premultiplied.data());
          AddWeighted(sums.data(), premultiplied.data(), sums.size(), w[k]);
        } else {
          AddWeighted(sums.data(), SourceRow(row), sums.size(), w[k]);
        }
      }
      if (Transparent())
        ReduceTransparentRow(sums.data(), pixels.data(), target.Scanline(y), target.AlphaChannel().Scanline(y));
      else
        ReduceRow(sums.data(), pixels.data(), target.Scanline(y));
    }
  }

 private:
  // The span of source row `row` that the part's columns take.
  const uint8_t* SourceRow(int row) const { return source_.Scanline(row) + static_cast<size_t>(firstColumn_) * 3; }

  static const TPxBitmap* OpenAlpha(const TPxBitmap& source) {
    const TPxBitmap* alpha = source.AlphaChannelOrNull();
    return alpha != nullptr && !alpha->Full() ? alpha : nullptr;
  }

  // Blue, green and red times alpha / 255, then alpha, for every pixel of the span.
  void Premultiply(const uint8_t* pixels, const uint8_t* alpha, uint8_t* out) const {
    for (int x = 0; x < span_; ++x, pixels += 3, out += 4) {
      const int a = alpha[x];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((pixels[c] * a + 127) / 255);
      out[3] = static_cast<uint8_t>(a);
    }
  }

  // The summed row as four values a pixel, each held within 0..255 between
  // the passes as an 8-bit intermediate would be.
  void Spread(const float* sums, size_t channels, TFloat4* pixels) const {
    for (int x = 0; x < span_; ++x, sums += channels) {
      TFloat4 p = {0, 0, 0, 0};
      for (size_t c = 0; c < channels; ++c) p[c] = std::clamp(sums[c], 0.0f, 255.0f);
      pixels[x] = p;
    }
  }

  // The target pixel x of the part from the spread row.
  TFloat4 Pixel(const TFloat4* pixels, int x) const {
    const size_t k = static_cast<size_t>(x);
    return WeightedSum(pixels + (columns_.start[k] - firstColumn_), columns_.Of(x), columns_.count[k]);
  }

  void ReduceRow(const float* sums, TFloat4* pixels, uint8_t* out) const {
    Spread(sums, 3, pixels);
    for (int x = 0; x < part_.Width(); ++x, out += 3) {
      const TFloat4 p = Pixel(pixels, x);
      for (int c = 0; c < 3; ++c) out[c] = ToByte(p[c]);
    }
  }

  void ReduceTransparentRow(const float* sums, TFloat4* pixels, uint8_t* out, uint8_t* alphaOut) const {
    Spread(sums, 4, pixels);
    for (int x = 0; x < part_.Width(); ++x, out += 3) {
      const TFloat4 p = Pixel(pixels, x);
      const float a = std::clamp(p[3], 0.0f, 255.0f);
      // Colours come back from their alpha-weighted sums; a pixel that
      // ends fully transparent keeps black.
      const float unweight = a >= 0.5f ? 255.0f / a : 0.0f;
      for (int c = 0; c < 3; ++c) out[c] = ToByte(p[c] * unweight);
      alphaOut[x] = ToByte(a);
    }
  }

  const TPxBitmap& source_;
  const TPxBitmap* alpha_;
  TRect part_;
  TAxisWeights columns_;
  TAxisWeights rows_;
  int firstColumn_;
  int span_;
};

}  // namespace

void SmoothResamplePart(const TPxBitmap& source, int width, int height, const TRect& part, TPxBitmap& target) {
  const TRect whole{0, 0, width, height};
  const TRect clipped = Intersect(part, whole);
  target.RemoveAlphaChannel();
  if (source.IsEmpty() || clipped.IsEmpty()) {
    target.Allocate(std::max(clipped.Width(), 0), std::max(clipped.Height(), 0), pxpf24RGB);
    return;
  }
  const TPxBitmap* colour = &source;
  TPxBitmap converted;
  if (source.PixelFormat() != pxpf24RGB) {
    converted = source;  // keeps the alpha channel
    converted.ConvertTo(pxpf24RGB);
    colour = &converted;
  }

  const TSmoothResampler resampler(*colour, width, height, clipped);
  target.Allocate(clipped.Width(), clipped.Height(), pxpf24RGB);
  if (resampler.Transparent()) target.AlphaChannel().SetFull(false);
  RunInBands(clipped.Height(), resample::KernelBandCount(*colour),
                       [&](int first, int end) { resampler.Rows(target, first, end); });
  if (resampler.Transparent()) target.AlphaChannel().SyncFull();
}

void SmoothResample(const TPxBitmap& source, TPxBitmap& target) {
  const int width = target.Width(), height = target.Height();
  if (source.IsEmpty()) return;
  if (width == source.Width() && height == source.Height()) {
    target.Assign(source);
    return;
  }
  SmoothResamplePart(source, width, height, TRect{0, 0, width, height}, target);
}

}  // namespace quill
