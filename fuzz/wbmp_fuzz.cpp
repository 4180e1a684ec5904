// Any bytes read as a wireless bitmap.
#include "decoder_fuzz.h"
#include "imageformats/wbmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadWbmp, data, size);
}
