// Any bytes opened as a film: when it opens, its first frames are decoded.
#include <cstdlib>

#include "decoder_fuzz.h"
#include "imageformats/video.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quill;
  fuzz::LimitPixels();
  TPxReadStream stream({data, size});
  TPxVideoReader video;
  if (video.Open(stream) != TPxVideoOpen::Ready) return 0;
  if (video.FrameCount() < 1) std::abort();
  TPxBitmap bitmap;
  for (int j = 0; j < 16 && video.ReadFrame(bitmap); ++j) {
    volatile uint8_t sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) sum = sum + bitmap.Scanline(y)[bitmap.RowLength() - 1];
  }
  return 0;
}
