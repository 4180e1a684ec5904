#pragma once
// Upright pictures: the orientation a camera records (the EXIF/TIFF
// Orientation tag, 1 to 8) applied to the decoded pixels as an exact
// rearrangement, so the picture shows as the camera was held.
#include <cstdint>
#include <span>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"

namespace quill {

// The Orientation value of an EXIF block (as in a JPEG APP1 segment after
// "Exif\0\0", or a bare TIFF header as WebP stores it); 1 when there is none
// or it is out of range.
int ExifOrientation(std::span<const uint8_t> exif);

// Rearranges `bitmap` (and its alpha channel) for orientation 1 to 8:
// 2 mirrors left to right, 3 turns half round, 4 mirrors top to bottom, 5
// transposes, 6 turns a quarter clockwise, 7 transposes the other way, 8
// turns a quarter anticlockwise. 5 to 8 swap the width and height, and the
// two resolutions of `params`. Other values change nothing. Works on every
// pixel format whose pixels fill whole bytes, and on 1-bit bitmaps.
void ApplyOrientation(int orientation, TPxBitmap& bitmap, TIOParamsVals& params);

}  // namespace quill
