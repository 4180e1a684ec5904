#pragma once
// What the decoder fuzz targets share: any bytes go to one decoder, which
// must either fail or deliver a picture, and never read or write outside its
// buffers. The pixel limit is lowered to 4096 × 4096 so that libFuzzer's
// memory limit holds.
#include <cstddef>
#include <cstdint>
#include <new>

#include "imageformats/decoding.h"
#include "system/errors.h"

namespace quill::fuzz {

inline void LimitPixels() {
  static const bool once = (SetMaxImagePixels(4096ull * 4096ull), true);
  (void)once;
}

// Reads image `imageIndex` of the bytes; false when the decoder fails or
// runs out of memory.
inline bool DecodeImage(TPxReader reader, const uint8_t* data, size_t size, int imageIndex, TPxBitmap& bitmap,
                        TIOParamsVals& params) {
  TPxReadStream stream({data, size});
  params.ImageIndex = imageIndex;
  try {
    return reader(stream, bitmap, params);
  } catch (const EOutOfResources&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

// Touches the last byte of every row, pixels and alpha, so that a short
// allocation shows.
inline void TouchEveryRow(const TPxBitmap& bitmap) {
  volatile uint8_t sum = 0;
  for (int y = 0; y < bitmap.Height(); ++y) sum = sum + bitmap.Scanline(y)[bitmap.RowLength() - 1];
  if (const TPxBitmap* alpha = bitmap.AlphaChannelOrNull())
    for (int y = 0; y < alpha->Height(); ++y) sum = sum + alpha->Scanline(y)[alpha->RowLength() - 1];
}

inline int RunDecoder(TPxReader reader, const uint8_t* data, size_t size, int imageIndex = 0) {
  LimitPixels();
  TPxBitmap bitmap;
  TIOParamsVals params;
  if (DecodeImage(reader, data, size, imageIndex, bitmap, params)) TouchEveryRow(bitmap);
  return 0;
}

}  // namespace quill::fuzz
