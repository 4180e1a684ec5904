#pragma once
// JPEG through libjpeg-turbo: full size, accurate integer transform. Grey,
// RGB and YCbCr come out as 24-bit RGB; CMYK and YCCK through the CMYK
// conversion. The density becomes the resolution.
#include <cstdint>

#include "imageformats/decoding.h"

namespace quill {

// A file of several scans (progressive above all) is gathered whole as
// coefficients, 2 bytes a sample, before its first row comes out. When they
// take more than this, the rows wait in a temporary file until the
// coefficients are freed, so that the two are never held at once.
constexpr uint64_t kJpegCoefficientsBesidePicture = uint64_t{64} << 20;

bool ReadJpeg(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}
