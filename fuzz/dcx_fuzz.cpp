// Any bytes read as a multipage PCX file, page 0 to 2.
#include "decoder_fuzz.h"
#include "imageformats/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadDcx, data, size, static_cast<int>(size % 3));
}
