#pragma once
// What the multi-frame fuzz targets share: every frame of the input is read
// in one pass, as the palette reads a file of several frames, and each
// frame delivered is touched row by row. At most 64 frames are read, so
// that one input stays quick.
#include <memory>

#include "decoder_fuzz.h"

namespace quill::fuzz {

using TFramesOpener = std::unique_ptr<TPxFrameReader> (*)(TPxReadStream& stream);

inline int RunFrames(TFramesOpener open, const uint8_t* data, size_t size) {
  LimitPixels();
  TPxReadStream stream({data, size});
  try {
    const std::unique_ptr<TPxFrameReader> frames = open(stream);
    if (!frames) return 0;
    for (int j = 0; j < frames->FrameCount() && j < 64; ++j) {
      TPxBitmap bitmap;
      TIOParamsVals params;
      if (!frames->ReadNext(bitmap, params)) break;
      TouchEveryRow(bitmap);
    }
  } catch (const EOutOfResources&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

}  // namespace quill::fuzz
