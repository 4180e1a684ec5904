// The WebP writer, through libwebp: lossy, at the record's JPEG quality (the
// program's one setting for lossy coding), no alpha. WebP pictures are at
// most 16383 pixels a side.
#include <webp/encode.h>

#include <algorithm>

#include "imageformats/encoding.h"

namespace quill::writers {

void WriteWebp(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  if (page.Width() > WEBP_MAX_DIMENSION || page.Height() > WEBP_MAX_DIMENSION)
    throw ECodecError("A WebP picture is at most 16383 pixels wide and high");
  const float quality = static_cast<float>(std::clamp(params.JpegQuality, 1, 100));
  uint8_t* output = nullptr;
  const size_t size = WebPEncodeBGR(page.Bits(), page.Width(), page.Height(), static_cast<int>(page.RowLength()),
                                    quality, &output);
  if (size == 0 || output == nullptr) {
    WebPFree(output);
    throw ECodecError("The WebP encoder failed");
  }
  try {
    file.Write(output, size);
  } catch (...) {
    WebPFree(output);
    throw;
  }
  WebPFree(output);
}

}  // namespace quill::writers
