// quill_write_raw: writes a page of raw pixels as image files through
// WriteImageFile, so that the writers can be timed as a whole process beside
// other tools (imagewriter_vs_imagemagick.sh).
//
//   quill_write_raw <in.rgb> <width> <height> <out file>...
//   quill_write_raw --make-page <out.rgb> <width> <height>
//
// Raw files hold rows top to bottom, 3 bytes per pixel (red, green, blue),
// no padding. --make-page writes the album page of support/albumpage.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "common/pxbitmap.h"
#include "support/albumpage.h"
#include "output/pximagewriter.h"

namespace {

using quill::TPxBitmap;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "quill_write_raw: %s\n", message.c_str());
  std::exit(1);
}

int Dimension(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > (1 << 16)) Fail(std::string("bad size ") + text);
  return static_cast<int>(value);
}

struct File {
  File(const char* name, const char* mode) : handle(std::fopen(name, mode)) {
    if (handle == nullptr) Fail(std::string("cannot open ") + name);
  }
  ~File() { std::fclose(handle); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  std::FILE* handle;
};

TPxBitmap ReadRaw(const char* name, int width, int height) {
  TPxBitmap page(width, height, quill::pxpf24RGB);
  File file(name, "rb");
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = page.Scanline(y);
    if (std::fread(row, 1, rowBytes, file.handle) != rowBytes) Fail(std::string("short file ") + name);
    for (size_t x = 0; x < rowBytes; x += 3) std::swap(row[x], row[x + 2]);  // to blue, green, red
  }
  return page;
}

void MakePage(const char* name, int width, int height) {
  const TPxBitmap page = quill::bench::AlbumPage(width, height);
  File file(name, "wb");
  std::string row(static_cast<size_t>(width) * 3, '\0');
  for (int y = 0; y < height; ++y) {
    const uint8_t* bgr = page.Scanline(y);
    for (size_t x = 0; x < row.size(); x += 3) {
      row[x] = static_cast<char>(bgr[x + 2]);
      row[x + 1] = static_cast<char>(bgr[x + 1]);
      row[x + 2] = static_cast<char>(bgr[x]);
    }
    if (std::fwrite(row.data(), 1, row.size(), file.handle) != row.size()) Fail(std::string("cannot write ") + name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::string(argv[1]) == "--make-page") {
      MakePage(argv[2], Dimension(argv[3]), Dimension(argv[4]));
      return 0;
    }
    if (argc < 5) {
      std::fprintf(stderr,
                   "usage: quill_write_raw <in.rgb> <width> <height> <out file>...\n"
                   "       quill_write_raw --make-page <out.rgb> <width> <height>\n");
      return 2;
    }
    const TPxBitmap page = ReadRaw(argv[1], Dimension(argv[2]), Dimension(argv[3]));
    for (int i = 4; i < argc; ++i)
      if (!quill::WriteImageFile(page, quill::TIOParamsVals{}, argv[i])) Fail(std::string("no writer for ") + argv[i]);
    return 0;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}
