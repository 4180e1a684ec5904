/*
 * Encodes a page as JPEG through libjpeg and hands the output to a caller's sink in 64 KiB blocks.
 * EncodeJpegCore reads the page as 24-bit BGR and sets up a TEncoder. Its error manager jumps back
 * on failure, and its destination manager passes each full block, then the last part, to the sink.
 * Configure maps the parameter record onto libjpeg settings, and extra markers go in after the
 * compressor starts and before the rows. WriteJpeg sends the output to a file; EncodeJpeg wraps
 * codec errors as EInOutError, with a variant that gathers the bytes in memory.
 */
#include "imageformats/jpegwriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <string>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "imageformats/encoding.h"
#include "system/errors.h"

namespace quill {

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// libjpeg reports errors by calling error_exit, which must not return; it
// jumps back to Encode, which raises. An exception from the sink is caught
// before it could cross libjpeg's C frames, kept, and raised again there.
struct TEncoder {
  // cinfo.client_data must point back at this record, since every callback finds the encoder
  // through it.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  jpeg_destination_mgr destination{};
  // The target set in EncodeJpegCore; ErrorExit jumps here.
  std::jmp_buf jump{};
  const TJpegSink* sink = nullptr;
  // The output block libjpeg fills, sized to kBlockSize before compression starts.
  std::vector<JOCTET> block;
  std::exception_ptr sinkError;
  // libjpeg's formatted reason for the failure, raised after the jump.
  char message[JMSG_LENGTH_MAX] = {};
};

TEncoder& EncoderOf(j_common_ptr cinfo) { return *static_cast<TEncoder*>(cinfo->client_data); }

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  TEncoder& encoder = EncoderOf(cinfo);
  (*cinfo->err->format_message)(cinfo, encoder.message);
  std::longjmp(encoder.jump, 1);
}

void OutputMessage(j_common_ptr) {}  // warnings are not shown

