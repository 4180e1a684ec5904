// Undo and redo at scale: 1,000 separate drags of a 12-megapixel picture on
// the easel (1,000 steps, of which the history keeps the last 200), then
// 100 page removals from the Pages Palette, one at a time, and their 100
// undos. Reports the time per step and the resident memory above the
// window before the steps: the picture is shared between the easel and the
// history, never copied for a step, and a page removed stays in the
// palette's store (a temporary file) until the history lets it go.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <algorithm>
#include <chrono>
#include <string>

#include "app/mainwindow.h"
#include "support/processmeter.h"

namespace quill {
namespace {

using bench::ResetPeak;
using bench::ResidentMiB;
using bench::SecondsSince;

constexpr int kPictureWidth = 4000;  // 12 megapixels
constexpr int kPictureHeight = 3000;
constexpr int kDrags = 1000;
constexpr int kPages = 100;

TStartupClock NoWait() {
  static uint64_t now = 0;
  return TStartupClock{.TickCount = [] { return now; }, .Sleep = [](uint32_t ms) { now += ms; }};
}

TPxBitmap Photo(int width, int height) {
  TPxBitmap b(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.Scanline(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x / 16);
      row[3 * x + 1] = static_cast<uint8_t>(y / 12);
      row[3 * x + 2] = static_cast<uint8_t>((x + y) / 24);
    }
  }
  return b;
}

void Click(TForm1& form, const char* name) { form.findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); }

// One drag of the picture's body by (dx, dy) page pixels, as the mouse
// makes it: a press, three moves, the release.
void DragPicture(TEaselView& easel, int h, int dx, int dy) {
  const TPxVFrame f = Normalized(easel.Object(h)->Frame);
  const int x0 = easel.BitmapToScreenX((f.X1 + f.X2) / 2), y0 = easel.BitmapToScreenY((f.Y1 + f.Y2) / 2);
  const int x1 = easel.BitmapToScreenX((f.X1 + f.X2) / 2 + dx), y1 = easel.BitmapToScreenY((f.Y1 + f.Y2) / 2 + dy);
  easel.MouseDown(mbLeft, ssLeft, x0, y0);
  for (int i = 1; i <= 3; ++i) easel.MouseMove(ssLeft, x0 + (x1 - x0) * i / 3, y0 + (y1 - y0) * i / 3);
  easel.MouseUp(mbLeft, 0, x1, y1);
}

void BM_ThousandDragsOfA12MPPicture(benchmark::State& state) {
  for (auto _ : state) {
    TForm1 form(NoWait());
    form.resize(1200, 900);
    form.show();
    form.ImagesPalette().AddEntryFromBitmap(Photo(kPictureWidth, kPictureHeight));
    Click(form, "LMDSpeedButton1");
    TEaselView& easel = form.Easel();
    const int h = easel.SelObjects(0);
    Click(form, "bt_Selection");
    form.ForgetHistory();  // the history starts with the first drag
    const double before = ResidentMiB("VmRSS:");
    ResetPeak();
    auto start = std::chrono::steady_clock::now();
    TPxVFrame oldestKept{};  // where the 200 drags the history keeps started
    for (int i = 0; i < kDrags; ++i) {
      if (i == kDrags - TWorkHistory::kStepLimit) oldestKept = easel.Object(h)->Frame;
      DragPicture(easel, h, i % 2 == 0 ? 60 : -60, 20);
    }
    const double seconds = SecondsSince(start);
    if (form.History().Count() != TWorkHistory::kStepLimit) state.SkipWithError("each drag is not one step");
    state.counters["drag_ms"] = seconds * 1000 / kDrags;
    state.counters["steps_kept"] = form.History().Count();
    state.counters["rss_growth_MiB"] = ResidentMiB("VmRSS:") - before;
    state.counters["history_only_MiB"] = static_cast<double>(form.History().HistoryOnlyBytes()) / 1048576.0;
    start = std::chrono::steady_clock::now();
    int undone = 0;
    for (; form.History().CanUndo(); ++undone) form.History().Undo();
    state.counters["undo_ms"] = SecondsSince(start) * 1000 / std::max(undone, 1);
    if (undone != TWorkHistory::kStepLimit || !(easel.Object(h)->Frame == oldestKept))
      state.SkipWithError("the drags kept were not undone to where they started");
    state.counters["peak_growth_MiB"] = ResidentMiB("VmHWM:") - before;
    state.counters["rss_before_MiB"] = before;
    state.counters["picture_MiB"] = kPictureWidth * kPictureHeight * 3 / 1048576.0;
  }
}
BENCHMARK(BM_ThousandDragsOfA12MPPicture)->Unit(benchmark::kSecond)->Iterations(1);

void BM_HundredPageRemovalsAndTheirUndo(benchmark::State& state) {
  for (auto _ : state) {
    TForm1 form(NoWait());
    form.show();
    // A4 pages as the window makes them: a picture on each.
    TPxMultiView& pages = form.PagesPalette();
    for (int i = 0; i < kPages; ++i) {
      TPxBitmap page(2100, 2970, pxpf24RGB);
      page.Fill(static_cast<TColor>(0x10101 * (i % 200)));
      pages.AddEntryFromBitmap(page);
    }
    pages.ImageStore().FinishWriting();
    form.ForgetHistory();  // the pages were there before the history starts
    const double before = ResidentMiB("VmRSS:");
    ResetPeak();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) {
      pages.SetSelection({0}, 0);
      Click(form, "LMDSpeedButton4");
    }
    const double removing = SecondsSince(start);
    const double removedGrowth = ResidentMiB("VmRSS:") - before;
    const int left = pages.EntryCount(), steps = form.History().Index();
    state.counters["history_only_MiB"] = static_cast<double>(form.History().HistoryOnlyBytes()) / 1048576.0;
    state.counters["limit_MiB"] = static_cast<double>(form.History().PixelLimit()) / 1048576.0;
    state.counters["dropped"] = form.History().Dropped();
    start = std::chrono::steady_clock::now();
    while (form.History().CanUndo()) form.History().Undo();
    const double undoing = SecondsSince(start);
    if (left != 0 || steps != kPages || pages.EntryCount() != kPages) {
      const std::string what = std::to_string(left) + " pages left after the removals, " + std::to_string(steps) +
                               " steps, " + std::to_string(pages.EntryCount()) + " pages back";
      state.SkipWithError(what.c_str());
    }
    state.counters["remove_ms"] = removing * 1000 / kPages;
    state.counters["undo_ms"] = undoing * 1000 / kPages;
    state.counters["rss_after_removals_MiB"] = removedGrowth;
    state.counters["peak_growth_MiB"] = ResidentMiB("VmHWM:") - before;
    state.counters["rss_before_MiB"] = before;
    state.counters["page_MiB"] = 2100.0 * 2970 * 3 / 1048576.0;
  }
}
BENCHMARK(BM_HundredPageRemovalsAndTheirUndo)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace quill
