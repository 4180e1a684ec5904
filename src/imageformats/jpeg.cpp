#include "imageformats/jpeg.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "imageformats/cmyk.h"
#include "imageformats/iccprofile.h"
#include "imageformats/orientation.h"
#include "system/errors.h"
#include "system/tempfile.h"

namespace quill {

namespace {

// ---- libjpeg's error handling, shared by the decoder and the encoder ------

// libjpeg reports fatal errors through error_exit, which must not return: it
// keeps the library's reason and jumps back to the setjmp of the decoder or
// the encoder. Warnings are not shown; one about a stream that ends early
// marks the data as cut, which the decoder counts as damage, since the rest
// of the picture would be invented grey.
struct TJpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated = false;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
  if (level < 0 && errors->pub.msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

// The error manager of a decoder or an encoder, reporting into `errors`.
jpeg_error_mgr* ErrorsInto(TJpegErrors& errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnError;
  errors.pub.emit_message = OnMessage;
  return &errors.pub;
}

// ---- Reading --------------------------------------------------------------

// A source manager reading a file stream in blocks; memory streams use
// libjpeg's own memory source.
struct StreamSource {
  jpeg_source_mgr pub;
  TPxReadStream* stream;
  uint8_t* buffer;
  size_t capacity;
};

constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
  auto* src = reinterpret_cast<StreamSource*>(info->src);
  const size_t n = src->stream->Read(src->buffer, src->capacity);
  if (n == 0) {
    WARNMS(info, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
  } else {
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
  }
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  auto* src = reinterpret_cast<StreamSource*>(info->src);
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
    return;
  }
  const int64_t beyond = count - static_cast<int64_t>(src->pub.bytes_in_buffer);
  src->pub.bytes_in_buffer = 0;
  src->stream->Seek(src->stream->Position() + beyond);
}

void TermSource(j_decompress_ptr) {}

// Everything the decoder needs that outlives a long jump: no object with a
// destructor may live in the frame that calls setjmp.
struct Job {
  jpeg_decompress_struct info;
  TJpegErrors err;
  StreamSource source;
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> cmykRows;
  std::vector<JSAMPROW> rows;
  std::vector<uint8_t> icc;             // the embedded colour profile
  std::unique_ptr<TPxCmykConverter> cmyk;
  int orientation = 1;                  // from the EXIF block
  // Rows set aside while the coefficients are held (see
  // kJpegCoefficientsBesidePicture), and the rows decoded into before each
  // batch is written there.
  std::optional<platform::TemporaryFile> setAside;
  std::vector<uint8_t> setAsideRows;
};

// The embedded profile and the EXIF orientation, from the saved markers.
void ReadMetadata(Job& job) {
  JOCTET* profile = nullptr;
  unsigned int profileSize = 0;
  if (jpeg_read_icc_profile(&job.info, &profile, &profileSize) && profile) {
    job.icc.assign(profile, profile + profileSize);
    std::free(profile);
  }
  for (jpeg_saved_marker_ptr m = job.info.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      job.orientation = ExifOrientation({m->data, m->data_length});
      break;
    }
  }
}

// The bytes of the whole-picture coefficient buffer a decoder of several
// scans keeps: 64 samples of 2 bytes for every block of every component.
uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c)
    blocks += uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
  return blocks * DCTSIZE2 * sizeof(JCOEF);
}

// Opens the temporary file that rows wait in while the coefficients of a
// large file of several scans are held. Without one (no room on disk) the
// rows go straight into the picture, as for any other file.
void SetRowsAsideIfLarge(Job& job, int width, int height, int batch) {
  if (!jpeg_has_multiple_scans(&job.info) || CoefficientBytes(job.info) <= kJpegCoefficientsBesidePicture) return;
  const uint64_t rowBytes = 3 * static_cast<uint64_t>(width);
  try {
    job.setAside = platform::TemporaryFile::Create("jpegrows", rowBytes * static_cast<uint64_t>(height));
  } catch (const std::exception&) {
    return;
  }
  job.setAsideRows.resize(static_cast<size_t>(batch) * static_cast<size_t>(rowBytes));
}

// The picture from the rows set aside, once the decoder is gone.
bool TakeRowsSetAside(Job& job, TPxBitmap& bitmap, const TIOParamsVals& params) {
  if (!AllocateImageToFill(bitmap, params.Width, params.Height, pxpf24RGB)) return false;
  const size_t rowBytes = 3 * static_cast<size_t>(params.Width);
  for (int y = 0; y < params.Height; ++y)
    job.setAside->ReadAt(static_cast<uint64_t>(y) * rowBytes, bitmap.Scanline(y), rowBytes);
  job.setAside.reset();
  return true;
}

