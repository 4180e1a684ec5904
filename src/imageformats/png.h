#pragma once
// PNG through libpng: palette, grey and 16-bit images come out as 24-bit
// RGB (a 1-bit black-and-white image as 1-bit), with the alpha channel or
// transparent colour as the bitmap's alpha channel. The physical pixel size
// becomes the resolution.
#include "imageformats/decoding.h"

namespace quill {
bool ReadPng(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
