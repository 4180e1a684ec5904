#pragma once
// A borderless TPxImageView of the easel's design size (311 × 327 client
// pixels) in a test host, and a page whose pixels tell where they came from.
#include <gtest/gtest.h>

#include "easel/pximageview.h"
#include "platform/control/testhost.h"

namespace quill {

class ImageViewTest : public ::testing::Test {
 protected:
  static constexpr int kEaselWidth = 311, kEaselHeight = 327;
  // The A4 page at a tenth of the program's resolution.
  static constexpr int kPageWidth = 827, kPageHeight = 1169;

  TPxImageView view;
  TTestHost host{Borderless(view), kEaselWidth, kEaselHeight};

  static TPxImageView& Borderless(TPxImageView& v) {
    v.SetBorderStyle(bsNone);
    return v;
  }

  // Gives the view a page whose pixel (x, y) holds x | y << 12 in its
  // blue, green and red bytes, and lays it out.
  void LoadCodedPage(int width = kPageWidth, int height = kPageHeight) {
    TPxBitmap& page = view.ViewBitmap();
    page.Allocate(width, height, pxpf24RGB);
    for (int y = 0; y < height; ++y) {
      uint8_t* p = page.Scanline(y);
      for (int x = 0; x < width; ++x, p += 3) {
        const uint32_t code = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 12;
        p[0] = static_cast<uint8_t>(code);
        p[1] = static_cast<uint8_t>(code >> 8);
        p[2] = static_cast<uint8_t>(code >> 16);
      }
    }
    view.Update();
  }

  // The page position a coded pixel came from.
  static TPoint Decode(TRGB pixel) {
    const uint32_t code = pixel.b | pixel.g << 8 | pixel.r << 16;
    return TPoint{static_cast<int>(code & 0xFFF), static_cast<int>(code >> 12)};
  }

  // The A4 page fitted into the easel, as the program starts.
  void FitPage() {
    view.SetAutoFit(true);
    LoadCodedPage();
  }
};

}  // namespace quill
