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
    TPxReadStream stream({data, size});
    TPxBitmap bitmap;
    TIOParamsVals params;
    params.ImageIndex = index;
    bool ok = false;
    try {
      ok = reader(stream, bitmap, params);
    } catch (const EOutOfResources&) {
    } catch (const std::bad_alloc&) {
    }
    if (!ok) break;
    if (bitmap.IsEmpty() || bitmap.Width() != params.Width || bitmap.Height() != params.Height) __builtin_trap();
    volatile uint8_t sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) sum = sum + bitmap.Scanline(y)[bitmap.RowLength() - 1];
    if (const TPxBitmap* alpha = bitmap.AlphaChannelOrNull())
      for (int y = 0; y < alpha->Height(); ++y) sum = sum + alpha->Scanline(y)[alpha->RowLength() - 1];
    count = params.ImageCount;
  }
  return 0;
}

}  // namespace quill::fuzz
