// The soft shadow: a Gaussian blur of an object's coverage in 16.16 fixed
// point, moved by the shadow's offsets and combined with the object's own
// pixels.
#include "common/pxsoftshadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/numbers.h"

namespace quill {

namespace {

// The largest margin handed out; far beyond any bitmap, and small enough
// that widening a rectangle by it cannot overflow.
constexpr int64_t kMaxMargin = 1 << 28;

// The blur kernel: weights w(-k..k) in 16.16, symmetric around the centre.
struct TShadowKernel {
  int k = 0;
  std::vector<int32_t> w;  // w[i + k] is the weight of offset i
};

TShadowKernel MakeKernel(double radius) {
  constexpr int kReach = 100;
  long double g[2 * kReach + 1];
  long double sum = 0;
  for (int i = -kReach; i <= kReach; ++i) {
    const long double x = static_cast<long double>(i) / radius;
    g[i + kReach] = std::exp(-x * x / 2);
    sum += g[i + kReach];
  }
  int32_t all[2 * kReach + 1];
  for (int i = 0; i <= 2 * kReach; ++i)
    all[i] = static_cast<int32_t>(Round(65536.0L * g[i] / sum));
  int k = kReach;
  while (k > 1 && all[kReach + k] == 0 && all[kReach - k] == 0) --k;
  TShadowKernel kernel;
  kernel.k = k;
  kernel.w.assign(all + kReach - k, all + kReach + k + 1);
  return kernel;
}

inline uint8_t KernelResult(int32_t sum) {
  return static_cast<uint8_t>(std::min((sum + 32768) >> 16, 255));
}

// Blurs the alpha plane inside `rect` (already clipped to it): every row
// segment first, then every column segment; a sample beyond a segment takes
// the value of the segment's nearest end.
void BlurAlpha(TPxBitmap& alpha, const TRect& rect, const TShadowKernel& kernel) {
  const int k = kernel.k;
  const int32_t* w = kernel.w.data() + k;  // w[i] for i in -k..k
  const int width = rect.Width();
  const int height = rect.Height();

  // Rows: one padded copy of the segment, its ends repeated k times.
  std::vector<uint8_t> padded(static_cast<size_t>(width + 2 * k));
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    uint8_t* row = alpha.Scanline(y) + rect.Left;
    std::memset(padded.data(), row[0], static_cast<size_t>(k));
    std::memcpy(padded.data() + k, row, static_cast<size_t>(width));
    std::memset(padded.data() + k + width, row[width - 1], static_cast<size_t>(k));
    for (int x = 0; x < width; ++x) {
      const uint8_t* centre = padded.data() + k + x;
      int32_t sum = w[0] * centre[0];
      for (int i = 1; i <= k; ++i) sum += w[i] * (centre[i] + centre[-i]);
      row[x] = KernelResult(sum);
    }
  }

  // Columns, a whole row of sums at a time so the reads run along rows.
  std::vector<uint8_t> source(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(source.data() + static_cast<size_t>(y) * width,
                alpha.Scanline(rect.Top + y) + rect.Left, static_cast<size_t>(width));
  auto sourceRow = [&](int y) {
    return source.data() + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width;
  };
  std::vector<int32_t> sums(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    const uint8_t* centre = sourceRow(y);
    for (int x = 0; x < width; ++x) sums[x] = w[0] * centre[x];
    for (int i = 1; i <= k; ++i) {
      const uint8_t* below = sourceRow(y + i);
      const uint8_t* above = sourceRow(y - i);
      const int32_t wi = w[i];
      for (int x = 0; x < width; ++x) sums[x] += wi * (below[x] + above[x]);
    }
    uint8_t* row = alpha.Scanline(rect.Top + y) + rect.Left;
    for (int x = 0; x < width; ++x) row[x] = KernelResult(sums[x]);
  }
}

// Moves the blurred rectangle of the alpha plane by (dx, dy). What the
// rectangle leaves behind holds no shadow; what falls outside the bitmap is
// lost.
void MoveAlpha(TPxBitmap& alpha, const TRect& rect, int64_t dx, int64_t dy) {
  const int width = rect.Width();
  std::vector<uint8_t> moved(static_cast<size_t>(width) * static_cast<size_t>(rect.Height()));
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    uint8_t* row = alpha.Scanline(y) + rect.Left;
    std::memcpy(moved.data() + static_cast<size_t>(y - rect.Top) * width, row,
                static_cast<size_t>(width));
    std::memset(row, 0, static_cast<size_t>(width));
  }
  const TRect whole{0, 0, alpha.Width(), alpha.Height()};
  const int64_t left = rect.Left + dx;
  const int64_t top = rect.Top + dy;
  if (left >= whole.Right || top >= whole.Bottom || left + width <= 0 ||
      top + rect.Height() <= 0)
    return;
  const TRect target = Intersect(
      whole, TRect{static_cast<int>(left), static_cast<int>(top),
                   static_cast<int>(left + width), static_cast<int>(top + rect.Height())});
  for (int y = target.Top; y < target.Bottom; ++y) {
    const uint8_t* from = moved.data() + static_cast<size_t>(y - top) * width + (target.Left - left);
    std::memcpy(alpha.Scanline(y) + target.Left, from, static_cast<size_t>(target.Width()));
  }
}

TRect Widen(const TRect& r, int64_t by, const TRect& clip) {
  const auto grow = [](int v, int64_t d) {
    return static_cast<int>(std::clamp<int64_t>(v + d, INT32_MIN, INT32_MAX));
  };
  return Intersect(clip, TRect{grow(r.Left, -by), grow(r.Top, -by), grow(r.Right, by),
                               grow(r.Bottom, by)});
}

}  // namespace

