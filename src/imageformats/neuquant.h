#pragma once
// Colour reduction of a 24-bit page to a palette of at most 256 colours, as
// the GIF writer needs it.
//
// A page of at most 256 distinct colours keeps them exactly, in the order of
// their first appearance (rows top to bottom, pixels left to right). Any
// other page gets a 256-colour palette from the NeuQuant neural-network
// quantizer (Anthony Dekker's self-organising map), which samples one pixel
// in every `NeuQuantSamplingFactor` in a fixed prime stride. Every pixel
// then takes the index of the palette entry nearest to it (Euclidean distance
// in red, green and blue).
#include <cstdint>
#include <vector>

#include "common/pxbitmap.h"

namespace quill::writers {

// 1 below 2000 pixels, else Round((pixels × 13 − 26000) / 148000 + 2) held
// to 1..30: larger pages are sampled more sparsely.
int NeuQuantSamplingFactor(int64_t pixels);

struct TReducedPage {
  TPxPalette Palette{};        // entries past Count are black
  int Count = 0;               // entries in use
  bool Exact = false;          // the page's own colours, unchanged
  std::vector<uint8_t> Index;  // one palette index per pixel, rows top down
  // The index of the entry nearest to `color` among those in use.
  uint8_t Nearest(TRGB color) const;
};

// Reduces a 24-bit page.
TReducedPage ReduceTo256Colors(const TPxBitmap& page);

// NeuQuant's 256-entry palette for a 24-bit page with the given sampling
// factor (1 visits every pixel).
TPxPalette NeuQuantPalette(const TPxBitmap& page, int samplingFactor);

}  // namespace quill::writers
