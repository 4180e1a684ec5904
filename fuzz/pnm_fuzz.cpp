// Any bytes read as a portable pixmap.
#include "decoder_fuzz.h"
#include "imageformats/pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadPnm, data, size);
}
