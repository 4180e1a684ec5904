#pragma once
// Photoshop documents: the merged image, raw or PackBits-coded, in bitmap,
// grey, indexed, RGB, CMYK, duotone and multichannel modes at 1, 8 or 16
// bits. Bitmap mode comes out as 1-bit, the rest as 24-bit RGB (CMYK through
// the CMYK conversion; duotone and multichannel show their first channel as
// grey). Lab documents are not decoded.
#include "imageformats/decoding.h"

namespace quill {
bool ReadPsd(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
