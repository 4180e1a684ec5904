// Turning a 4000 × 2500 photograph: quarter turns against a plain copy of
// the picture's bytes, and a free angle on one band against one per core.
#include <benchmark/benchmark.h>

#include <thread>

#include "common/pxrotate.h"
#include "system/heaptuning.h"
#include "support/baseline.h"

namespace quill {
namespace {

constexpr int kWidth = 4000, kHeight = 2500;

TPxBitmap Photograph(bool withAlpha) {
  // As the program does: freed pictures' memory is reused, not given back.
  platform::KeepPictureBlocksInHeap();
  TPxBitmap picture(kWidth, kHeight, pxpf24RGB);
  for (int y = 0; y < kHeight; ++y)
    for (size_t i = 0; i < picture.RowLength(); ++i) picture.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y);
  if (withAlpha) {
    TPxBitmap& alpha = picture.AlphaChannel();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) alpha.Scanline(y)[x] = static_cast<uint8_t>(x + y);
    alpha.SetFull(false);
  }
  return picture;
}

size_t PictureBytes(bool withAlpha) {
  return RowStride(kWidth, 24) * kHeight + (withAlpha ? RowStride(kWidth, 8) * kHeight : 0);
}

// The colour alone (the reference for a picture without alpha) and colour
// with alpha (how the easel turns its pictures).
[[maybe_unused]] const auto* const kColourBaseline = bench::RegisterMemcpyBaseline(PictureBytes(false));
[[maybe_unused]] const auto* const kAlphaBaseline = bench::RegisterMemcpyBaseline(PictureBytes(true));

// Args: the angle, and 1 for a picture with an alpha channel.
void BM_QuarterTurn(benchmark::State& state) {
  const bool withAlpha = state.range(1) != 0;
  TPxBitmap picture = Photograph(withAlpha);
  state.counters["cores"] = std::thread::hardware_concurrency();
  for (auto _ : state) {
    RotateBitmap(picture, static_cast<double>(state.range(0)));
    benchmark::DoNotOptimize(picture.Bits());
  }
  bench::ReportAgainstMemcpy(state, PictureBytes(withAlpha));
}
BENCHMARK(BM_QuarterTurn)
    ->ArgNames({"angle", "alpha"})
    ->ArgsProduct({{90, 180, 270}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A free angle: arg 1 is one band on the calling thread (the sequential
// reference), 0 is RotateBitmap's own choice, one band per core.
void BM_FreeTurn(benchmark::State& state) {
  const TPxBitmap source = Photograph(true);
  state.counters["cores"] = std::thread::hardware_concurrency();
  for (auto _ : state) {
    TPxBitmap picture = source;
    if (state.range(0) == 1)
      RotateBitmapInBands(picture, 30, 1);
    else
      RotateBitmap(picture, 30);
    benchmark::DoNotOptimize(picture.Bits());
  }
}
BENCHMARK(BM_FreeTurn)->ArgName("bands_one")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quill
