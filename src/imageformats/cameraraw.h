#pragma once
// Camera raw through LibRaw: identification (for the content test) and
// development into a 24-bit RGB picture with the camera's white balance.
// A file that LibRaw cannot open but that holds a TIFF is read as a TIFF,
// so a plain TIFF named like a raw file still shows.
#include "imageformats/decoding.h"

namespace quill {
bool IdentifyCameraRaw(TPxReadStream& stream);
bool ReadCameraRaw(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
}  // namespace quill
