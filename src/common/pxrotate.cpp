// Turning a bitmap: quarter turns by rearranging pixels tile by tile, other
// angles by bilinear resampling; both split into bands of rows on the cores.
#include "common/pxrotate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "common/rowbands.h"

namespace quill {

namespace {

// Pixels are turned in tiles, a strip of target rows made tile by tile from
// left to right. Each target row of a tile reads one pixel from each of
// kTileColumns source rows, every one on a page of its own: few enough
// pages that the processor keeps all their addresses at hand. The tile's
// kTileRows target rows read a run of that many pixels from each of those
// source rows, which stays in the cache while the tile is done.
constexpr int kTileRows = 128;
constexpr int kTileColumns = 16;

// Target pixel (tx, ty) is source pixel (w − 1 − ty, tx) after a quarter
// turn and (ty, h − 1 − tx) after three, so a target row is a source column
// read down or up.
struct TQuarterTurn {
  int quarters;  // 1 or 3
  int w, h;      // the source's size

  int SourceColumn(int ty) const { return quarters == 1 ? w - 1 - ty : ty; }
  int SourceRow(int tx) const { return quarters == 1 ? tx : h - 1 - tx; }
};

// Target pixels [tx0, tx1) of rows [ty0, ty1), one at a time.
template <int Bytes>
void TurnPixels(const TPxBitmap& source, TPxBitmap& target, TQuarterTurn turn, int ty0, int ty1, int tx0, int tx1) {
  // Going right along a target row goes down or up the source rows.
  const ptrdiff_t step = static_cast<ptrdiff_t>(source.RowLength()) * (turn.quarters == 1 ? 1 : -1);
  for (int ty = ty0; ty < ty1; ++ty) {
    const uint8_t* in = source.Scanline(turn.SourceRow(tx0)) + static_cast<size_t>(turn.SourceColumn(ty)) * Bytes;
    uint8_t* out = target.Scanline(ty) + static_cast<size_t>(tx0) * Bytes;
    for (int tx = tx0; tx < tx1; ++tx, out += Bytes, in += step) std::memcpy(out, in, Bytes);
  }
}

#ifdef __SSE2__
// Transposes 16 × 16 bytes: lane j of vector i goes to lane i of vector j.
// One round of interleaving with the vector eight further on rotates the
// eight bits (vector, lane) of every byte's place left by one; four rounds
// swap the two halves.
void Transpose16x16(__m128i (&v)[16]) {
  for (int round = 0; round < 4; ++round) {
    __m128i t[16];
    for (int i = 0; i < 8; ++i) {
      t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
      t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
    }
    std::copy(std::begin(t), std::end(t), std::begin(v));
  }
}

// Whether the processor has SSSE3's byte shuffle.
bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// Blocks of 4 × 4 three-byte pixels filling target rows [ty0, ty1), columns
// [tx0, tx1): each source row's four pixels are widened to four bytes
// apiece, the 4 × 4 words transposed, and each target row's four narrowed
// back, twelve bytes read and written at a time. Only for processors with
// SSSE3 (HasByteShuffle).
__attribute__((target("ssse3"))) void TurnBlocks3(const TPxBitmap& source, TPxBitmap& target, TQuarterTurn turn,
                                                  int ty0, int ty1, int tx0, int tx1) {
  const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  for (int by = ty0; by < ty1; by += 4) {
    // The block's source columns, the lowest first, and their target rows.
    const int c0 = std::min(turn.SourceColumn(by), turn.SourceColumn(by + 3));
    uint8_t* rows[4];
    for (int l = 0; l < 4; ++l) rows[l] = target.Scanline(turn.quarters == 1 ? turn.w - 1 - (c0 + l) : c0 + l);
    for (int bx = tx0; bx < tx1; bx += 4) {
      __m128i v[4];
      for (int k = 0; k < 4; ++k) {
        const uint8_t* in = source.Scanline(turn.SourceRow(bx + k)) + static_cast<size_t>(c0) * 3;
        int32_t last;
        std::memcpy(&last, in + 8, 4);
        const __m128i twelve = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), _mm_cvtsi32_si128(last));
        v[k] = _mm_shuffle_epi8(twelve, widen);
      }
      // Vector l of the transposition holds source column c0 + l, target
      // columns bx.. in order.
      const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpacklo_epi32(v[2], v[3]);
      const __m128i t2 = _mm_unpackhi_epi32(v[0], v[1]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
      const __m128i columns[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                  _mm_unpackhi_epi64(t2, t3)};
      for (int l = 0; l < 4; ++l) {
        const __m128i twelve = _mm_shuffle_epi8(columns[l], narrow);
        uint8_t* out = rows[l] + static_cast<size_t>(bx) * 3;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), twelve);
        const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(twelve, 8));
        std::memcpy(out + 8, &last, 4);
      }
    }
  }
}

