#pragma once
// Windows icons and cursors: image `ImageIndex` of the directory, either a
// device-independent bitmap with its AND mask (1, 4, 8, 24 and 32 bits per
// pixel) or an embedded PNG. Every image comes out as 24-bit RGB with its
// transparency in the alpha channel. The image count is the directory's.
#include "imageformats/decoding.h"

namespace quill {
bool ReadIcon(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
bool ReadCursor(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every image of an icon file, each read through its directory entry. Null
// when the first cannot be read.
std::unique_ptr<TPxFrameReader> OpenIconFrames(TPxReadStream& stream);
}  // namespace quill
