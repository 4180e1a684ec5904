// Keeping the work of photographs read from JPEG files, and bringing it
// back, beside copying the same files, in one process:
//
//   quill_keep_jpegs --make-samples FOLDER COUNT
//       writes COUNT different photograph-like JPEGs of 4000 x 3000 (12
//       megapixels, quality 90) as FOLDER/photo01.jpg ...
//   quill_keep_jpegs SCRATCH FILE...
//       reads the files into the Images Palette of a main window, as
//       dropping them onto it (or choosing them in "Add Image(s) from
//       File(s)...") does, on every core; copies them into a fresh folder;
//       keeps the work for the first time; brings it back into a new window.
//       Prints the seconds of each step: "read copy write restore".
//
// Timed against djpeg by keptwork_vs_copy.sh.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "album/keptfolder.h"
#include "app/keptworkkeeper.h"
#include "app/mainwindow.h"
#include "support/photosample.h"
#include "system/heaptuning.h"

namespace {

using quill::TForm1;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

int MakeSamples(const std::string& folder, int count) {
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo%02d.jpg", i);
    if (!quill::bench::WritePhotoSample(folder + name, i)) return 1;
  }
  return 0;
}

quill::TStartupClock NoWait() {
  static uint64_t now = 0;
  return quill::TStartupClock{.TickCount = [] { return now; }, .Sleep = [](uint32_t ms) { now += ms; }};
}

int KeepAndRestore(const std::string& scratch, const std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  fs::remove_all(scratch);
  fs::create_directories(scratch + "/copy");
  const std::string target = scratch + "/work";
  double read = 0, copy = 0, write = 0, restore = 0;
  {
    TForm1 form(NoWait());
    auto start = Clock::now();
    form.DropFiles(files);
    read = SecondsSince(start);
    if (form.ImagesPalette().EntryCount() != static_cast<int>(files.size())) return 1;

    start = Clock::now();
    for (const std::string& file : files) fs::copy_file(file, scratch + "/copy/" + fs::path(file).filename().string());
    copy = SecondsSince(start);

    start = Clock::now();
    quill::WriteKeptWork(target, form.SnapshotWork({}, QStringLiteral("bench")),
                         [&](int p, uint64_t s, quill::TPxBitmap& b) { return form.CopyEntryImage(p, s, b); });
    write = SecondsSince(start);
  }
  {
    TForm1 form(NoWait());
    quill::TKeptWorkKeeper::TFileMap kept;
    const auto start = Clock::now();
    form.RestoreWork(target, kept);
    restore = SecondsSince(start);
    if (form.ImagesPalette().EntryCount() != static_cast<int>(files.size())) return 1;
  }
  fs::remove_all(scratch);
  std::printf("%.3f %.3f %.3f %.3f\n", read, copy, write, restore);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make-samples") == 0) return MakeSamples(argv[2], std::atoi(argv[3]));
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SCRATCH FILE... | --make-samples FOLDER COUNT\n", argv[0]);
    return 2;
  }
  // As the program does at its start.
  quill::platform::KeepPictureBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return KeepAndRestore(argv[1], std::vector<std::string>(argv + 2, argv + argc));
}
