#pragma once
// WebP through libwebp. A still picture is one frame; an animation gives
// every frame as the viewer shows it (each drawn over the canvas the earlier
// ones left, by the library's own composition), with its duration in
// GifDelayTime (hundredths of a second). Colours as 24-bit RGB, transparency
// as the alpha channel, the embedded ICC profile converted to sRGB and the
// EXIF orientation applied.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {

bool ReadWebp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every frame of a WebP file in one pass. Null when it cannot be opened.
std::unique_ptr<TPxFrameReader> OpenWebpFrames(TPxReadStream& stream);

}  // namespace quill

namespace quill::writers {
// A page as lossy WebP, at the record's JPEG quality.
void WriteWebp(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
