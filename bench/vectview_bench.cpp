// The easel drawing its objects: a full repaint at fit zoom, the repaint
// while the mouse button is held (DragPreview), the same objects drawn at
// page resolution, and flattening a page of large pictures.
#include <benchmark/benchmark.h>

#include "support/easelscene.h"
#include "easel/pxvectview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

constexpr int kClientWidth = 1280, kClientHeight = 900;
constexpr int kPageWidth = 2100, kPageHeight = 2970;

struct TEasel {
  TPxVectView view;
  TTestHost host{view, kClientWidth, kClientHeight};

  TEasel() {
    view.SetBorderStyle(bsNone);
    view.SetAutoFit(true);
    view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    bench::FillRepaintScene(view);
    view.Update();
  }
};

void BM_EaselRepaintAtFit(benchmark::State& state) {
  TEasel easel;
  for (auto _ : state) {
    easel.view.Invalidate();
    benchmark::DoNotOptimize(easel.host.PaintAll().Bits());
  }
  state.counters["zoom%"] = easel.view.ZoomPercent();
}
BENCHMARK(BM_EaselRepaintAtFit)->Unit(benchmark::kMillisecond);

void BM_EaselDragPreviewRepaint(benchmark::State& state) {
  TEasel easel;
  easel.host.buttonDown[mbLeft] = true;
  easel.view.SetObjectDragging(true);
  for (auto _ : state) {
    easel.view.Invalidate();
    benchmark::DoNotOptimize(easel.host.PaintAll().Bits());
  }
  if (!easel.view.DragPreview()) state.SkipWithError("DragPreview did not start");
}
BENCHMARK(BM_EaselDragPreviewRepaint)->Unit(benchmark::kMillisecond);

void BM_EaselObjectsAtPageResolution(benchmark::State& state) {
  TEasel easel;
  TPxBitmap page;
  for (auto _ : state) {
    state.PauseTiming();
    page.Assign(easel.view.ViewBitmap());
    state.ResumeTiming();
    easel.view.DrawObjectsTo(page, pxdcPage, true);
    benchmark::DoNotOptimize(page.Bits());
  }
}
BENCHMARK(BM_EaselObjectsAtPageResolution)->Unit(benchmark::kMillisecond);

// Flattening 20 objects with 8 pictures of 12 MP into the A4 page; compared
// with ImageMagick by bench/flatten_vs_imagemagick.sh.
void BM_FlattenA4Page(benchmark::State& state) {
  TPxVectView view;
  view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
  bench::FillFlattenScene(view);
  for (auto _ : state) {
    state.PauseTiming();
    view.ViewBitmap().Fill(clWhite);
    state.ResumeTiming();
    view.CopyObjectsToBack(true);
    benchmark::DoNotOptimize(view.ViewBitmap().Bits());
  }
}
BENCHMARK(BM_FlattenA4Page)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill
