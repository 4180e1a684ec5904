// quill_resample_raw: resamples raw 24-bit pixels from one file into another,
// so that the resampler can be timed as a whole process beside other tools
// without any image codec in the way.
//
//   quill_resample_raw <filter> <in.raw> <width> <height> <out.raw> <width> <height>
//   quill_resample_raw --make-picture <out.raw> <width> <height>
//
// Raw files hold rows top to bottom, 3 bytes per pixel, no padding. <filter>
// is smooth, fastlinear, triangle, bell or none. --make-picture writes a
// photograph-like test picture: smooth shading, hard-edged discs, fine
// texture and noise.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxresample.h"

namespace {

using quill::TPxBitmap;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "quill_resample_raw: %s\n", message.c_str());
  std::exit(1);
}

int Dimension(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > (1 << 20)) Fail(std::string("bad size ") + text);
  return static_cast<int>(value);
}

quill::TResampleFilter FilterNamed(const std::string& name) {
  if (name == "smooth") return quill::rfSmooth;
  if (name == "fastlinear") return quill::rfFastLinear;
  if (name == "triangle") return quill::rfTriangle;
  if (name == "bell") return quill::rfBell;
  if (name == "none") return quill::rfNone;
  Fail("unknown filter " + name);
}

struct File {
  explicit File(const char* name, const char* mode) : handle(std::fopen(name, mode)) {
    if (handle == nullptr) Fail(std::string("cannot open ") + name);
  }
  ~File() { std::fclose(handle); }
  std::FILE* handle;
};

TPxBitmap ReadRaw(const char* name, int width, int height) {
  TPxBitmap bitmap(width, height, quill::pxpf24RGB);
  File file(name, "rb");
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y)
    if (std::fread(bitmap.Scanline(y), 1, rowBytes, file.handle) != rowBytes)
      Fail(std::string("short file ") + name);
  return bitmap;
}

// The picture straight from the file's pages, as an image library maps its
// input, so that the run times the resampler rather than copying the file
// into fresh memory. Rows must lie in the file as the bitmap lays them out;
// otherwise the file is read into a bitmap of its own.
TPxBitmap MapRaw(const char* name, int width, int height) {
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  if (quill::RowStride(width, 24) != rowBytes) return ReadRaw(name, width, height);
  const int fd = ::open(name, O_RDONLY);
  if (fd < 0) Fail(std::string("cannot open ") + name);
  const size_t size = rowBytes * static_cast<size_t>(height);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<size_t>(info.st_size) < size) Fail(std::string("short file ") + name);
  // Private and writable: the bitmap type wants writable rows; nothing writes.
  void* rows = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (rows == MAP_FAILED) Fail(std::string("cannot map ") + name);
  // The mapping lives until the process ends.
  return TPxBitmap::Wrap(static_cast<uint8_t*>(rows), width, height, quill::pxpf24RGB);
}

void WriteRaw(const char* name, const TPxBitmap& bitmap) {
  File file(name, "wb");
  const size_t rowBytes = static_cast<size_t>(bitmap.Width()) * 3;
  for (int y = 0; y < bitmap.Height(); ++y)
    if (std::fwrite(bitmap.Scanline(y), 1, rowBytes, file.handle) != rowBytes)
      Fail(std::string("cannot write ") + name);
}

TPxBitmap Picture(int width, int height) {
  TPxBitmap bitmap(width, height, quill::pxpf24RGB);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x, p += 3) {
      const double u = double(x) / width, v = double(y) / height;
      const double shade = 0.5 + 0.35 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u);
      const double texture = 0.08 * std::sin(x * 0.9) * std::sin(y * 0.7);
      const int dx = x % 257 - 128, dy = y % 241 - 120;
      const double disc = dx * dx + dy * dy < 90 * 90 ? 0.25 : 0;
      for (int ch = 0; ch < 3; ++ch) {
        noise = noise * 1103515245u + 12345u;
        const double value = 255 * (shade + texture + disc + 0.1 * (ch - 1) * u) + ((noise >> 16) % 17) - 8;
        p[ch] = static_cast<uint8_t>(std::fmin(255.0, std::fmax(0.0, value)));
      }
    }
  }
  return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::string(argv[1]) == "--make-picture") {
      WriteRaw(argv[2], Picture(Dimension(argv[3]), Dimension(argv[4])));
      return 0;
    }
    if (argc != 8) {
      std::fprintf(stderr,
                   "usage: quill_resample_raw <filter> <in.raw> <width> <height> <out.raw> <width> <height>\n"
                   "       quill_resample_raw --make-picture <out.raw> <width> <height>\n");
      return 2;
    }
    const quill::TResampleFilter filter = FilterNamed(argv[1]);
    const TPxBitmap source = MapRaw(argv[2], Dimension(argv[3]), Dimension(argv[4]));
    TPxBitmap target(Dimension(argv[6]), Dimension(argv[7]), quill::pxpf24RGB);
    quill::Resample(source, target, filter);
    WriteRaw(argv[5], target);
    return 0;
  } catch (const std::exception& error) {
    Fail(error.what());
  }
}
