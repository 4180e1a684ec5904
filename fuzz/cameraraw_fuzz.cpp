// Any bytes read as a camera raw file through LibRaw (a TIFF LibRaw does not
// know goes to the TIFF reader).
#include "decoder_fuzz.h"
#include "imageformats/cameraraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunDecoder(quill::ReadCameraRaw, data, size);
}
