#pragma once
// Pictures stored as the bytes of the files they were read from, decoded as
// the Images Palette decodes a file: the album document and the kept work
// keep a photograph as its JPEG rather than as a PNG several times larger.
#include <cstdint>
#include <span>

#include "common/pxbitmap.h"

namespace quill {

// Decodes the first picture of `bytes` as the Images Palette reads a file;
// false when they hold none.
bool DecodePicture(std::span<const uint8_t> bytes, TPxBitmap& bitmap);

}  // namespace quill
