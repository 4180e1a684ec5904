// Any bytes read as a Photoshop document.
#include "decoder_fuzz.h"
#include "imageformats/psd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadPsd, data, size);
}
