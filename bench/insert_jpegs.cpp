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
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "system/heaptuning.h"

namespace {
int MakeSample(const char* name) {
  FILE* out = std::fopen(name, "wb");
  if (!out) return 1;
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
      const int t = (x * 7 + y * 13) & 15;
      row[3 * x] = static_cast<unsigned char>(x * 255 / w + t);
      row[3 * x + 1] = static_cast<unsigned char>(y * 255 / h + 2 * t);
      row[3 * x + 2] = static_cast<unsigned char>((x + y) * 255 / (w + h));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(out) == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace quill;
  if (argc == 3 && std::strcmp(argv[1], "--make-sample") == 0) return MakeSample(argv[2]);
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