// A block of 16 × 16 one-byte pixels at target rows ty0.., columns tx0..
void TurnBlock16(const TPxBitmap& source, TPxBitmap& target, TQuarterTurn turn, int ty0, int tx0) {
  // The block's source columns, the lowest first.
  const int c0 = std::min(turn.SourceColumn(ty0), turn.SourceColumn(ty0 + 15));
  __m128i v[16];
  for (int k = 0; k < 16; ++k)
    v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source.Scanline(turn.SourceRow(tx0 + k)) + c0));
  Transpose16x16(v);
  // Vector l now holds source column c0 + l, target columns tx0.. in order.
  for (int l = 0; l < 16; ++l) {
    const int ty = turn.quarters == 1 ? turn.w - 1 - (c0 + l) : c0 + l;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target.Scanline(ty) + tx0), v[l]);
  }
}

// Blocks of 16 × 16 one-byte pixels filling target rows [ty0, ty1),
// columns [tx0, tx1).
void TurnBlocks16(const TPxBitmap& source, TPxBitmap& target, TQuarterTurn turn, int ty0, int ty1, int tx0, int tx1) {
  for (int by = ty0; by < ty1; by += 16)
    for (int bx = tx0; bx < tx1; bx += 16) TurnBlock16(source, target, turn, by, bx);
}
#endif

// Asks for the bytes the tile at target rows [ty0, ty1), columns [tx0, tx1)
// reads and writes to be brought into the cache. A tile reads a short run of
// each of several source rows and writes a short run of each of many target
// rows, all pages apart, which the processor does not foresee by itself:
// asked for one tile ahead, they arrive while the tile before is turned
// instead of one by one as each is first touched.
template <int Bytes>
void PrefetchTile(const TPxBitmap& source, TPxBitmap& target, TQuarterTurn turn, int ty0, int ty1, int tx0, int tx1) {
  constexpr size_t kLine = 64;
  const int c0 = std::min(turn.SourceColumn(ty0), turn.SourceColumn(ty1 - 1));
  const size_t first = static_cast<size_t>(c0) * Bytes, end = first + static_cast<size_t>(ty1 - ty0) * Bytes;
  for (int tx = tx0; tx < tx1; ++tx) {
    const uint8_t* row = source.Scanline(turn.SourceRow(tx));
    for (size_t i = first; i < end; i += kLine) __builtin_prefetch(row + i);
    __builtin_prefetch(row + end - 1);
  }
  const size_t run = static_cast<size_t>(tx1 - tx0) * Bytes;
  for (int ty = ty0; ty < ty1; ++ty) {
    const uint8_t* row = target.Scanline(ty) + static_cast<size_t>(tx0) * Bytes;
    for (size_t i = 0; i < run; i += kLine) __builtin_prefetch(row + i, 1);
    __builtin_prefetch(row + run - 1, 1);
  }
}

// The tile at target rows [ty0, ty1), columns [tx0, tx1): its whole blocks
// of `Block` × `Block` pixels by `turnBlocks`, its ragged edges pixel by
// pixel.
template <int Bytes, int Block, typename TTurnBlocks>
void TurnTileInBlocks(const TPxBitmap& source, TPxBitmap& target, TQuarterTurn turn, int ty0, int ty1, int tx0, int tx1,
                      TTurnBlocks turnBlocks) {
  const int blockRows = (ty1 - ty0) / Block * Block, blockColumns = (tx1 - tx0) / Block * Block;
  turnBlocks(source, target, turn, ty0, ty0 + blockRows, tx0, tx0 + blockColumns);
  TurnPixels<Bytes>(source, target, turn, ty0, ty0 + blockRows, tx0 + blockColumns, tx1);
  TurnPixels<Bytes>(source, target, turn, ty0 + blockRows, ty1, tx0, tx1);
}

