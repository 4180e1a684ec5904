// Any bytes read as a TIFF file of several pages, one directory after the
// other.
#include "frames_fuzz.h"
#include "imageformats/tiff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunFrames(quill::OpenTiffPages, data, size);
}
