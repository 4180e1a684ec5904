#pragma once
// Windows metafiles (with or without the placeable header) and enhanced
// metafiles, played by the program's own player into a 24-bit bitmap of the
// picture's size at 300 dots per inch over the background colour of the
// parameters. A side longer than 8000 pixels is reduced, in proportion, to
// 8000. Unknown records are skipped; a record cut short by the end of the
// file ends the playing and keeps what was drawn; a damaged header fails.
#include "imageformats/decoding.h"

namespace quill {

// The resolution metafiles are played at and stamped with.
constexpr int kMetafileDpi = 300;

bool ReadWmf(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
bool ReadEmf(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

}  // namespace quill
