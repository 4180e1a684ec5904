// Any bytes read as HEIF (HEIC or AVIF), image by image.
#include "modern_decoder_fuzz.h"
#include "imageformats/heif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunFramesDecoder(quill::ReadHeif, data, size);
}