void InitDestination(j_compress_ptr cinfo) {
  TEncoder& encoder = EncoderOf(reinterpret_cast<j_common_ptr>(cinfo));
  // Each block is filled from the start of the buffer.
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
  // libjpeg calls this only when the block is full, so the whole block is delivered. A sink
  // exception becomes a libjpeg error, so control leaves through ErrorExit's jump.
  if (!Deliver(encoder, encoder.block.size())) ERREXIT(cinfo, JERR_FILE_WRITE);
  cinfo->dest->next_output_byte = encoder.block.data();
  cinfo->dest->free_in_buffer = encoder.block.size();
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TEncoder& encoder = EncoderOf(reinterpret_cast<j_common_ptr>(cinfo));
  // Only the used part goes out: with a 65,536-byte block and 65,000 bytes free, 536 bytes are
  // delivered.
  if (!Deliver(encoder, encoder.block.size() - cinfo->dest->free_in_buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

J_COLOR_SPACE OutputColorSpace(int32_t code) {
  switch (code) {
    case 0: return JCS_RGB;
    case 1: return JCS_GRAYSCALE;
    // Codes 2, 3, 4 and any other value give YCbCr.
    default: return JCS_YCbCr;
  }
}

J_DCT_METHOD DctMethod(int32_t code) {
  switch (code) {
    case 1: return JDCT_IFAST;
    case 2: return JDCT_FLOAT;
    // 0 and any unknown code give the accurate integer transform.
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
  // jpeg_set_defaults picks its defaults from in_color_space, so that field has to be set first.
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, OutputColorSpace(params.JpegColorSpace));
  // TRUE keeps the quantiser values within baseline's 8-bit range.
  jpeg_set_quality(&cinfo, std::clamp(params.JpegQuality, 1, 100), TRUE);
  if (cinfo.jpeg_color_space == JCS_YCbCr) {
    int h = 1, v = 1;
    // Code 0 gives 4:2:2, code 1 gives 4:2:0, and any other code keeps full chroma (4:4:4). Only
    // the luminance factors vary; the chroma factors stay 1.
    if (params.JpegCromaSubsampling == 0) h = 2;               // two-by-one
    if (params.JpegCromaSubsampling == 1) h = 2, v = 2;        // two-by-two
    cinfo.comp_info[0].h_samp_factor = h;
    cinfo.comp_info[0].v_samp_factor = v;
    for (int c = 1; c < cinfo.num_components; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.dct_method = DctMethod(params.JpegDCTMethod);
  cinfo.optimize_coding = params.JpegOptimalHuffman ? TRUE : FALSE;
  cinfo.smoothing_factor = std::clamp(params.JpegSmooth, 0, 100);
  // Replaces the single scan with libjpeg's standard progressive scan script.
  if (params.JpegProgressive) jpeg_simple_progression(&cinfo);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;  // dots per inch
  // The density must fit in 16 bits: 0 or a negative value becomes 300, and 70000 becomes 65535.
  cinfo.X_density = static_cast<UINT16>(params.DpiX > 0 ? std::min(params.DpiX, 65535) : 300);
  cinfo.Y_density = static_cast<UINT16>(params.DpiY > 0 ? std::min(params.DpiY, 65535) : 300);
}

}  // namespace

namespace writers {

void EncodeJpegCore(const TPxBitmap& source, const TIOParamsVals& params, const TJpegSink& sink) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  // Checked before libjpeg runs, so the error names the limit.
  if (page.Width() > JPEG_MAX_DIMENSION || page.Height() > JPEG_MAX_DIMENSION)
    throw ECodecError("The page is too large for JPEG (" + std::to_string(JPEG_MAX_DIMENSION) + " pixels a side at most)");

  TEncoder encoder;
  encoder.sink = &sink;
  encoder.block.resize(kBlockSize);
  encoder.cinfo.err = jpeg_std_error(&encoder.error);
  // Replaces jpeg_std_error's handlers, which would print the message and end the process.
  encoder.error.error_exit = ErrorExit;
  encoder.error.output_message = OutputMessage;
  encoder.destination.init_destination = InitDestination;
  encoder.destination.empty_output_buffer = EmptyOutputBuffer;
  encoder.destination.term_destination = TermDestination;

  // Nothing with a destructor is created between here and the last libjpeg
  // call, so the jump back skips no clean-up.
  if (setjmp(encoder.jump) != 0) {
    // Frees libjpeg's memory after the failure. A sink exception takes precedence over libjpeg's
    // text, which would only report a failed write.
    jpeg_destroy_compress(&encoder.cinfo);
    if (encoder.sinkError) std::rethrow_exception(encoder.sinkError);
    throw ECodecError(encoder.message);
  }
  jpeg_create_compress(&encoder.cinfo);
  // Must be set before any callback that looks up the encoder.
  encoder.cinfo.client_data = &encoder;
  encoder.cinfo.dest = &encoder.destination;
  Configure(encoder.cinfo, page, params);
  jpeg_start_compress(&encoder.cinfo, TRUE);
  // libjpeg accepts markers only after start_compress and before the first scanline.
  for (const TJpegMarker& marker : params.JpegMarkers)
    jpeg_write_marker(&encoder.cinfo, marker.Type, marker.Data.data(), static_cast<unsigned>(marker.Data.size()));
  while (encoder.cinfo.next_scanline < encoder.cinfo.image_height) {
    // libjpeg's API takes non-const rows; it only reads them.
    JSAMPROW row = const_cast<JSAMPROW>(page.Scanline(static_cast<int>(encoder.cinfo.next_scanline)));
    jpeg_write_scanlines(&encoder.cinfo, &row, 1);
  }
  // Writes the remaining data and the end marker, then calls TermDestination for the last part of
  // the block.
  jpeg_finish_compress(&encoder.cinfo);
  jpeg_destroy_compress(&encoder.cinfo);
}

void WriteJpeg(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file) {
  // Each block goes straight to the file; an exception from the file passes through as the sink's.
  EncodeJpegCore(page, params, [&file](const uint8_t* data, size_t count) { file.Write(data, count); });
}

}  // namespace writers

void EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params, const TJpegSink& sink) {
  try {
    writers::EncodeJpegCore(page, params, sink);
  } catch (const writers::ECodecError& error) {
    // Only codec errors get the prefix. Exceptions of other types from the sink pass through
    // unchanged.
    throw EInOutError(std::string("JPEG encoding failed: ") + error.what());
  }
}

std::vector<uint8_t> EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params) {
  std::vector<uint8_t> bytes;
  // Blocks are appended in the order libjpeg produces them.
  EncodeJpeg(page, params, [&bytes](const uint8_t* data, size_t count) { bytes.insert(bytes.end(), data, data + count); });
  return bytes;
}

}  // namespace quill