bool Decode(Job& job, TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  jpeg_decompress_struct& info = job.info;
  if (setjmp(job.err.jump)) return false;
  jpeg_create_decompress(&info);
  if (stream.Descriptor() < 0) {
    const auto memory = stream.Memory().subspan(static_cast<size_t>(stream.Position()));
    jpeg_mem_src(&info, memory.data(), static_cast<unsigned long>(memory.size()));
  } else {
    job.source.pub.init_source = InitSource;
    job.source.pub.fill_input_buffer = FillInput;
    job.source.pub.skip_input_data = SkipInput;
    job.source.pub.resync_to_restart = jpeg_resync_to_restart;
    job.source.pub.term_source = TermSource;
    job.source.pub.bytes_in_buffer = 0;
    job.source.pub.next_input_byte = nullptr;
    job.source.stream = &stream;
    job.source.buffer = job.buffer.data();
    job.source.capacity = job.buffer.size();
    info.src = &job.source.pub;
  }
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  ReadMetadata(job);

  params.ImageCount = 1;
  if (info.saw_JFIF_marker && info.density_unit == 1) {
    params.DpiX = info.X_density;
    params.DpiY = info.Y_density;
  } else if (info.saw_JFIF_marker && info.density_unit == 2) {
    // Dots per centimetre: 2.54 centimetres to the inch.
    params.DpiX = static_cast<int32_t>(Round(info.X_density * 2.54));
    params.DpiY = static_cast<int32_t>(Round(info.Y_density * 2.54));
  }

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info.dct_method = JDCT_ISLOW;
  info.scale_num = 1;
  info.scale_denom = 1;
  if (!AcceptImageSize(info.image_width, info.image_height)) return false;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
  const int batch = info.rec_outbuf_height > 0 ? info.rec_outbuf_height : 1;
  SetRowsAsideIfLarge(job, width, height, batch);
  if (!job.setAside && !AllocateImageToFill(bitmap, width, height, pxpf24RGB)) return false;
  params.Width = width;
  params.Height = height;

  const size_t rowBytes = 3 * static_cast<size_t>(width);
  // Where row `first + i` of the picture is written: its scanline, or its
  // place in the batch that goes to the temporary file.
  const auto target = [&](int first, int i) {
    return job.setAside ? job.setAsideRows.data() + static_cast<size_t>(i) * rowBytes : bitmap.Scanline(first + i);
  };
  job.rows.resize(static_cast<size_t>(batch));
  if (cmyk) {
    job.cmykRows.resize(static_cast<size_t>(batch) * 4 * static_cast<size_t>(width));
    job.cmyk = std::make_unique<TPxCmykConverter>(job.icc);
  }
  while (info.output_scanline < info.output_height) {
    const int first = static_cast<int>(info.output_scanline);
    const int n = std::min(batch, height - first);
    for (int i = 0; i < n; ++i)
      job.rows[static_cast<size_t>(i)] = cmyk ? job.cmykRows.data() + static_cast<size_t>(i) * 4 * width : target(first, i);
    const JDIMENSION got = jpeg_read_scanlines(&info, job.rows.data(), static_cast<JDIMENSION>(n));
    if (got == 0 || job.err.truncated) return false;
    if (cmyk)
      for (JDIMENSION i = 0; i < got; ++i) job.cmyk->Convert(job.rows[i], target(first, static_cast<int>(i)), width);
    if (job.setAside)
      job.setAside->WriteAt(static_cast<uint64_t>(first) * rowBytes, job.setAsideRows.data(), got * rowBytes);
  }
  jpeg_finish_decompress(&info);
  return !job.err.truncated;
}

}  // namespace

