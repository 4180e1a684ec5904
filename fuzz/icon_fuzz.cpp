// Any bytes read as an icon, image 0 to 2.
#include "decoder_fuzz.h"
#include "imageformats/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadIcon, data, size, static_cast<int>(size % 3));
}
