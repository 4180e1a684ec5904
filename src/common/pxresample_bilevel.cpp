// Resamplers that read bilevel pixels or keep extremes: the bilevel
// resampler (grey means of boxes of bits, or interpolation with 17-bit
// fractions) and the projections (the darkest or lightest pixel of a box).
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample_internal.h"

namespace quill::resample {

namespace {

// A bilevel pixel, 1 for white; the most significant bit is the leftmost.
inline int Bit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

void WriteGrey(uint8_t* row, int x, int value) { std::memset(row + static_cast<size_t>(x) * 3, value, 3); }

// --- bilevel resampler, reducing both ways: grey means of boxes ------------

struct TSpan {
  int first;
  int last;
};

// Target pixel i covers source pixels Trunc(e × i - e / 2) to
// Trunc(e × i + reach), each clamped to the source.
std::vector<TSpan> BoxSpans(int sourceSize, int targetSize, long double reach) {
  const double e = static_cast<double>(sourceSize) / targetSize;
  std::vector<TSpan> spans(static_cast<size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    const long double centre = static_cast<long double>(e) * i;
    spans[i].first = static_cast<int>(std::clamp<int64_t>(Trunc(centre - e / 2), 0, sourceSize - 1));
    spans[i].last = static_cast<int>(std::clamp<int64_t>(Trunc(centre + reach), 0, sourceSize - 1));
  }
  return spans;
}

void BoxMeans(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress) {
  const int w0 = source.Width(), h0 = source.Height();
  const int w = target.Width(), h = target.Height();
  const double f = static_cast<double>(h0) / h;
  const std::vector<TSpan> columns = BoxSpans(w0, w, static_cast<double>(w0) / w / 2);
  // Rows reach down by half the whole part of f only.
  const std::vector<TSpan> rows = BoxSpans(h0, h, static_cast<long double>(Trunc(f)) / 2);

  // White pixels per source column within the target row's box, summed
  // along the row so that every box is one subtraction.
  std::vector<int> whiteBefore(static_cast<size_t>(w0) + 1);
  for (int j = 0; j < h; ++j) {
    std::fill(whiteBefore.begin(), whiteBefore.end(), 0);
    for (int y = rows[j].first; y <= rows[j].last; ++y) {
      const uint8_t* in = source.Scanline(y);
      for (int x = 0; x < w0; ++x) whiteBefore[x + 1] += Bit(in, x);
    }
    for (int x = 0; x < w0; ++x) whiteBefore[x + 1] += whiteBefore[x];
    const int boxRows = rows[j].last - rows[j].first + 1;
    uint8_t* out = target.Scanline(j);
    for (int i = 0; i < w; ++i) {
      const int white = whiteBefore[columns[i].last + 1] - whiteBefore[columns[i].first];
      const int pixels = (columns[i].last - columns[i].first + 1) * boxRows;
      WriteGrey(out, i, Div(255 * white, pixels));
    }
    progress.Report(j + 1, h);
  }
}

// --- bilevel resampler, enlarging on an axis: 17-bit interpolation ---------

struct TFraction {
  int first;
  int second;
  int32_t q;  // toward `second`, in 1/131072
};

std::vector<TFraction> Fractions(int sourceSize, int targetSize) {
  const double scale = static_cast<double>(targetSize) / sourceSize;
  std::vector<TFraction> table(static_cast<size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    const long double position = Quotient(i, scale);
    const int first = std::min(static_cast<int>(Trunc(position)), sourceSize - 1);
    table[i] = {first, std::min(first + 1, sourceSize - 1),
                static_cast<int32_t>(Trunc((position - first) * 131072))};
  }
  return table;
}

// a + ((b - a) × q shifted right by 17), the shift rounding toward minus infinity.
inline int Interpolate(int a, int b, int32_t q) { return a + (((b - a) * q) >> 17); }

void Interpolation(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress) {
  const int w0 = source.Width(), h0 = source.Height();
  const int w = target.Width(), h = target.Height();
  const std::vector<TFraction> columns = Fractions(w0, w);
  const std::vector<TFraction> rows = Fractions(h0, h);
  const int64_t totalRows = int64_t{h0} + h;

  TPxBitmap work;
  work.Allocate(w, h0, pxpf8Grey);
  for (int y = 0; y < h0; ++y) {
    const uint8_t* in = source.Scanline(y);
    uint8_t* out = work.Scanline(y);
    for (int i = 0; i < w; ++i)
      out[i] = static_cast<uint8_t>(
          Interpolate(Bit(in, columns[i].first) * 255, Bit(in, columns[i].second) * 255, columns[i].q));
    progress.Report(y + 1, totalRows);
  }
  for (int j = 0; j < h; ++j) {
    const uint8_t* a = work.Scanline(rows[j].first);
    const uint8_t* b = work.Scanline(rows[j].second);
    uint8_t* out = target.Scanline(j);
    for (int i = 0; i < w; ++i) WriteGrey(out, i, Interpolate(a[i], b[i], rows[j].q));
    progress.Report(h0 + j + 1, totalRows);
  }
}

// --- projections --------------------------------------------------------------

// Reducing, target pixel i takes the source pixels from Trunc(i × s0 / s) up
// to the next target pixel's first; otherwise the one at Trunc(i × s0 / s).
std::vector<TSpan> ProjectionSpans(int sourceSize, int targetSize) {
  const double ratio = static_cast<double>(sourceSize) / targetSize;
  std::vector<TSpan> spans(static_cast<size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    const int first = static_cast<int>(std::min<int64_t>(TruncMul(ratio, i), sourceSize - 1));
    const int next = static_cast<int>(std::min<int64_t>(TruncMul(ratio, i + 1), sourceSize));
    spans[i] = {first, std::max(first, next - 1)};
  }
  return spans;
}

template <int Channels>
void Project(const TPxBitmap& source, TPxBitmap& target, bool keepDark, TProgressMeter& progress) {
  const std::vector<TSpan> columns = ProjectionSpans(source.Width(), target.Width());
  const std::vector<TSpan> rows = ProjectionSpans(source.Height(), target.Height());
  const auto extreme = [keepDark](uint8_t a, uint8_t b) {
    return keepDark ? std::min(a, b) : std::max(a, b);
  };
  const size_t rowBytes = static_cast<size_t>(source.Width()) * Channels;
  std::vector<uint8_t> band(rowBytes);
  for (int j = 0; j < target.Height(); ++j) {
    // The extreme of each source column over the box's rows, then along them.
    std::memcpy(band.data(), source.Scanline(rows[j].first), rowBytes);
    for (int y = rows[j].first + 1; y <= rows[j].last; ++y) {
      const uint8_t* in = source.Scanline(y);
      for (size_t x = 0; x < rowBytes; ++x) band[x] = extreme(band[x], in[x]);
    }
    uint8_t* out = target.Scanline(j);
    for (const TSpan& span : columns)
      for (int ch = 0; ch < Channels; ++ch) {
        uint8_t value = band[span.first * Channels + ch];
        for (int x = span.first + 1; x <= span.last; ++x) value = extreme(value, band[x * Channels + ch]);
        *out++ = value;
      }
    progress.Report(j + 1, target.Height());
  }
}

}  // namespace

void BilevelResample(const TPxBitmap& source, TPxBitmap& target, TProgressMeter& progress) {
  const double c = static_cast<double>(target.Width()) / source.Width();
  const double d = static_cast<double>(target.Height()) / source.Height();
  if (c == 1 && d == 1) {
    target.Assign(source);
    target.ConvertTo(pxpf24RGB);
  } else if (c < 1 && d < 1) {
    BoxMeans(source, target, progress);
  } else {
    Interpolation(source, target, progress);
  }
}

void ProjectResample(const TPxBitmap& source, TPxBitmap& target, bool keepDark, TProgressMeter& progress) {
  switch (source.PixelFormat()) {
    case pxpf1Bit: {
      // Through grey, whose 0 and 255 are exactly the bits again.
      TPxBitmap grey(source);
      grey.RemoveAlphaChannel();
      grey.ConvertTo(pxpf8Grey);
      TPxBitmap projected(target.Width(), target.Height(), pxpf8Grey);
      Project<1>(grey, projected, keepDark, progress);
      projected.ConvertTo(pxpf1Bit);
      target = std::move(projected);
      break;
    }
    case pxpf8Grey: Project<1>(source, target, keepDark, progress); break;
    default: Project<3>(source, target, keepDark, progress); break;
  }
}

}  // namespace quill::resample
