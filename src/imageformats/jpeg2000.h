#pragma once
// JPEG 2000 files (JP2 boxes) and raw code streams through OpenJPEG. Grey
// comes out as grey RGB, a fourth component as the alpha channel; samples of
// more than 8 bits are reduced.
#include "imageformats/decoding.h"

namespace quill {
bool ReadJpeg2000(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
