#pragma once
// JPEG XL through libjxl: bare code streams and the boxed container. Each
// frame the library delivers (blended frames of an animation, as shown) is
// one picture; `ImageIndex` chooses one. The library applies the file's own
// orientation. Colours as 24-bit RGB (deeper samples reduced to 8 bits),
// transparency as the alpha channel, a colour space other than sRGB
// converted to sRGB through its ICC description. The library allocates
// through a counting memory manager, so a file can never make it use more
// than a fixed multiple of the largest accepted image. The failure lines the
// library prints for a damaged file are kept off standard error.
#include "imageformats/decoding.h"

namespace quill {

bool ReadJxl(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every frame of a JPEG XL file in one pass. Null when it cannot be opened.
std::unique_ptr<TPxFrameReader> OpenJxlFrames(TPxReadStream& stream);

}  // namespace quill
