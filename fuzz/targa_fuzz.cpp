// Any bytes read as a Targa picture.
#include "decoder_fuzz.h"
#include "imageformats/targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadTarga, data, size);
}
