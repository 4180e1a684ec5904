// Reducing a 24 megapixel photograph (6000 × 4000, 24-bit) to 1500 × 1000,
// as printing does with rfFastLinear, with the kernel filter rfTriangle, and
// with rfSmooth, as pictures are reduced onto pages and into thumbnails.
// bench/resample_vs_vips.sh times the same work as whole processes beside
// libvips.
#include <benchmark/benchmark.h>

#include "common/pxbitmap.h"
#include "common/pxresample.h"
#include "support/baseline.h"

namespace quill {
namespace {

const TPxBitmap& Photograph() {
  static const TPxBitmap picture = [] {
    TPxBitmap bitmap(6000, 4000, pxpf24RGB);
    uint32_t noise = 1;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (size_t i = 0; i < bitmap.RowLength(); ++i) {
        noise = noise * 1103515245u + 12345u;
        bitmap.Scanline(y)[i] = static_cast<uint8_t>((i / 3 + y) / 40 + ((noise >> 16) & 15));
      }
    return bitmap;
  }();
  return picture;
}

// The photograph: 4000 rows of 6000 × 3 bytes.
[[maybe_unused]] const auto* const kBaseline = bench::RegisterMemcpyBaseline(size_t{6000} * 4000 * 3);

void BM_ReducePhotograph(benchmark::State& state) {
  const auto filter = static_cast<TResampleFilter>(state.range(0));
  const TPxBitmap& source = Photograph();
  TPxBitmap target(1500, 1000, pxpf24RGB);
  for (auto _ : state) {
    Resample(source, target, filter);
    benchmark::DoNotOptimize(target.Bits());
  }
  bench::ReportAgainstMemcpy(state, source.ByteSize());
}
BENCHMARK(BM_ReducePhotograph)
    ->ArgName("filter")
    ->Arg(rfFastLinear)
    ->Arg(rfTriangle)
    ->Arg(rfSmooth)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Thumbnails: by the nearest pixel, and with the low-pass filter the palettes use.
void BM_Thumbnail(benchmark::State& state) {
  const auto filter = static_cast<TResampleFilter>(state.range(0));
  const TPxBitmap& source = Photograph();
  TPxBitmap target(110, 73, pxpf24RGB);
  for (auto _ : state) {
    Resample(source, target, filter);
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_Thumbnail)->ArgName("filter")->Arg(rfNone)->Arg(rfSmooth)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace quill
