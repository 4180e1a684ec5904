#pragma once
// JPEG 2000 files (JP2 boxes) and raw code streams through OpenJPEG. Grey
// comes out as grey RGB, a fourth component as the alpha channel; samples of
// more than 8 bits are reduced.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadJpeg2000(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}

namespace quill::writers {
// A page coded losslessly through OpenJPEG: the JP2 file, or the bare code
// stream.
void WriteJp2(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteJ2k(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
