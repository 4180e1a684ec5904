/*
 * Opens camera raw data with LibRaw, by the stream's file name when it has one or else from all
 * its bytes in memory, and develops it at full size into a 24-bit RGB bitmap. Identification and
 * reading share the Open helper, each with its own byte storage. When LibRaw cannot open the data,
 * reading falls back to the TIFF reader if the TIFF probe accepts the stream.
 */
#include "imageformats/cameraraw.h"

#include <libraw/libraw.h>

#include <memory>
#include <vector>

#include "imageformats/tiff.h"
#include "imageformats/probes.h"

namespace quill {

namespace {

// LibRaw's data-error callback; it does nothing, so those reports are dropped.
void IgnoreDataError(void*, const char*, int) {}

// Opens the stream in a new LibRaw object; null when LibRaw does not know it.
std::unique_ptr<LibRaw> Open(TPxReadStream& stream, std::vector<uint8_t>& storage) {
  auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw->set_dataerror_handler(IgnoreDataError, nullptr);
  int result;
  if (!stream.FileName().empty()) {
    result = raw->open_file(stream.FileName().c_str());
  } else {
    // storage belongs to the caller and is declared before the LibRaw object, so it outlives it.
    const std::span<const uint8_t> bytes = stream.AllBytes(storage);
    if (bytes.empty()) return nullptr;
    // LibRaw reads the buffer only; its interface is not const.
    result = raw->open_buffer(const_cast<uint8_t*>(bytes.data()), bytes.size());
  }
  if (result != LIBRAW_SUCCESS) return nullptr;
  return raw;
}

}  // namespace

bool IdentifyCameraRaw(TPxReadStream& stream) {
  std::vector<uint8_t> storage;
  return Open(stream, storage) != nullptr;
}

bool ReadCameraRaw(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  std::vector<uint8_t> storage;
  std::unique_ptr<LibRaw> raw = Open(stream, storage);
  if (!raw) return ProbeTiffAny(stream) && ReadTiff(stream, bitmap, params);
  const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
  // Both the sensor size and the output size are checked before unpacking and processing.
  if (!AcceptImageSize(sizes.raw_width, sizes.raw_height) || !AcceptImageSize(sizes.width, sizes.height))
    return false;
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.use_camera_wb = 1;
  raw->imgdata.params.half_size = 0;
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) return false;
  int error = 0;
  libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
  if (!image) return false;
  // Frees LibRaw's image on every return below.
  struct Clear {
    libraw_processed_image_t* image;
    ~Clear() { LibRaw::dcraw_clear_mem(image); }
  } clear{image};
  // Only 8-bit bitmaps with three colours or one are copied; a one-colour image puts its value in
  // all three channels.
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1)) return false;
  if (!AllocateImage(bitmap, image->width, image->height, pxpf24RGB)) return false;
  const int colors = image->colors;
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* src = image->data + static_cast<size_t>(y) * image->width * colors;
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < image->width; ++x, src += colors)
      PutRGB(row, x, src[0], src[colors == 3 ? 1 : 0], src[colors == 3 ? 2 : 0]);
  }
  params.ImageCount = 1;
  params.Width = image->width;
  params.Height = image->height;
  return true;
}

}  // namespace quill
