/*
 * Decodes a stored picture's file bytes into a bitmap, reading only its first image, unscaled.
 */
#include "album/pictures.h"

#include <exception>

#include "imageformats/imageio.h"
#include "imageformats/readstream.h"

namespace quill {

bool DecodePicture(std::span<const uint8_t> bytes, TPxBitmap& bitmap) {
  TPxReadStream stream(bytes);
  TPxImageIO reader;
  reader.SetBitmap(&bitmap);
  reader.Params().ImageIndex = 0;
  reader.Params().JpegScale = 1;
  reader.Params().IsNativePixelFormat = false;
  try {
    // An exception from a decoder, or a load that leaves the bitmap empty, counts as no picture.
    return reader.LoadFromStream(stream) && !bitmap.IsEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quill
