#pragma once
// Targa pictures: colour-mapped, true-colour and grey, plain or run-length
// coded, 8, 15, 16, 24 and 32 bits per pixel, any origin corner. An 8-bit
// alpha of 32-bit images becomes the alpha channel.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadTarga(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}

namespace quill::writers {
// A page as an uncompressed 24-bit true-colour image.
void WriteTarga(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
