/*
 * Reads HEIF files through libheif and writes AVIF through its AV1 encoder. THeifImages keeps the
 * file's bytes, hands them to a libheif context without a copy, and lists the top-level images
 * with the primary one first. Read decodes one image on request into 24-bit RGB, with an alpha
 * channel when the image has one, and converts an embedded ICC profile to sRGB. ReadHeif decodes
 * params.ImageIndex once; OpenHeifImages hands out the reader so ReadNext can walk the images in
 * turn. WriteAvif swaps the page's rows into RGB, encodes them, and streams the result through
 * WriteData, holding any file exception until libheif has returned.
 */
#include "imageformats/heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "imageformats/encoding.h"
#include "imageformats/iccprofile.h"

namespace quill {

namespace {

// ---- libheif's objects, shared by the decoder and the encoder -------------

struct ContextFree {
  // Deleters for std::unique_ptr, so each libheif object is released on every return path, early
  // failures included.
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};

// ---- Reading --------------------------------------------------------------

struct OptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The top-level images, primary first.
std::vector<heif_item_id> ImagesInOrder(heif_context* context) {
  const int count = heif_context_get_number_of_top_level_images(context);
  if (count <= 0) return {};
  std::vector<heif_item_id> ids(static_cast<size_t>(count));
  // Shrinks the list to the number of IDs the library actually filled in, which may be fewer than
  // the count it reported.
  ids.resize(static_cast<size_t>(heif_context_get_list_of_top_level_image_IDs(context, ids.data(), count)));
  heif_item_id primary = 0;
  if (heif_context_get_primary_image_ID(context, &primary).code == heif_error_Ok) {
    // The scan starts at 1 because a primary already at index 0 needs no move. For example, IDs
    // {5, 7, 9} with primary 9 become {9, 5, 7}. When the primary cannot be read, the library's
    // order stands.
    for (size_t i = 1; i < ids.size(); ++i) {
      if (ids[i] == primary) {
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
        ids.insert(ids.begin(), primary);
        break;
      }
    }
  }
  return ids;
}

// A HEIF file read by the library, its top-level images in order.
class THeifImages final : public TPxFrameReader {
 public:
  bool Open(TPxReadStream& stream) {
    bytes_ = stream.AllBytes(storage_);
    if (bytes_.empty()) return false;
    context_.reset(heif_context_alloc());
    if (!context_) return false;
    // The library refuses sides beyond this on its own; the pixel count is
    // checked before anything is decoded.
    heif_context_set_maximum_image_size_limit(context_.get(), 1 << 20);
    // The bytes are not copied, so they must outlive the context; context_ is declared after
    // storage_ and bytes_ and is therefore destroyed before them.
    if (heif_context_read_from_memory_without_copy(context_.get(), bytes_.data(), bytes_.size(), nullptr).code !=
        heif_error_Ok)
      return false;
    ids_ = ImagesInOrder(context_.get());
    return !ids_.empty();
  }
  int FrameCount() const override { return static_cast<int>(ids_.size()); }
  // Decodes image `index` (in the order above).
  bool Read(int index, TPxBitmap& bitmap, TIOParamsVals& params) {
    // ImageCount is filled even when the index is rejected, so a caller still learns how many
    // images there are.
    params.ImageCount = FrameCount();
    if (index < 0 || index >= FrameCount()) return false;
    params.ImageIndex = index;
    return DecodeImage(context_.get(), ids_[static_cast<size_t>(index)], bitmap, params);
  }
  // Post-increment: the first call decodes image 0; once next_ passes the last image, Read returns
  // false.
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override { return Read(next_++, bitmap, params); }

 private:
  static bool DecodeImage(heif_context* context, heif_item_id id, TPxBitmap& bitmap, TIOParamsVals& params);

