// Any bytes read as JPEG XL, frame by frame.
#include "modern_decoder_fuzz.h"
#include "imageformats/jxl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunFramesDecoder(quill::ReadJxl, data, size);
}
