// The thumbnail palette.
//
// BM_PaintWhileScrolling: an Images palette (110 × 110 cells in one column,
// 118 × 331 client pixels, captions, inner border, wallpaper) of 1,000
// entries whose thumbnails are already cached; each iteration scrolls by
// 37 pixels (a third of a row) and composes the client area anew, as a
// drag of the scroll bar's thumb does. Reported per iteration.
//
// BM_MemoryWith200LargeEntries: 200 entries of 12 megapixels (4000 × 3000,
// 24-bit, 36 MB each) are added, then the palette is scrolled from the top
// to the bottom one row at a time so that every thumbnail is rendered and
// cached. Reported:
//   peak_MiB, peak_images   resident memory added at the peak, and the
//                same in full images; the store keeps at most its cache
//                limit + 1 = 11 of them in memory, whatever the count
//   end_MiB      resident memory added once all thumbnails are cached
//   add_s, render_s          the time of the two phases
// It runs once (it writes 7.2 GB to the temporary folder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "support/processmeter.h"
#include "common/pxbitmap.h"
#include "palettes/pxmultiview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

using bench::ResetPeak;
using bench::ResidentMiB;
using bench::SecondsSince;

void SetUpImagesPalette(TPxMultiView& view) {
  view.SetBorderStyle(bsNone);
  view.SetThumbWidth(110);
  view.SetThumbHeight(110);
  view.SetGridWidth(1);
  view.SetStyle(pxmsFlat);
  view.SetThumbnailsBackground(clWhite);
  view.SetThumbnailsBorderWidth(1);
  view.SetThumbnailsBorderColor(clGray);
  view.SetThumbnailsInternalBorder(true);
  view.SetSelectionWidth(3);
  view.SetSelectionColor(clNavy);
  view.SetEnableMultiSelect(true);
  view.SetBackground(14019327);
  TPxBitmap tile(150, 51, pxpf24RGB);
  for (int y = 0; y < 51; ++y)
    for (size_t i = 0; i < tile.RowLength(); ++i) tile.Scanline(y)[i] = static_cast<uint8_t>(180 + (i * 3 + y) % 60);
  tile.AlphaChannel().Fill(RGBColor(160, 160, 160));
  tile.AlphaChannel().SetFull(false);
  view.SetWallPaper(tile);
  view.SetWallPaperStyle(pxwoTile);
  TPxFont arial;
  arial.LogFont.SetFace("Arial");
  arial.LogFont.Height = 12;
  arial.Color = clBlack;
  view.SetTopCaptionFont(arial);
  view.SetBottomCaptionFont(arial);
}

TPxBitmap Picture(int width, int height, int seed) {
  TPxBitmap picture(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.Scanline(y);
    for (size_t i = 0; i < picture.RowLength(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y + seed);
  }
  return picture;
}

void BM_PaintWhileScrolling(benchmark::State& state) {
  TPxMultiView view;
  SetUpImagesPalette(view);
  TTestHost host(view, 135, 331);
  view.LockUpdate();
  for (int i = 0; i < 1000; ++i) {
    const int k = view.AddEntryFromBitmap(Picture(320 + i % 7 * 40, 240, i));
    view.TopCaption(k)->SetCaption("Picture number " + std::to_string(i) + ".jpg");
    view.BottomCaption(k)->SetCaption("320 x 240");
  }
  view.UnlockUpdate();
  // Render every thumbnail once.
  for (int y = 0; y <= view.MaxViewY(); y += 114) {
    view.SetViewY(y);
    host.PaintAll();
  }
  int y = 0;
  for (auto _ : state) {
    y = y + 37 > view.MaxViewY() ? 0 : y + 37;
    view.SetViewY(y);
    benchmark::DoNotOptimize(host.PaintAll().Bits());
  }
}
BENCHMARK(BM_PaintWhileScrolling)->Unit(benchmark::kMicrosecond);

void BM_MemoryWith200LargeEntries(benchmark::State& state) {
  constexpr int kEntries = 200, kWidth = 4000, kHeight = 3000;
  const double imageMiB = kWidth * 3.0 * kHeight / (1024 * 1024);
  for (auto _ : state) {
    const TPxBitmap picture = Picture(kWidth, kHeight, 0);
    const double base = ResidentMiB("VmRSS:");
    ResetPeak();
    TPxMultiView view;
    SetUpImagesPalette(view);
    TTestHost host(view, 135, 331);

    auto start = std::chrono::steady_clock::now();
    view.LockUpdate();
    for (int i = 0; i < kEntries; ++i) view.AddEntryFromBitmap(picture);
    view.UnlockUpdate();
    const double addSeconds = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    for (int y = 0;; y += 114) {
      view.SetViewY(y);
      host.PaintAll();
      if (y >= view.MaxViewY()) break;
    }
    const double renderSeconds = SecondsSince(start);
    for (int i = 0; i < kEntries; ++i)
      if (!view.HasThumbnail(i)) state.SkipWithError("a thumbnail was not rendered");

    const double peak = ResidentMiB("VmHWM:") - base;
    state.counters["peak_MiB"] = peak;
    state.counters["peak_images"] = peak / imageMiB;
    state.counters["end_MiB"] = ResidentMiB("VmRSS:") - base;
    state.counters["add_s"] = addSeconds;
    state.counters["render_s"] = renderSeconds;
  }
}
// One run even under scripts/bench.sh: each writes 7.2 GB.
BENCHMARK(BM_MemoryWith200LargeEntries)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

}  // namespace
}  // namespace quill
