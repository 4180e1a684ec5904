#pragma once
// A photograph-like JPEG for the reading and keeping benchmarks: 4000 x 3000
// (12 megapixels), smooth gradients with fine texture, quality 90. Each
// seed gives a picture of its own, so that files never share their pixels.
#include <cstdio>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace quill::bench {

inline bool WritePhotoSample(const std::string& name, int seed) {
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

}  // namespace quill::bench
