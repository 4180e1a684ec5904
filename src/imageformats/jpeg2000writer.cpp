// The JPEG 2000 writers, through OpenJPEG: the JP2 file format and the bare
// code stream. Pages are coded losslessly (the reversible 5/3 wavelet with
// the reversible colour transform), so the file holds the page exactly.
#include <openjpeg.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "imageformats/encoding.h"

namespace quill::writers {

namespace {

// The file as OpenJPEG sees it: a position, and the first error. An
// exception from the file is kept here (it must not cross OpenJPEG's C
// frames) and raised once the encoder has given up.
struct TJ2kOutput {
  // The file being written; it is not owned.
  TAtomicFile* file;
  // The offset where the next Write lands; Skip and Seek move it.
  uint64_t position = 0;
  // The first exception the file raised. Once it is set, every later Write fails.
  std::exception_ptr fileError;
  // The first error text from OpenJPEG, with its line ends cut.
  std::string message;
};

OPJ_SIZE_T Write(void* data, OPJ_SIZE_T count, void* user) {
  auto& output = *static_cast<TJ2kOutput*>(user);
  // Once one write has failed, every later one fails too, so the encoder gives up.
  if (output.fileError) return static_cast<OPJ_SIZE_T>(-1);
  try {
    output.file->WriteAt(output.position, data, count);
  } catch (...) {
    output.fileError = std::current_exception();
    return static_cast<OPJ_SIZE_T>(-1);
  }
  output.position += count;
  return count;
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  auto& output = *static_cast<TJ2kOutput*>(user);
  // A skip only moves the position; nothing is written for the bytes passed over.
  output.position = static_cast<uint64_t>(static_cast<OPJ_OFF_T>(output.position) + count);
  return count;
}

OPJ_BOOL Seek(OPJ_OFF_T position, void* user) {
  // Seek never fails; it only records where the next Write goes.
  static_cast<TJ2kOutput*>(user)->position = static_cast<uint64_t>(position);
  return OPJ_TRUE;
}

void OnError(const char* message, void* user) {
  // Here the user pointer is the whole output record registered with the codec, and the first
  // message is kept.
  auto& output = *static_cast<TJ2kOutput*>(user);
  if (output.message.empty()) {
    output.message = message;
    while (!output.message.empty() && output.message.back() == '\n') output.message.pop_back();
  }
}

// Warnings and information messages are dropped.
void OnMessage(const char*, void*) {}

struct TCodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Resolution levels: six, fewer for a page too small to halve five times.
int Resolutions(int width, int height) {
  int levels = 1;
  // A shorter side of 8 goes 8, 4, 2 and gives 4 levels; a side of 1 gives a single level.
  for (int side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
  return levels;
}

void WriteJpeg2000(const TPxBitmap& source, TAtomicFile& file, OPJ_CODEC_FORMAT format) {
  TPxBitmap copy;
  // When a conversion is needed, copy holds the 24-bit page, so copy must outlive every read from
  // page.
  const TPxBitmap& page = As24Bit(source, copy);
  const auto width = static_cast<OPJ_UINT32>(page.Width());
  const auto height = static_cast<OPJ_UINT32>(page.Height());

  opj_image_cmptparm_t components[3]{};
  for (auto& component : components) {
    component.dx = component.dy = 1;
    component.w = width;
    component.h = height;
    component.prec = 8;
    component.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, TImageDeleter> image(opj_image_create(3, components, OPJ_CLRSPC_SRGB));
  if (!image) throw ECodecError("Out of memory for the JPEG 2000 image");
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  // i walks the component arrays as one packed width * height grid across all rows.
  size_t i = 0;
  for (OPJ_UINT32 y = 0; y < height; ++y) {
    const uint8_t* bgr = page.Scanline(static_cast<int>(y));
    for (OPJ_UINT32 x = 0; x < width; ++x, ++i, bgr += 3) {
      // Page bytes are blue, green, red; the components take them as red, green, blue.
      image->comps[0].data[i] = bgr[2];
      image->comps[1].data[i] = bgr[1];
      image->comps[2].data[i] = bgr[0];
    }
  }

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = 0;  // lossless
  parameters.cp_disto_alloc = 1;
  // Turns on the colour transform across the three components. With OpenJPEG's default reversible
  // wavelet, the samples stay exact.
  parameters.tcp_mct = 1;
  parameters.numresolution = Resolutions(page.Width(), page.Height());

  TJ2kOutput output{&file, 0, nullptr, {}};
  std::unique_ptr<opj_codec_t, TCodecDeleter> codec(opj_create_compress(format));
  if (!codec) throw ECodecError("Out of memory for the JPEG 2000 encoder");
  opj_set_error_handler(codec.get(), OnError, &output);
  opj_set_warning_handler(codec.get(), OnMessage, &output);
  opj_set_info_handler(codec.get(), OnMessage, &output);
  // fail raises the file's exception before the library text, since a write failure also makes the
  // library report an error.
  auto fail = [&output]() {
    if (output.fileError) std::rethrow_exception(output.fileError);
    throw ECodecError(output.message.empty() ? "The JPEG 2000 encoder failed" : output.message);
  };
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) fail();

  // A 1 MiB buffer; OPJ_FALSE makes this an output stream.
  std::unique_ptr<opj_stream_t, TStreamDeleter> stream(opj_stream_create(1 << 20, OPJ_FALSE));
  if (!stream) throw ECodecError("Out of memory for the JPEG 2000 stream");
  opj_stream_set_user_data(stream.get(), &output, nullptr);
  opj_stream_set_write_function(stream.get(), Write);
  opj_stream_set_skip_function(stream.get(), Skip);
  opj_stream_set_seek_function(stream.get(), Seek);
  // Start, encode and end must run in this order, and a false return from any of them stops the
  // encoding.
  if (!opj_start_compress(codec.get(), image.get(), stream.get())) fail();
  if (!opj_encode(codec.get(), stream.get())) fail();
  if (!opj_end_compress(codec.get(), stream.get())) fail();
  // A write failure the library did not report as a failure is still raised here.
  if (output.fileError) std::rethrow_exception(output.fileError);
}

}  // namespace

// The parameter record is not used: both forms are written with fixed lossless settings.
void WriteJp2(const TPxBitmap& page, const TIOParamsVals&, TAtomicFile& file) {
  WriteJpeg2000(page, file, OPJ_CODEC_JP2);
}

void WriteJ2k(const TPxBitmap& page, const TIOParamsVals&, TAtomicFile& file) {
  WriteJpeg2000(page, file, OPJ_CODEC_J2K);
}

}  // namespace quill::writers
