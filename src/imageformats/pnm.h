#pragma once
// The portable pixmap family: bitmaps (P1, P4) come out as 1-bit, graymaps
// (P2, P5) and pixmaps (P3, P6) as 24-bit RGB, samples scaled by the maximum
// value (16-bit samples reduced).
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadPnm(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}

namespace quill::writers {
// A page as binary PGM (grey) when the file's name ends in ".pgm", PBM
// (bilevel) when it ends in ".pbm", else PPM (colour); in any case.
void WritePnm(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
