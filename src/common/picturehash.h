#pragma once
// A 64-bit hash of a picture's pixels, by which the kept work and the album
// document store each picture once and name it.
#include <cstdint>

#include "common/pxbitmap.h"

namespace quill {

// Hashes the size, format, palette, the pixel bytes of each row (not the
// padding after them) and the alpha rows.
uint64_t PictureHash(const TPxBitmap& picture);

// The hash of the same things that earlier versions named kept pictures by,
// a multiply chain several times slower than PictureHash: the names of work
// they kept carry it, so that its pictures are still found by their pixels.
uint64_t EarlierPictureHash(const TPxBitmap& picture);

}  // namespace quill
