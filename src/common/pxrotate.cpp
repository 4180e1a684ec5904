// Turning a bitmap: quarter turns by rearranging pixels, other angles by
// bilinear resampling.
#include "common/pxrotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "common/geometry.h"

namespace quill {

namespace {

// Pixel (x, y) of an n-byte-per-pixel plane goes to the place `place` gives.
template <typename Place>
void Rearrange(const TPxBitmap& source, TPxBitmap& target, int bytes, Place place) {
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.Scanline(y);
    for (int x = 0; x < source.Width(); ++x, s += bytes) {
      const TPoint p = place(x, y);
      std::memcpy(target.Scanline(p.Y) + static_cast<size_t>(p.X) * bytes, s, static_cast<size_t>(bytes));
    }
  }
}

// One plane (colour or alpha) turned by `quarters` quarter turns.
TPxBitmap TurnPlane(const TPxBitmap& source, int quarters, int bytes) {
  const int w = source.Width(), h = source.Height();
  TPxBitmap target;
  target.SetMemoryBudget(source.MemoryBudget());
  if (quarters == 2)
    target.Allocate(w, h, source.PixelFormat());
  else
    target.Allocate(h, w, source.PixelFormat());
  switch (quarters) {
    case 1: Rearrange(source, target, bytes, [&](int x, int y) { return TPoint{y, w - 1 - x}; }); break;
    case 2: Rearrange(source, target, bytes, [&](int x, int y) { return TPoint{w - 1 - x, h - 1 - y}; }); break;
    default: Rearrange(source, target, bytes, [&](int x, int y) { return TPoint{h - 1 - y, x}; }); break;
  }
  return target;
}

void QuarterTurn(TPxBitmap& bitmap, int quarters) {
  const TPxBitmap* alpha = bitmap.AlphaChannelOrNull();
  TPxBitmap turned = TurnPlane(bitmap, quarters, 3);
  if (alpha != nullptr) {
    TPxBitmap turnedAlpha = TurnPlane(*alpha, quarters, 1);
    turnedAlpha.SetFull(alpha->Full());
    turned.AlphaChannel() = std::move(turnedAlpha);
  }
  bitmap = std::move(turned);
}

void FreeTurn(TPxBitmap& bitmap, double angle) {
  const double radians = angle * std::numbers::pi / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const int w = bitmap.Width(), h = bitmap.Height();
  // The turned corners' extent, less a hair so exact sizes do not grow a pixel.
  const int tw = std::max(1, static_cast<int>(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-9)));
  const int th = std::max(1, static_cast<int>(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-9)));
  const TPxBitmap* alpha = bitmap.AlphaChannelOrNull();

  TPxBitmap target;
  target.SetMemoryBudget(bitmap.MemoryBudget());
  target.Allocate(tw, th, pxpf24RGB);
  TPxBitmap& targetAlpha = target.AlphaChannel();
  targetAlpha.SetFull(false);

  // The alpha of source pixel (x, y): 0 outside the picture.
  auto alphaAt = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return alpha != nullptr ? alpha->Scanline(y)[x] : 255;
  };
  const double cx = w / 2.0, cy = h / 2.0, tcx = tw / 2.0, tcy = th / 2.0;
  for (int y = 0; y < th; ++y) {
    auto* out = reinterpret_cast<TRGB*>(target.Scanline(y));
    uint8_t* outAlpha = targetAlpha.Scanline(y);
    for (int x = 0; x < tw; ++x) {
      // The turn on screen: x' = x c + y s, y' = −x s + y c; back again.
      const double dx = x + 0.5 - tcx, dy = y + 0.5 - tcy;
      const double sx = dx * c - dy * s + cx - 0.5, sy = dx * s + dy * c + cy - 0.5;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const double f = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
          const int a = alphaAt(x0 + i, y0 + j);
          if (a == 0 || f == 0) continue;
          const TRGB p = reinterpret_cast<const TRGB*>(bitmap.Scanline(y0 + j))[x0 + i];
          const double fa = f * a;
          sum[0] += fa * p.b;
          sum[1] += fa * p.g;
          sum[2] += fa * p.r;
          weight += fa;
        }
      if (weight <= 0) {
        out[x] = TRGB{};
        outAlpha[x] = 0;
        continue;
      }
      out[x] = TRGB{static_cast<uint8_t>(std::lround(sum[0] / weight)), static_cast<uint8_t>(std::lround(sum[1] / weight)),
                    static_cast<uint8_t>(std::lround(sum[2] / weight))};
      outAlpha[x] = static_cast<uint8_t>(std::clamp(std::lround(weight), 0L, 255L));
    }
  }
  bitmap = std::move(target);
}

}  // namespace

void RotateBitmap(TPxBitmap& bitmap, double angle) {
  if (bitmap.IsEmpty() || !std::isfinite(angle)) return;
  double turn = std::fmod(angle, 360.0);
  if (turn < 0) turn += 360.0;
  if (turn == 0) return;
  if (bitmap.PixelFormat() != pxpf24RGB) bitmap.ConvertTo(pxpf24RGB);
  if (turn == 90 || turn == 180 || turn == 270) {
    QuarterTurn(bitmap, static_cast<int>(turn / 90));
    return;
  }
  FreeTurn(bitmap, turn);
}

}  // namespace quill
