#pragma once
// JPEG XL through libjxl: bare code streams and the boxed container. Each
// frame the library delivers (blended frames of an animation, as shown) is
// one picture; `ImageIndex` chooses one. The library applies the file's own
// orientation. Colours as 24-bit RGB (deeper samples reduced to 8 bits),
// transparency as the alpha channel, a colour space other than sRGB
// converted to sRGB through its ICC description. The library allocates
// through a counting memory manager, so a file can never make it use more
// than a fixed multiple of the largest accepted image.
#include "palettes/codecs/pxcodec.h"

namespace quill {

bool ReadJxl(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

}  // namespace quill
