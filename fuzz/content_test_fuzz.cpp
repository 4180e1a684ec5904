// Any bytes through the content test: it names a format or 0, leaves the
// stream where it was, and never reads outside the stream.
#include <cstdlib>

#include "decoder_fuzz.h"
#include "imageformats/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  fuzz::LimitPixels();
  TPxReadStream stream({data, size});
  stream.Seek(static_cast<int64_t>(size / 2));
  const int32_t code = FindStreamFormat(stream);
  if (stream.Position() != static_cast<int64_t>(size / 2)) std::abort();
  if (code < 0 || code > 33) std::abort();
  return 0;
}
