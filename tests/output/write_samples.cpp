// Writes one test page in every format WriteImageFile offers into a folder,
// beside "page.rgb" (its pixels as red, green, blue bytes, rows top down)
// and "page.size" ("<width> <height>"), for readers outside the project to
// check (readback_test.py).
#include <cstdio>
#include <fstream>
#include <string>

#include "output/pximagewriter.h"
#include "writertesting.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const quill::TPxBitmap page = quill::testing_output::GradientPage(131, 97);
  try {
    for (const char* name : {"page.jpg", "page.gif", "page.tif", "page.pcx", "page.png", "page.bmp", "page.jp2",
                             "page.j2k", "page.tga", "page.ppm", "page.pgm", "page.pbm"}) {
      if (!quill::WriteImageFile(page, quill::TIOParamsVals{}, folder + "/" + name)) {
        std::fprintf(stderr, "no writer for %s\n", name);
        return 1;
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::ofstream raw(folder + "/page.rgb", std::ios::binary);
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) {
      const uint8_t* p = page.Scanline(y) + 3 * x;
      raw.put(static_cast<char>(p[2])).put(static_cast<char>(p[1])).put(static_cast<char>(p[0]));
    }
  std::ofstream(folder + "/page.size") << page.Width() << " " << page.Height();
  return raw ? 0 : 1;
}
