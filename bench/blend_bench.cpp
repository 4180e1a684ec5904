// Blending a page-sized picture with per-pixel alpha onto a page.
#include <benchmark/benchmark.h>

#include "common/pxbitmap.h"
#include "support/baseline.h"

namespace quill {
namespace {

// Both benchmarks blend a picture of this full page size at offset 0,0, so every page pixel is
// covered on each draw.
constexpr int kPageWidth = 2100, kPageHeight = 2970;

// Each RGB byte is (i * 7 + y) cut to 8 bits, so rows differ: byte 1 of row 2 is 9. The alpha byte
// at (x, y) is (x + y) mod 256, so it covers every level from 0 to 255 (x 100, y 200 gives 44).
TPxBitmap Picture(bool withAlpha) {
  TPxBitmap picture(kPageWidth, kPageHeight, pxpf24RGB);
  for (int y = 0; y < kPageHeight; ++y)
    for (size_t i = 0; i < picture.RowLength(); ++i) picture.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y);
  if (withAlpha) {
    TPxBitmap& alpha = picture.AlphaChannel();
    for (int y = 0; y < kPageHeight; ++y)
      for (int x = 0; x < kPageWidth; ++x) alpha.Scanline(y)[x] = static_cast<uint8_t>(x + y);
    alpha.SetFull(false);
  }
  return picture;
}

// The picture: 2970 rows of 2100 × 3 bytes.
[[maybe_unused]] const auto* const kBaseline = bench::RegisterMemcpyBaseline(size_t{kPageWidth} * kPageHeight * 3);

void BM_BlendWithAlpha(benchmark::State& state) {
  const TPxBitmap picture = Picture(true);
  TPxBitmap page(kPageWidth, kPageHeight, pxpf24RGB);
  page.Fill(clWhite);
  for (auto _ : state) {
    // range(0) is the alpha argument, so this runs once at 255 and once at 128.
    picture.DrawTo(page, 0, 0, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(page.Bits());
  }
  // This is compared against the memcpy baseline of 2100 × 2970 × 3 bytes registered above.
  bench::ReportAgainstMemcpy(state, picture.ByteSize());
}
BENCHMARK(BM_BlendWithAlpha)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_OpaqueCopy(benchmark::State& state) {
  // The picture has no alpha channel, and the page is never filled before drawing.
  const TPxBitmap picture = Picture(false);
  TPxBitmap page(kPageWidth, kPageHeight, pxpf24RGB);
  for (auto _ : state) {
    picture.DrawTo(page, 0, 0, 255);
    benchmark::DoNotOptimize(page.Bits());
  }
  bench::ReportAgainstMemcpy(state, picture.ByteSize());
}
BENCHMARK(BM_OpaqueCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill
