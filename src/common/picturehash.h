#pragma once
// A 64-bit hash of a picture's pixels, by which the kept work and the album
// document store each picture once and name it.
#include <cstdint>

#include "common/pxbitmap.h"

namespace quill {

// Hashes the size, format, palette, the pixel bytes of each row (not the
// padding after them) and the alpha rows.
uint64_t PictureHash(const TPxBitmap& picture);

}  // namespace quill
