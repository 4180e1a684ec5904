// Any bytes read as a cursor.
#include "decoder_fuzz.h"
#include "imageformats/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadCursor, data, size);
}
