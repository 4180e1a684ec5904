// Any bytes read as PNG through libpng: palettes, grey, 16-bit samples,
// transparency and interlacing.
#include "decoder_fuzz.h"
#include "imageformats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadPng, data, size);
}
