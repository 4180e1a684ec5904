#pragma once
// Helpers for tests that read pixels: what a small bitmap shows, where its
// ink lies, and golden images stored as binary PPM files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/geometry.h"
#include "common/pxbitmap.h"

namespace quill::testing {

// A 24-bit bitmap filled with one colour.
inline TPxBitmap Filled(int width, int height, TColor color) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  bitmap.Fill(color);
  return bitmap;
}

// The pixels that differ from `background`, as '#' (no channel within 64 of
// the background's), '+' (partly covered) and '.', one line per row; shown
// when a pixel expectation fails.
inline std::string Picture(const TPxBitmap& bitmap, TColor background) {
  const TRGB bg = ToRGB(background);
  std::string out = "\n";
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRGB p = bitmap.PixelRGB(x, y);
      const int d = std::max({std::abs(p.r - bg.r), std::abs(p.g - bg.g), std::abs(p.b - bg.b)});
      out += d == 0 ? '.' : d > 64 ? '#' : '+';
    }
    out += '\n';
  }
  return out;
}

// The smallest rectangle holding every pixel that differs from `background`.
inline TRect InkBounds(const TPxBitmap& bitmap, TColor background) {
  const TRGB bg = ToRGB(background);
  TRect bounds{bitmap.Width(), bitmap.Height(), 0, 0};
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.PixelRGB(x, y) != bg) {
        bounds.Left = std::min(bounds.Left, x);
        bounds.Top = std::min(bounds.Top, y);
        bounds.Right = std::max(bounds.Right, x + 1);
        bounds.Bottom = std::max(bounds.Bottom, y + 1);
      }
  return bounds.IsEmpty() ? TRect{} : bounds;
}

inline int CountPixels(const TPxBitmap& bitmap, TRGB color) {
  int n = 0;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) n += bitmap.PixelRGB(x, y) == color;
  return n;
}

inline bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.PixelRGB(x, y) != b.PixelRGB(x, y)) return false;
  return true;
}

// --- golden images ----------------------------------------------------------

inline void WritePpm(const std::string& path, const TPxBitmap& bitmap) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << bitmap.Width() << ' ' << bitmap.Height() << "\n255\n";
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRGB p = bitmap.PixelRGB(x, y);
      const char rgb[3] = {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
      out.write(rgb, 3);
    }
}

// Reads a binary PPM written by WritePpm; an empty bitmap when it cannot.
inline TPxBitmap ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  if (!(in >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255 || width <= 0 ||
      height <= 0 || width > 4096 || height > 4096)
    return {};
  in.get();  // the single blank after the header
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      char rgb[3];
      if (!in.read(rgb, 3)) return {};
      uint8_t* p = bitmap.Scanline(y) + x * 3;
      p[0] = static_cast<uint8_t>(rgb[2]);
      p[1] = static_cast<uint8_t>(rgb[1]);
      p[2] = static_cast<uint8_t>(rgb[0]);
    }
  return bitmap;
}

// Compares `actual` with the golden image `name`.ppm in QUILL_GOLDEN_DIR.
// Smoothed edges depend on the rasteriser's coverage arithmetic, so each
// channel may differ by up to `tolerance` levels; anything more fails. With
// QUILL_UPDATE_GOLDEN=1 in the environment the golden is written instead.
inline ::testing::AssertionResult MatchesGolden(const TPxBitmap& actual, const std::string& name,
                                                int tolerance) {
  const std::string path = std::string(QUILL_GOLDEN_DIR) + "/" + name + ".ppm";
  if (const char* update = std::getenv("QUILL_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    WritePpm(path, actual);
    return ::testing::AssertionSuccess() << "written " << path;
  }
  const TPxBitmap golden = ReadPpm(path);
  if (golden.IsEmpty()) return ::testing::AssertionFailure() << "cannot read " << path;
  if (golden.Width() != actual.Width() || golden.Height() != actual.Height())
    return ::testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height() << " against "
                                         << golden.Width() << "x" << golden.Height();
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < golden.Height(); ++y)
    for (int x = 0; x < golden.Width(); ++x) {
      const TRGB a = actual.PixelRGB(x, y), g = golden.PixelRGB(x, y);
      const int d = std::max({std::abs(a.r - g.r), std::abs(a.g - g.g), std::abs(a.b - g.b)});
      if (d > worst) {
        worst = d;
        worstX = x;
        worstY = y;
      }
    }
  if (worst <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": pixel (" << worstX << ", " << worstY << ") differs by " << worst
                                       << " levels, more than " << tolerance;
}

}  // namespace quill::testing
