#pragma once
// The page the writer benchmarks save: white paper with two
// photograph-like pictures (smooth shading, texture, noise) and lines of
// dark strokes standing in for captions; 24-bit, deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/pxbitmap.h"

namespace quill::bench {

inline TPxBitmap AlbumPage(int width, int height) {
  TPxBitmap page(width, height, pxpf24RGB);
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = page.Scanline(y);
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const bool picture = u > 0.08 && u < 0.92 && ((v > 0.06 && v < 0.44) || (v > 0.52 && v < 0.86));
      const bool caption = !picture && u > 0.1 && u < 0.7 && v > 0.88 && v < 0.95 && (y / 6) % 4 == 0 &&
                           (x / 9) % 7 != 0;
      for (int ch = 0; ch < 3; ++ch) {  // red, green, blue
        double value = caption ? 30 : 255;
        if (picture) {
          const double shade = 0.5 + 0.35 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u);
          const double texture = 0.08 * std::sin(x * 0.9) * std::sin(y * 0.7);
          noise = noise * 1103515245u + 12345u;
          value = 255 * (shade + texture + 0.1 * (ch - 1) * u) + ((noise >> 16) % 9) - 4;
        }
        row[3 * x + 2 - ch] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
      }
    }
  }
  return page;
}

}  // namespace quill::bench
