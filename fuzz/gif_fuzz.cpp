// Any bytes read as a GIF file, as the palette reads it: every frame decoded
// and composed onto the logical screen, the canvas growing for frames placed
// past it.
#include "frames_fuzz.h"
#include "imageformats/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quill::fuzz::RunFrames(quill::OpenGifFrames, data, size);
}