  std::vector<uint8_t> storage_;
  std::span<const uint8_t> bytes_;
  std::unique_ptr<heif_context, ContextFree> context_;
  std::vector<heif_item_id> ids_;
  int next_ = 0;
};

bool THeifImages::DecodeImage(heif_context* context, heif_item_id id, TPxBitmap& bitmap, TIOParamsVals& params) {
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_image_handle(context, id, &rawHandle).code != heif_error_Ok) return false;
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
  // The pixel limit is checked from the handle's size before any decoding work or allocation.
  if (!AcceptImageSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())))
    return false;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;

  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) return false;
  // HDR images come out as 8 bits per channel, which the 24 or 32 bits-per-pixel check below
  // relies on.
  options->convert_hdr_to_8bit = 1;
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
          .code != heif_error_Ok)
    return false;
  std::unique_ptr<heif_image, ImageRelease> image(rawImage);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!pixels || heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != (alpha ? 32 : 24)) return false;
  const int channels = alpha ? 4 : 3;
  // A stride shorter than one row of pixels would make the row reads below run past the plane.
  if (stride < width * channels) return false;
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  TPxBitmap* alphaChannel = alpha ? &bitmap.AlphaChannel() : nullptr;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* row = bitmap.Scanline(y);
    uint8_t* a = alphaChannel ? alphaChannel->Scanline(y) : nullptr;
    for (int x = 0; x < width; ++x, src += channels) {
      // libheif's interleaved order is R, G, B(, A); PutRGB takes the channels by name, so the
      // bitmap's own byte order does not matter here.
      PutRGB(row, x, src[0], src[1], src[2]);
      if (a) a[x] = src[3];
    }
  }
  SettleAlpha(bitmap);

  const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle.get());
  // Only raw ICC profiles (prof, rICC) are converted. Other profile types, or a profile that
  // cannot be read, leave the pixels as decoded.
  if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
    std::vector<uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle.get()));
    if (!icc.empty() && heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
      ConvertProfileToSrgb(icc, bitmap);
  }
  params.Width = width;
  params.Height = height;
  return true;
}

}  // namespace

bool ReadHeif(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  THeifImages images;
  if (!images.Open(stream)) return false;
  // An out-of-range ImageIndex fails here with ImageCount already set.
  return images.Read(params.ImageIndex, bitmap, params);
}

std::unique_ptr<TPxFrameReader> OpenHeifImages(TPxReadStream& stream) {
  auto images = std::make_unique<THeifImages>();
  // Null when the file cannot be parsed or has no top-level image.
  if (!images->Open(stream)) return nullptr;
  return images;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The AVIF writer, through libheif's AV1 encoder: lossy, at the record's
// JPEG quality (the program's one setting for lossy coding), 8-bit 4:2:0,
// no alpha.

namespace quill::writers {

namespace {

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
    output->fileError = std::current_exception();
    // Returning an error makes libheif stop writing. The exception kept here is raised before
    // Check, so the file's own error wins over the encoder's message.
    return heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write failed"};
  }
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

void Check(heif_error error) {
  // The library's message may be null; an empty text is used then.
  if (error.code != heif_error_Ok)
    throw ECodecError(std::string("The AVIF encoder failed: ") + (error.message ? error.message : ""));
}

struct EncoderRelease {
  void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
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
  // The quality is clamped into libheif's 1–100 range: 0 becomes 1 and 150 becomes 100.
  Check(heif_encoder_set_lossy_quality(encoder.get(), std::clamp(params.JpegQuality, 1, 100)));
  // The result is ignored, so an encoder without this parameter keeps its default speed.
  heif_encoder_set_parameter(encoder.get(), "speed", "7");

  heif_image* rawImage = nullptr;
  Check(heif_image_create(page.Width(), page.Height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage));
  std::unique_ptr<heif_image, ImageRelease> image(rawImage);
  Check(heif_image_add_plane(image.get(), heif_channel_interleaved, page.Width(), page.Height(), 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  if (!plane) throw ECodecError("Out of memory for the AVIF encoder");
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* bgr = page.Scanline(y);
    uint8_t* rgb = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
    // The page's rows are read as B, G, R and written in the R, G, B order the plane was created
    // with; the plane's own stride is used because it may exceed width × 3.
    for (int x = 0; x < page.Width(); ++x, bgr += 3, rgb += 3) rgb[0] = bgr[2], rgb[1] = bgr[1], rgb[2] = bgr[0];
  }
  heif_image_handle* rawHandle = nullptr;
  // The returned handle is not needed afterwards; it is held only so that it is released.
  Check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle));
  std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);

  TAvifOutput output{&file, nullptr};
  heif_writer writer{1, WriteData};
  const heif_error written = heif_context_write(context.get(), &writer, &output);
  // Rethrown before Check(written), which would otherwise turn the file's failure into a generic
  // encoder error.
  if (output.fileError) std::rethrow_exception(output.fileError);
  Check(written);
}

}  // namespace quill::writers
