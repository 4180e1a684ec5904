// Any bytes read as a Windows bitmap.
#include "decoder_fuzz.h"
#include "imageformats/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadBmp, data, size);
}
