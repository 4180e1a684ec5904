#pragma once
// HD Photo (JPEG XR in its TIFF-style container), decoded with jxrlib in a
// short-lived child process: the library is old and unmaintained, so a
// crash, a hang or a runaway allocation inside it fails the one picture
// (the palette shows its placeholder) instead of the program. The picture
// comes back as 24-bit RGB with the file's resolution.
#include "palettes/codecs/pxcodec.h"

namespace quill {

bool ReadHdPhoto(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

}  // namespace quill