TPxVSoftShadow ScaledShadow(const TPxVSoftShadow& shadow, double factor) {
  if (factor == 1.0) return shadow;
  const auto scaled = [factor](int32_t offset) {
    const long double v = std::round(static_cast<long double>(offset) * factor);
    return static_cast<int32_t>(std::clamp<long double>(v, INT32_MIN, INT32_MAX));
  };
  TPxVSoftShadow result = shadow;
  result.SetRadius(shadow.Radius() * factor);
  result.SetOffsetX(scaled(shadow.OffsetX()));
  result.SetOffsetY(scaled(shadow.OffsetY()));
  return result;
}

int SoftShadowMargin(const TPxVSoftShadow& shadow) {
  const int64_t offset =
      std::max(std::llabs(int64_t{shadow.OffsetX()}), std::llabs(int64_t{shadow.OffsetY()}));
  const double radius = shadow.Radius();
  const int64_t spread =
      radius > 0 ? std::min<int64_t>(Trunc(5.0L * std::min(radius, 1e9)), kMaxMargin) : 0;
  return static_cast<int>(std::clamp<int64_t>(2 * offset + spread, 1, kMaxMargin));
}

int ApplySoftShadow(TPxBitmap& layer, TRect bounds, const TPxVSoftShadow& shadow) {
  const int margin = SoftShadowMargin(shadow);
  const TRect whole{0, 0, layer.Width(), layer.Height()};
  if (layer.PixelFormat() != pxpf24RGB || bounds.IsEmpty() || Intersect(whole, bounds).IsEmpty())
    return margin;
  TPxBitmap& alpha = layer.AlphaChannel();
  alpha.SetFull(false);

  // The object's own coverage, over everything the combination visits.
  const TRect area = Widen(bounds, margin, whole);
  std::vector<uint8_t> own(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()));
  for (int y = area.Top; y < area.Bottom; ++y)
    std::memcpy(own.data() + static_cast<size_t>(y - area.Top) * area.Width(),
                alpha.Scanline(y) + area.Left, static_cast<size_t>(area.Width()));

  // A radius of zero (or less) leaves the coverage sharp.
  const TRect blurred = Widen(bounds, margin / 2, whole);
  const double radius = shadow.Radius();
  if (radius > 0 && !blurred.IsEmpty()) BlurAlpha(alpha, blurred, MakeKernel(radius));
  if ((shadow.OffsetX() != 0 || shadow.OffsetY() != 0) && !blurred.IsEmpty())
    MoveAlpha(alpha, blurred, shadow.OffsetX(), shadow.OffsetY());

  const TRGB sc = shadow.ShadowColor();
  const long double divisor = 3.0L - 2.0L * std::clamp(shadow.Intensity(), 0, 100) / 100.0L;
  for (int y = area.Top; y < area.Bottom; ++y) {
    const uint8_t* o = own.data() + static_cast<size_t>(y - area.Top) * area.Width();
    uint8_t* a = alpha.Scanline(y) + area.Left;
    TRGB* p = reinterpret_cast<TRGB*>(layer.Scanline(y)) + area.Left;
    for (int x = 0; x < area.Width(); ++x) {
      const int oo = o[x];
      const int s = a[x];
      if (oo != 0 || oo == s) {
        if (oo > 0 && oo < 255) {
          // A partly covered pixel: the object over its own shadow.
          const long double n = s / 255.0L;
          const long double q = oo / 255.0L;
          const auto mix = [&](uint8_t& c, uint8_t shadowChannel) {
            const auto under = static_cast<uint8_t>(Trunc(n * shadowChannel + (1 - n) * c));
            c = static_cast<uint8_t>(Trunc(q * c + (1 - q) * under));
          };
          mix(p[x].b, sc.b);
          mix(p[x].g, sc.g);
          mix(p[x].r, sc.r);
          a[x] = static_cast<uint8_t>(Trunc((q + n * (1 - q)) * 255));
        } else {
          a[x] = static_cast<uint8_t>(oo);
        }
      } else {
        p[x] = sc;
        a[x] = divisor != 1 ? static_cast<uint8_t>(Trunc(s / divisor)) : static_cast<uint8_t>(s);
      }
    }
  }
  return margin;
}

}  // namespace quill
