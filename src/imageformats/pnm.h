#pragma once
// The portable pixmap family: bitmaps (P1, P4) come out as 1-bit, graymaps
// (P2, P5) and pixmaps (P3, P6) as 24-bit RGB, samples scaled by the maximum
// value (16-bit samples reduced).
#include "imageformats/decoding.h"

namespace quill {
bool ReadPnm(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