bool ReadJpeg(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  Job job{};
  job.info.err = ErrorsInto(job.err);
  job.buffer.resize(64 * 1024);
  bool ok = false;
  try {
    ok = Decode(job, stream, bitmap, params);
  } catch (...) {
    jpeg_destroy_decompress(&job.info);
    throw;
  }
  jpeg_destroy_decompress(&job.info);
  if (!ok) return false;
  if (job.setAside && !TakeRowsSetAside(job, bitmap, params)) return false;
  // A CMYK picture's profile has been used by its conversion.
  if (!job.cmyk) ConvertProfileToSrgb(job.icc, bitmap);
  ApplyOrientation(job.orientation, bitmap, params);
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------

namespace quill {

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// A libjpeg error jumps back to EncodeJpegCore, which raises. An exception
// from the sink is caught before it could cross libjpeg's C frames, kept,
// and raised again there.
struct TEncoder {
  jpeg_compress_struct cinfo{};
  TJpegErrors errors{};
  jpeg_destination_mgr destination{};
  const TJpegSink* sink = nullptr;
  std::vector<JOCTET> block;
  std::exception_ptr sinkError;
};

TEncoder& EncoderOf(j_common_ptr cinfo) { return *static_cast<TEncoder*>(cinfo->client_data); }

void InitDestination(j_compress_ptr cinfo) {
  TEncoder& encoder = EncoderOf(reinterpret_cast<j_common_ptr>(cinfo));
  cinfo->dest->next_output_byte = encoder.block.data();
  cinfo->dest->free_in_buffer = encoder.block.size();
}

// Hands `count` bytes of the block to the sink; false when the sink raised.
bool Deliver(TEncoder& encoder, size_t count) {
  if (count == 0) return true;
  try {
    (*encoder.sink)(encoder.block.data(), count);
    return true;
  } catch (...) {
    encoder.sinkError = std::current_exception();
    return false;
  }
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TEncoder& encoder = EncoderOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (!Deliver(encoder, encoder.block.size())) ERREXIT(cinfo, JERR_FILE_WRITE);
  cinfo->dest->next_output_byte = encoder.block.data();
  cinfo->dest->free_in_buffer = encoder.block.size();
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TEncoder& encoder = EncoderOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (!Deliver(encoder, encoder.block.size() - cinfo->dest->free_in_buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

J_COLOR_SPACE OutputColorSpace(int32_t code) {
  switch (code) {
    case 0: return JCS_RGB;
    case 1: return JCS_GRAYSCALE;
    default: return JCS_YCbCr;
  }
}

J_DCT_METHOD DctMethod(int32_t code) {
  switch (code) {
    case 1: return JDCT_IFAST;
    case 2: return JDCT_FLOAT;
    default: return JDCT_ISLOW;
  }
}

// Sets up the compressor for `page` and the record; called inside the
// jump's reach, so libjpeg may fail at any step.
void Configure(jpeg_compress_struct& cinfo, const TPxBitmap& page, const TIOParamsVals& params) {
  cinfo.image_width = static_cast<JDIMENSION>(page.Width());
  cinfo.image_height = static_cast<JDIMENSION>(page.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;  // the page's own byte order
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, OutputColorSpace(params.JpegColorSpace));
  jpeg_set_quality(&cinfo, std::clamp(params.JpegQuality, 1, 100), TRUE);
  if (cinfo.jpeg_color_space == JCS_YCbCr) {
    int h = 1, v = 1;
    if (params.JpegCromaSubsampling == 0) h = 2;               // two-by-one
    if (params.JpegCromaSubsampling == 1) h = 2, v = 2;        // two-by-two
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < cinfo.num_components; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.dct_method = DctMethod(params.JpegDCTMethod);
  cinfo.optimize_coding = params.JpegOptimalHuffman ? TRUE : FALSE;
  cinfo.smoothing_factor = std::clamp(params.JpegSmooth, 0, 100);
  if (params.JpegProgressive) jpeg_simple_progression(&cinfo);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;  // dots per inch
  cinfo.X_density = static_cast<UINT16>(params.DpiX > 0 ? std::min(params.DpiX, 65535) : 300);
  cinfo.Y_density = static_cast<UINT16>(params.DpiY > 0 ? std::min(params.DpiY, 65535) : 300);
}

}  // namespace

namespace writers {

void EncodeJpegCore(const TPxBitmap& source, const TIOParamsVals& params, const TJpegSink& sink) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  if (page.Width() > JPEG_MAX_DIMENSION || page.Height() > JPEG_MAX_DIMENSION)
    throw ECodecError("The page is too large for JPEG (" + std::to_string(JPEG_MAX_DIMENSION) + " pixels a side at most)");

  TEncoder encoder;
  encoder.sink = &sink;
  encoder.block.resize(kBlockSize);
  encoder.cinfo.err = ErrorsInto(encoder.errors);
  encoder.destination.init_destination = InitDestination;
  encoder.destination.empty_output_buffer = EmptyOutputBuffer;
  encoder.destination.term_destination = TermDestination;

  // Nothing with a destructor is created between here and the last libjpeg
  // call, so the jump back skips no clean-up.
  if (setjmp(encoder.errors.jump) != 0) {
    jpeg_destroy_compress(&encoder.cinfo);
    if (encoder.sinkError) std::rethrow_exception(encoder.sinkError);
    throw ECodecError(encoder.errors.message);
  }
  jpeg_create_compress(&encoder.cinfo);
  encoder.cinfo.client_data = &encoder;
  encoder.cinfo.dest = &encoder.destination;
  Configure(encoder.cinfo, page, params);
  jpeg_start_compress(&encoder.cinfo, TRUE);
  for (const TJpegMarker& marker : params.JpegMarkers)
    jpeg_write_marker(&encoder.cinfo, marker.Type, marker.Data.data(), static_cast<unsigned>(marker.Data.size()));
  while (encoder.cinfo.next_scanline < encoder.cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(page.Scanline(static_cast<int>(encoder.cinfo.next_scanline)));
    jpeg_write_scanlines(&encoder.cinfo, &row, 1);
  }
  jpeg_finish_compress(&encoder.cinfo);
  jpeg_destroy_compress(&encoder.cinfo);
}

void WriteJpeg(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file) {
  EncodeJpegCore(page, params, [&file](const uint8_t* data, size_t count) { file.Write(data, count); });
}

}  // namespace writers

void EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params, const TJpegSink& sink) {
  try {
    writers::EncodeJpegCore(page, params, sink);
  } catch (const writers::ECodecError& error) {
    throw EInOutError(std::string("JPEG encoding failed: ") + error.what());
  }
}

std::vector<uint8_t> EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params) {
  std::vector<uint8_t> bytes;
  EncodeJpeg(page, params, [&bytes](const uint8_t* data, size_t count) { bytes.insert(bytes.end(), data, data + count); });
  return bytes;
}

}  // namespace quill
