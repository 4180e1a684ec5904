#pragma once
// JPEG through libjpeg-turbo: full size, accurate integer transform. Grey,
// RGB and YCbCr come out as 24-bit RGB; CMYK and YCCK through the CMYK
// conversion. The density becomes the resolution.
#include "palettes/codecs/pxcodec.h"

namespace quill {
bool ReadJpeg(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
