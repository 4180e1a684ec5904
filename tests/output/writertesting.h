#pragma once
// Pages, folders and file helpers shared by the writer tests.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/pxbitmap.h"

#include "scratchfolder.h"

namespace quill::testing_output {

// A 24-bit page with smooth gradients and a few hard edges: many colours,
// little noise, so lossy formats stay close to it.
inline TPxBitmap GradientPage(int width, int height) {
  TPxBitmap page(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = page.Scanline(y);
    for (int x = 0; x < width; ++x) {
      const bool box = x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2;
      row[3 * x] = box ? 40 : static_cast<uint8_t>(255 * x / std::max(width - 1, 1));
      row[3 * x + 1] = box ? 200 : static_cast<uint8_t>(255 * y / std::max(height - 1, 1));
      row[3 * x + 2] = box ? 90 : static_cast<uint8_t>((x + y) * 255 / std::max(width + height - 2, 1));
    }
  }
  return page;
}

// Pixels (blue, green, red) of a page without the row padding, rows top down.
inline std::vector<uint8_t> PixelsOf(const TPxBitmap& page) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < page.Height(); ++y)
    pixels.insert(pixels.end(), page.Scanline(y), page.Scanline(y) + page.Width() * 3);
  return pixels;
}

// Mean and largest absolute difference per channel value.
struct TDifference {
  double mean = 0;
  int largest = 0;
};
inline TDifference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  TDifference d;
  if (a.size() != b.size() || a.empty()) return {1e9, 255};
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const int delta = std::abs(int(a[i]) - int(b[i]));
    sum += delta;
    d.largest = std::max(d.largest, delta);
  }
  d.mean = sum / double(a.size());
  return d;
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t LE16(const std::vector<uint8_t>& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) { return LE16(b, at) | (LE16(b, at + 2) << 16); }
inline uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b.at(at)) << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) | b.at(at + 3);
}

// A fresh folder per test, removed with everything in it afterwards.
class OutputFolder : public TScratchFolderTest {
 protected:
  OutputFolder() : TScratchFolderTest("quill-write-") {}
};

// Lowers this process's file-size limit for its lifetime, with SIGXFSZ
// ignored, so that writes past the limit fail with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

}  // namespace quill::testing_output
