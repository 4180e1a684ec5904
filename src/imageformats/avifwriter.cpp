// The AVIF writer, through libheif's AV1 encoder: lossy, at the record's
// JPEG quality (the program's one setting for lossy coding), 8-bit 4:2:0,
// no alpha.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "imageformats/encoding.h"

namespace quill::writers {

namespace {

// Handed to libheif as the writer's userdata: WriteData writes through file and parks any
// exception in fileError, which WriteAvif rethrows once heif_context_write has returned.
struct TAvifOutput {
  TAtomicFile* file;
  std::exception_ptr fileError;
};

// The file's own error must not cross the library's frames: it is kept and
// raised again once the library has returned.
heif_error WriteData(heif_context*, const void* data, size_t size, void* userdata) {
  auto* output = static_cast<TAvifOutput*>(userdata);
  try {
    output->file->Write(data, size);
  } catch (...) {
    // The exception is kept, not thrown; the error returned here is what heif_context_write passes
    // back.
    output->fileError = std::current_exception();
    return heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write failed"};
  }
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Turns any libheif error into ECodecError with the library's message; a null message leaves just
// the prefix.
void Check(heif_error error) {
  if (error.code != heif_error_Ok)
    throw ECodecError(std::string("The AVIF encoder failed: ") + (error.message ? error.message : ""));
}

// Deleters for std::unique_ptr, so each libheif object is released on every return and throw
// below.
struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct EncoderRelease {
  void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

}  // namespace

void WriteAvif(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) throw ECodecError("Out of memory for the AVIF encoder");
  heif_encoder* rawEncoder = nullptr;
  Check(heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder));
  std::unique_ptr<heif_encoder, EncoderRelease> encoder(rawEncoder);
  // The record's JpegQuality, clamped into libheif's 1..100; e.g. 0 becomes 1 and 120 becomes 100.
  Check(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(params.JpegQuality, 1, 100)));
  // Its result is not checked, so an encoder that rejects this parameter still encodes.
  heif_encoder_set_parameter(encoder.get(), "speed", "7");

  heif_image* rawImage = nullptr;
  Check(heif_image_create(page.Width(), page.Height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage));
  std::unique_ptr<heif_image, ImageRelease> image(rawImage);
  Check(heif_image_add_plane(image.get(), heif_channel_interleaved, page.Width(), page.Height(), 8));
  int stride = 0;
  // stride is libheif's row pitch and may exceed 3 × width, so each row starts at y × stride.
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  if (!plane) throw ECodecError("Out of memory for the AVIF encoder");
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* bgr = page.Scanline(y);
    uint8_t* rgb = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    // The page's rows hold blue, green, red; the plane wants red, green, blue, so bytes 0 and 2
    // swap.
    for (int x = 0; x < page.Width(); ++x, bgr += 3, rgb += 3) rgb[0] = bgr[2], rgb[1] = bgr[1], rgb[2] = bgr[0];
  }
  heif_image_handle* rawHandle = nullptr;
  Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle));
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);

  TAvifOutput output{&file, nullptr};
  heif_writer writer{1, WriteData};
  const heif_error written = heif_context_write(context.get(), &writer, &output);
  // Rethrown before Check so the caller sees the file's own exception rather than WriteData's
  // generic error.
  if (output.fileError) std::rethrow_exception(output.fileError);
  Check(written);
}

}  // namespace quill::writers
