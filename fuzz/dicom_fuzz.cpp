// Any bytes read as a DICOM file: its first and its second frame.
#include "decoder_fuzz.h"
#include "palettes/codecs/pxdicomcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::fuzz::RunDecoder(quill::ReadDicom, data, size, 0);
  return quill::fuzz::RunDecoder(quill::ReadDicom, data, size, 1);
}