// Rows [first, end) of `target`, `Bytes` bytes a pixel, made from `source`
// turned by one or three quarter turns, tile by tile.
template <int Bytes>
void TransposeRows(const TPxBitmap& source, TPxBitmap& target, int quarters, int first, int end) {
  const TQuarterTurn turn{quarters, source.Width(), source.Height()};
  const int width = target.Width();
  for (int ty0 = first; ty0 < end; ty0 += kTileRows) {
    const int ty1 = std::min(end, ty0 + kTileRows);
    for (int tx0 = 0; tx0 < width; tx0 += kTileColumns) {
      const int tx1 = std::min(width, tx0 + kTileColumns);
      if (tx1 < width) PrefetchTile<Bytes>(source, target, turn, ty0, ty1, tx1, std::min(width, tx1 + kTileColumns));
#ifdef __SSE2__
      if constexpr (Bytes == 1) {
        TurnTileInBlocks<Bytes, 16>(source, target, turn, ty0, ty1, tx0, tx1, TurnBlocks16);
        continue;
      }
      if constexpr (Bytes == 3) {
        if (HasByteShuffle()) {
          TurnTileInBlocks<Bytes, 4>(source, target, turn, ty0, ty1, tx0, tx1, TurnBlocks3);
          continue;
        }
      }
#endif
      TurnPixels<Bytes>(source, target, turn, ty0, ty1, tx0, tx1);
    }
  }
}

// Rows [first, end) of `target` made from `source` turned by a half turn:
// each is a source row read backwards.
template <int Bytes>
void ReverseRows(const TPxBitmap& source, TPxBitmap& target, int first, int end) {
  const int w = source.Width(), h = source.Height();
  for (int ty = first; ty < end; ++ty) {
    const uint8_t* in = source.Scanline(h - 1 - ty) + static_cast<size_t>(w - 1) * Bytes;
    uint8_t* out = target.Scanline(ty);
    for (int x = 0; x < w; ++x, out += Bytes, in -= Bytes) std::memcpy(out, in, Bytes);
  }
}

template <int Bytes>
void TurnRows(const TPxBitmap& source, TPxBitmap& target, int quarters, int first, int end) {
  if (quarters == 2)
    ReverseRows<Bytes>(source, target, first, end);
  else
    TransposeRows<Bytes>(source, target, quarters, first, end);
}

// One plane (3-byte colour or 1-byte alpha) turned by `quarters` quarter turns.
TPxBitmap TurnPlane(const TPxBitmap& source, int quarters, int bands) {
  const int w = source.Width(), h = source.Height();
  TPxBitmap target;
  target.SetMemoryBudget(source.MemoryBudget());
  if (quarters == 2)
    target.AllocateForOverwrite(w, h, source.PixelFormat());
  else
    target.AllocateForOverwrite(h, w, source.PixelFormat());
  const bool colour = source.PixelFormat() == pxpf24RGB;
  RunInBands(target.Height(), bands, [&](int first, int end) {
    if (colour)
      TurnRows<3>(source, target, quarters, first, end);
    else
      TurnRows<1>(source, target, quarters, first, end);
  });
  return target;
}

void QuarterTurn(TPxBitmap& bitmap, int quarters, int bands) {
  const TPxBitmap* alpha = bitmap.AlphaChannelOrNull();
  TPxBitmap turned = TurnPlane(bitmap, quarters, bands);
  if (alpha != nullptr) {
    TPxBitmap turnedAlpha = TurnPlane(*alpha, quarters, bands);
    turnedAlpha.SetFull(alpha->Full());
    turned.SetAlphaChannel(std::move(turnedAlpha));
  }
  bitmap = std::move(turned);
}

void FreeTurn(TPxBitmap& bitmap, double angle, int bands) {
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
  RunInBands(th, bands, [&](int firstRow, int endRow) {
    for (int y = firstRow; y < endRow; ++y) {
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
        out[x] =
            TRGB{static_cast<uint8_t>(std::lround(sum[0] / weight)), static_cast<uint8_t>(std::lround(sum[1] / weight)),
                 static_cast<uint8_t>(std::lround(sum[2] / weight))};
        outAlpha[x] = static_cast<uint8_t>(std::clamp(std::lround(weight), 0L, 255L));
      }
    }
  });
  bitmap = std::move(target);
}

}  // namespace

void RotateBitmap(TPxBitmap& bitmap, double angle) {
  RotateBitmapInBands(bitmap, angle, BandsFor(static_cast<int64_t>(bitmap.Width()) * bitmap.Height()));
}

void RotateBitmapInBands(TPxBitmap& bitmap, double angle, int bands) {
  if (bitmap.IsEmpty() || !std::isfinite(angle)) return;
  double turn = std::fmod(angle, 360.0);
  if (turn < 0) turn += 360.0;
  if (turn == 0) return;
  if (bitmap.PixelFormat() != pxpf24RGB) bitmap.ConvertTo(pxpf24RGB);
  if (turn == 90 || turn == 180 || turn == 270) {
    QuarterTurn(bitmap, static_cast<int>(turn / 90), bands);
    return;
  }
  FreeTurn(bitmap, turn, bands);
}

}  // namespace quill
