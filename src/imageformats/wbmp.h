#pragma once
// Wireless bitmaps (type 0): 1-bit images, 1 = white.
#include "imageformats/decoding.h"

namespace quill {
bool ReadWbmp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
