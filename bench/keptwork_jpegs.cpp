// Keeping the work of photographs read from JPEG files, and bringing it
// back, beside copying the same files, in one process:
//
//   quill_keep_jpegs --make-samples FOLDER COUNT
//       writes COUNT different photograph-like JPEGs of 4000 x 3000 (12
//       megapixels, quality 90) as FOLDER/photo01.jpg ...
//   quill_keep_jpegs SCRATCH FILE...
//       reads the files into the Images Palette of a main window, as "Add
//       Image(s) from File(s)..." does; copies them into a fresh folder;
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
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "album/keptfolder.h"
#include "app/keptworkkeeper.h"
#include "app/mainwindow.h"
#include "palettes/pxmultiio.h"
#include "system/heaptuning.h"

namespace {

using quill::TForm1;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Smooth gradients with fine texture that differ from one seed to the next,
// so that every file is a picture of its own.
bool WriteSample(const std::string& name, int seed) {
  FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  const int w = 4000, h = 3000;
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(3 * w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int t = (x * 7 + y * 13 + seed * 5) & 15;
      row[3 * x] = static_cast<unsigned char>(x * 255 / w + t + seed * 3);
      row[3 * x + 1] = static_cast<unsigned char>(y * 255 / h + 2 * t);
      row[3 * x + 2] = static_cast<unsigned char>((x + y + seed * 97) * 255 / (w + h));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0;
}

int MakeSamples(const std::string& folder, int count) {
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/photo%02d.jpg", i);
    if (!WriteSample(folder + name, i)) return 1;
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
    for (const std::string& file : files) {
      form.ImagesPalette().ClearSelection();
      form.ImagesPalette().MultiIO().InsertFromFile(file);
    }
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
