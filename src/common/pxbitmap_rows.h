#pragma once
// Row converters between every pixel format and 24-bit colour, shared by the
// bitmap's conversion, fill and pixel read.
#include <cstdint>

#include "common/pxbitmap.h"

namespace quill::rows {

// Converts `width` pixels of format `format` at `src` to 24-bit at `dst`.
void ToRGB24(const uint8_t* src, TPxPixelFormat format, int width, const TPxPalette& palette,
             uint8_t* dst);

// Converts `width` 24-bit pixels at `src` to format `format` at `dst`
// (a palette target maps to the 3-3-2 cube of CubePalette()).
void FromRGB24(const uint8_t* src, int width, TPxPixelFormat format, uint8_t* dst);

// Luminance 0..255 of a colour, (77 r + 150 g + 29 b + 128) >> 8.
inline uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// The palette of 3 bits red, 3 bits green and 2 bits blue.
const TPxPalette& CubePalette();

}  // namespace quill::rows
