// Any bytes read as JPEG through libjpeg: colour conversion, CMYK, the
// embedded profile and the EXIF orientation included.
#include "decoder_fuzz.h"
#include "imageformats/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadJpeg, data, size);
}
