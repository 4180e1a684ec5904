// Adds the JPEG files named on the command line to an Images Palette, the
// way "Add Image(s) from File(s)..." does (ClearSelection, then
// InsertFromFile for each), and prints the wall time and the peak resident
// memory of the process. Timed as a whole process against djpeg by
// insert_vs_djpeg.sh.
//
// With --make-sample <file>, writes instead the picture the comparison
// uses: 4000 × 3000, photograph-like (smooth gradients with fine texture),
// JPEG quality 90.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "support/photosample.h"
#include "system/heaptuning.h"


int main(int argc, char** argv) {
  using namespace quill;
  if (argc == 3 && std::strcmp(argv[1], "--make-sample") == 0) return bench::WritePhotoSample(argv[2], 0) ? 0 : 1;
  // As the program does at its start.
  platform::KeepPictureBlocksInHeap();
  TPxMultiView palette;
  palette.SetThumbWidth(110);
  palette.SetThumbHeight(110);
  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    palette.ClearSelection();
    palette.MultiIO().InsertFromFile(argv[i]);
    failed += palette.MultiIO().Aborting();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("entries %d failed %d seconds %.3f peak_rss_mib %.1f\n", palette.EntryCount(), failed, seconds,
              usage.ru_maxrss / 1024.0);
  return failed == 0 ? 0 : 1;
}
