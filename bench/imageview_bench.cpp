// Composing the easel: a full 1920 × 1080 client from the A4 page of
// 2100 × 2970 pixels, with the easel's black background and tiled wallpaper.
#include <benchmark/benchmark.h>

#include "easel/pximageview.h"
#include "support/baseline.h"

namespace quill {
namespace {

constexpr int kClientWidth = 1920, kClientHeight = 1080;
constexpr int kPageWidth = 2100, kPageHeight = 2970;

void FillPattern(TPxBitmap& bitmap, int seed) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i) bitmap.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y * seed);
}

// A view set up as the easel: zoom 0 stands for AutoFit.
void SetUpEasel(TPxImageView& view, double zoom) {
  view.SetBorderStyle(bsNone);
  view.SetBackground(clBlack);
  TPxBitmap tile(150, 51, pxpf24RGB);
  FillPattern(tile, 3);
  view.SetWallPaper(tile);
  view.SetWallPaperStyle(pxwoTile);
  view.SetBounds(kClientWidth, kClientHeight);
  view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
  FillPattern(view.ViewBitmap(), 5);
  view.SetAutoFit(zoom == 0);
  view.Update();
  if (zoom != 0) {
    view.SetZoomPercent(zoom);
    view.SetScrollX(view.MaxScrollX() / 2);
    view.SetScrollY(view.MaxScrollY() / 2);
  }
}

// The back buffer: 1920 × 1080 pixels of 3 bytes.
[[maybe_unused]] const auto* const kBaseline = bench::RegisterMemcpyBaseline(size_t{kClientWidth} * kClientHeight * 3);

void BM_ComposeEasel(benchmark::State& state) {
  TPxImageView view;
  SetUpEasel(view, static_cast<double>(state.range(0)));
  const TRect client = view.ClientRect();
  view.Paint(client);  // builds the conversion tables and sizes the buffer
  for (auto _ : state) {
    view.Invalidate();
    view.Paint(client);
    benchmark::DoNotOptimize(view.BackBuffer().Bits());
  }
  bench::ReportAgainstMemcpy(state, view.BackBuffer().ByteSize());
}
// 0 = fit (36.4 %), then 100 % and 400 %.
BENCHMARK(BM_ComposeEasel)->ArgName("zoom")->Arg(0)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quill
