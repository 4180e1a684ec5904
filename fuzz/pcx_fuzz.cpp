// Any bytes read as a PaintBrush picture.
#include "decoder_fuzz.h"
#include "imageformats/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadPcx, data, size);
}
