#pragma once
// Turning a bitmap, with its alpha channel, by an angle in degrees; a
// positive angle turns counter-clockwise on screen.
#include "common/pxbitmap.h"

namespace quill {

// Quarter turns (90, 180, 270 and their equivalents) rearrange the pixels
// exactly: a 90° turn moves pixel (x, y) to (y, width − 1 − x) and swaps
// width and height. Any other angle resamples bilinearly, with the colours
// weighted by alpha, into the smallest bitmap holding the turned picture;
// what lies outside the picture is transparent, so the result has an alpha
// channel. Multiples of 360 leave the bitmap as it is. Other formats than
// 24-bit colour are turned through 24-bit colour. A large picture is turned
// on every core, in bands of the turned picture's rows.
void RotateBitmap(TPxBitmap& bitmap, double angle);

// RotateBitmap with the turned rows split into `bands` bands worked on side
// by side (1: all on the calling thread). Every band count gives the same
// pixels.
void RotateBitmapInBands(TPxBitmap& bitmap, double angle, int bands);

}  // namespace quill
