#pragma once
// Windows and OS/2 bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel, run-length
// coded 4- and 8-bit images, bit-field masks, top-down and bottom-up rows,
// and packed bitmaps that begin with the information header (.dib). A
// black-and-white 1-bit image comes out as 1-bit, everything else as 24-bit
// RGB; the alpha of a 32-bit image with an alpha mask becomes the alpha
// channel.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadBmp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}

namespace quill::writers {
// A page as a 24-bit Windows bitmap (an OS/2 one when the record asks).
void WriteBmp(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
