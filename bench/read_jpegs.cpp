// Adds picture files to the Images Palette of a main window as dropping
// them onto the window does, and prints the seconds that took:
//
//   quill_read_jpegs FILE...
//
// The window is made before the clock starts and is not shown. Timed
// against djpeg decoding the same files one after another by
// read_vs_djpeg.sh.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "palettes/pxmultiview.h"
#include "system/heaptuning.h"

namespace {

quill::TStartupClock NoWait() {
  static uint64_t now = 0;
  return quill::TStartupClock{.TickCount = [] { return now; }, .Sleep = [](uint32_t ms) { now += ms; }};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  // As the program does at its start.
  quill::platform::KeepPictureBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::vector<std::string> files(argv + 1, argv + argc);
  quill::TForm1 form(NoWait());
  const auto start = std::chrono::steady_clock::now();
  form.DropFiles(files);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (form.ImagesPalette().EntryCount() != static_cast<int>(files.size())) return 1;
  std::printf("%.3f\n", seconds);
  return 0;
}
