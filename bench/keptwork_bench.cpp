// Keeping the work and bringing it back: 50 pictures of 12 megapixels in
// the Images Palette and 20 A4 pages in the Pages Palette, written to a
// folder as the window does when it closes, then read back into a new
// window. Reports the time of each step and the peak resident memory above
// the filled window, to show that writing lends one image at a time and
// restoring puts each entry straight into its store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/processmeter.h"
#include "app/keptwork.h"
#include "app/mainwindow.h"
#include "system/folderswap.h"

namespace quill {
namespace {

using bench::ResetPeak;
using bench::ResidentMiB;
using bench::SecondsSince;

constexpr int kPictures = 50;
constexpr int kPictureWidth = 4000;  // 12 megapixels
constexpr int kPictureHeight = 3000;
constexpr int kPages = 20;

// Smooth shading with fine grain, so the files compress as photographs do
// rather than as flat colour.
TPxBitmap Photo(int width, int height, uint32_t seed) {
  TPxBitmap b(width, height, pxpf24RGB);
  uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = b.Scanline(y);
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = static_cast<int>(noise >> 29);
      row[3 * x] = static_cast<uint8_t>((x / 16 + seed * 13 + grain) & 255);
      row[3 * x + 1] = static_cast<uint8_t>((y / 12 + grain) & 255);
      row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 24 + seed) & 255);
    }
  }
  return b;
}

TStartupClock NoWait() {
  static uint64_t now = 0;
  return TStartupClock{.TickCount = [] { return now; }, .Sleep = [](uint32_t ms) { now += ms; }};
}

void BM_KeepAndRestore50PicturesOf12MPAnd20Pages(benchmark::State& state) {
  const std::string base = std::filesystem::temp_directory_path() / ("quill_kept_bench_" + std::to_string(getpid()));
  const std::string target = base + "/work";
  for (auto _ : state) {
    std::filesystem::remove_all(base);
    double written = 0, restored = 0, writePeak = 0, restorePeak = 0;
    {
      TForm1 form(NoWait());
      for (int i = 0; i < kPictures; ++i) form.ImagesPalette().AddEntryFromBitmap(Photo(kPictureWidth, kPictureHeight, i));
      for (int i = 0; i < kPages; ++i) form.PagesPalette().AddEntryFromBitmap(Photo(2100, 2970, 100 + i));
      const double filled = ResidentMiB("VmRSS:");
      ResetPeak();
      const auto start = std::chrono::steady_clock::now();
      WriteKeptWork(target, form.SnapshotWork({}, QStringLiteral("bench")),
                    [&](int p, uint64_t s, TPxBitmap& b) { return form.CopyEntryImage(p, s, b); });
      written = SecondsSince(start);
      writePeak = ResidentMiB("VmHWM:") - filled;
    }
    {
      TForm1 form(NoWait());
      const double empty = ResidentMiB("VmRSS:");
      ResetPeak();
      TKeptWorkKeeper::TFileMap files;
      const auto start = std::chrono::steady_clock::now();
      form.RestoreWork(target, files);
      restored = SecondsSince(start);
      restorePeak = ResidentMiB("VmHWM:") - empty;
      if (form.ImagesPalette().EntryCount() != kPictures || form.PagesPalette().EntryCount() != kPages)
        state.SkipWithError("the work did not come back whole");
    }
    state.counters["write_s"] = written;
    state.counters["restore_s"] = restored;
    state.counters["write_peak_MiB"] = writePeak;
    state.counters["restore_peak_MiB"] = restorePeak;
    state.counters["picture_MiB"] = kPictureWidth * kPictureHeight * 3 / 1048576.0;
  }
  std::filesystem::remove_all(base);
}
// One run even under scripts/bench.sh: each writes and reads some 2.2 GB.
BENCHMARK(BM_KeepAndRestore50PicturesOf12MPAnd20Pages)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

}  // namespace
}  // namespace quill
