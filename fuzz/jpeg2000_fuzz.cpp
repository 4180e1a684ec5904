// Any bytes read as JPEG 2000 through OpenJPEG, as a JP2 file or a bare
// code stream (the content decides which).
#include "decoder_fuzz.h"
#include "imageformats/jpeg2000.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadJpeg2000, data, size);
}
