// Any bytes read as WebP, frame by frame.
#include "modern_decoder_fuzz.h"
#include "imageformats/webp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunFramesDecoder(quill::ReadWebp, data, size);
}
