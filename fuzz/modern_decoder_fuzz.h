#pragma once
// The decoders of today's formats hold several pictures per file: the
// first few are each read in turn, as the palette's multi-frame loop reads
// them, so that a file's later images and frames are fuzzed too.
#include "decoder_fuzz.h"

namespace quill::fuzz {

inline int RunFramesDecoder(TPxReader reader, const uint8_t* data, size_t size) {
  LimitPixels();
  int count = 1;
  for (int index = 0; index < count && index < 4; ++index) {
    TPxBitmap bitmap;
    TIOParamsVals params;
    if (!DecodeImage(reader, data, size, index, bitmap, params)) break;
    if (bitmap.IsEmpty() || bitmap.Width() != params.Width || bitmap.Height() != params.Height) __builtin_trap();
    TouchEveryRow(bitmap);
    count = params.ImageCount;
  }
  return 0;
}

}  // namespace quill::fuzz
