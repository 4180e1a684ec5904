// Any bytes through the single-image read: the content test picks the
// decoder, library decoders included, and the read fails cleanly or
// delivers a picture.
#include <cstdlib>

#include "decoder_fuzz.h"
#include "imageformats/imageio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  fuzz::LimitPixels();
  TPxReadStream stream({data, size});
  TPxImageIO io;
  if (io.LoadFromStream(stream) == io.Aborting()) std::abort();
  if (io.Aborting() != io.Bitmap().IsEmpty()) std::abort();
  return 0;
}
