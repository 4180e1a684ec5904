#pragma once
// PNG through libpng: palette, grey and 16-bit images come out as 24-bit
// RGB (a 1-bit black-and-white image as 1-bit), with the alpha channel or
// transparent colour as the bitmap's alpha channel. The physical pixel size
// becomes the resolution.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadPng(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}

namespace quill::writers {
// A page as 8-bit RGB through libpng, with the record's filter and level.
void WritePng(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
// Every pixel as it is (see WriteLosslessPngFile), zlib level `compression`.
void WriteLosslessPng(const TPxBitmap& image, int compression, TAtomicFile& file);
}  // namespace quill::writers
