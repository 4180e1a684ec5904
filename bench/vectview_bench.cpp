// The easel drawing its objects: a full repaint at fit zoom, the repaint
// while the mouse button is held (DragPreview), both again on a dense
// screen, the same objects drawn at page resolution, flattening a page of
// large pictures, and the first redraw at rest of a resized photograph.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>

#include "support/easelscene.h"
#include "easel/pxvectview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

constexpr int kClientWidth = 1280, kClientHeight = 900;
constexpr int kPageWidth = 2100, kPageHeight = 2970;

// Voluntary context switches of the process so far: each is a wait, mostly
// for Qt's raster worker threads, to which large span fills are handed (or,
// on the easel, to which its drawing is handed once a repaint).
long WaitsSoFar() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

// Reports the waits per iteration since `start`.
void ReportWaits(benchmark::State& state, long start) {
  state.counters["waits/iter"] =
      static_cast<double>(WaitsSoFar() - start) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

// The repaint scene, fitted into an easel of `width` × `height` logical
// pixels on a screen of `ratio`.
struct TEasel {
  TPxVectView view;
  TTestHost host;

  explicit TEasel(int width = kClientWidth, int height = kClientHeight, double ratio = 1.0)
      : host(view, width, height) {
    host.ratio = ratio;
    view.SetBorderStyle(bsNone);
    view.SetAutoFit(true);
    view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    bench::FillRepaintScene(view);
    view.Update();
  }
};

// The easel's objects are drawn on one of Qt's raster worker threads, where
// Qt fills the spans of large fills itself. An application handler of
// OnAfterDrawObject keeps the drawing on the calling thread, where Qt hands
// those spans to its workers and waits: argument 1 measures that path, so
// the difference is the cost of the hand-offs. Times are wall times, since
// the drawing runs on another thread.
void WatchObjectsIf(benchmark::State& state, TEasel& easel) {
  if (state.range(0) == 1) easel.view.OnAfterDrawObject = [](TPxView*, int, TPxBitmap&, const TRect&, bool, bool&) {};
}

void BM_EaselRepaintAtFit(benchmark::State& state) {
  TEasel easel;
  WatchObjectsIf(state, easel);
  const long waits = WaitsSoFar();
  for (auto _ : state) {
    easel.view.Invalidate();
    benchmark::DoNotOptimize(easel.host.PaintAll().Bits());
  }
  ReportWaits(state, waits);
  state.counters["zoom%"] = easel.view.ZoomPercent();
}
BENCHMARK(BM_EaselRepaintAtFit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EaselDragPreviewRepaint(benchmark::State& state) {
  TEasel easel;
  WatchObjectsIf(state, easel);
  easel.host.buttonDown[mbLeft] = true;
  easel.view.SetObjectDragging(true);
  const long waits = WaitsSoFar();
  for (auto _ : state) {
    easel.view.Invalidate();
    benchmark::DoNotOptimize(easel.host.PaintAll().Bits());
  }
  ReportWaits(state, waits);
  if (!easel.view.DragPreview()) state.SkipWithError("DragPreview did not start");
}
BENCHMARK(BM_EaselDragPreviewRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The easel on a screen of ratio 1 and 2 (arg 0: 100, 200): 1600 × 1000
// logical pixels, 3200 × 2000 device pixels at ratio 2, the page fitted,
// repainted at full quality (arg 1: 0) and while the mouse button is held
// (DragPreview, arg 1: 1). Every repaint composes the whole BackBuffer,
// whose size in megabytes is reported: it grows with the ratio squared,
// and the layer of shadowed objects is as large again plus its alpha. The
// CPU time is the whole process's, the raster worker's included: on a busy
// machine it tells the work apart from the waiting.
void BM_EaselRepaintAtRatio(benchmark::State& state) {
  TEasel easel(1600, 1000, static_cast<double>(state.range(0)) / 100);
  const bool preview = state.range(1) == 1;
  if (preview) {
    easel.host.buttonDown[mbLeft] = true;
    easel.view.SetObjectDragging(true);
  }
  for (auto _ : state) {
    easel.view.Invalidate();
    benchmark::DoNotOptimize(easel.host.PaintAll().Bits());
  }
  if (preview && !easel.view.DragPreview()) state.SkipWithError("DragPreview did not start");
  state.counters["buffer_MB"] = static_cast<double>(easel.view.BackBuffer().ByteSize()) / 1e6;
  state.counters["zoom%"] = easel.view.ZoomPercent();
}
BENCHMARK(BM_EaselRepaintAtRatio)
    ->ArgsProduct({{100, 200}, {0, 1}})
    ->ArgNames({"ratio%", "preview"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_EaselObjectsAtPageResolution(benchmark::State& state) {
  TEasel easel;
  TPxBitmap page;
  const long waits = WaitsSoFar();
  for (auto _ : state) {
    state.PauseTiming();
    page.Assign(easel.view.ViewBitmap());
    state.ResumeTiming();
    easel.view.DrawObjectsTo(page, pxdcPage, true);
    benchmark::DoNotOptimize(page.Bits());
  }
  ReportWaits(state, waits);
}
BENCHMARK(BM_EaselObjectsAtPageResolution)->Unit(benchmark::kMillisecond);

// Flattening 20 objects with 8 pictures of 12 MP into the A4 page; compared
// with ImageMagick by bench/flatten_vs_imagemagick.sh. Argument 0 stretches
// the pictures by the nearest pixel (the easel's default), 1 reduces them
// with the low-pass filter the window and the album use (rfSmooth). The CPU
// time is the whole process's, the resampler's threads included.
void BM_FlattenA4Page(benchmark::State& state) {
  TPxVectView view;
  view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
  bench::FillFlattenScene(view);
  view.SetBitmapResampleFilter(state.range(0) == 1 ? rfSmooth : rfNone);
  for (auto _ : state) {
    state.PauseTiming();
    view.ViewBitmap().Fill(clWhite);
    state.ResumeTiming();
    view.CopyObjectsToBack(true);
    benchmark::DoNotOptimize(view.ViewBitmap().Bits());
  }
}
BENCHMARK(BM_FlattenA4Page)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The first redraw at rest after a 16 MP photograph's frame changed (the
// mouse let go after resizing it): the picture is reduced anew to its frame
// on screen by the low-pass filter. Each iteration widens the frame by a
// page pixel, then paints.
void BM_EaselRestRepaintAfterResize(benchmark::State& state) {
  TPxVectView view;
  TTestHost host{view, kClientWidth, kClientHeight};
  view.SetBorderStyle(bsNone);
  view.SetAutoFit(true);
  view.SetBitmapResampleFilter(rfSmooth);
  view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
  view.ViewBitmap().Fill(clWhite);
  const int h = view.AddObject();
  view.SetObjKind(h, pxvkPicture);
  const TPxBitmap photo = bench::ScenePicture(4896, 3264, 1);
  view.SetObjBitmap(h, &photo);
  view.Object(h)->Frame = TPxVFrame{100, 100, 1999, 1366};
  view.Update();
  host.PaintAll();
  for (auto _ : state) {
    ++view.Object(h)->Frame.X2;
    view.Invalidate();
    benchmark::DoNotOptimize(host.PaintAll().Bits());
  }
  state.counters["zoom%"] = view.ZoomPercent();
}
BENCHMARK(BM_EaselRestRepaintAfterResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quill
