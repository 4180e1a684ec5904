/*
 * Reads JPEG 2000 pictures through OpenJPEG, both JP2 files and bare code streams, and writes a
 * page back losslessly in either form. The reader connects the input stream to OpenJPEG's read,
 * skip and seek callbacks and checks the header before decoding. It then reduces each component
 * sample to 8 bits while it builds a 24-bit RGB bitmap, with an alpha channel when there is a
 * second or fourth component. The writer splits the 24-bit page into three full-size components
 * and gives OpenJPEG callbacks that write the bytes into the atomic file by position. Both sides
 * route the library's error text through OnError, which keeps only the first message.
 */
#include "imageformats/jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "imageformats/encoding.h"
#include "imageformats/probes.h"

namespace quill {

namespace {

// ---- OpenJPEG's set-up, shared by the decoder and the encoder -------------

struct StreamFree {
  // Each deleter calls the matching OpenJPEG destroy function, so the unique_ptr aliases below
  // free a stream, codec or image on every early return.
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using TOpjStream = std::unique_ptr<opj_stream_t, StreamFree>;
using TOpjCodec = std::unique_ptr<opj_codec_t, CodecFree>;
using TOpjImage = std::unique_ptr<opj_image_t, ImageFree>;

// The library's messages: an error's reason goes to the string the user
// pointer names (the first one, its line ends cut), where there is one;
// warnings and information are not shown.
void OnError(const char* message, void* user) {
  auto* reason = static_cast<std::string*>(user);
  // A null target means the caller wants no reason. A non-empty string already holds the first
  // error, so later errors are dropped.
  if (reason == nullptr || !reason->empty()) return;
  *reason = message;
  while (!reason->empty() && reason->back() == '\n') reason->pop_back();
}

void Quiet(const char*, void*) {}

// Hands the codec's messages to OnError (with `reason`) and Quiet.
void ReportErrors(opj_codec_t* codec, std::string* reason) {
  opj_set_error_handler(codec, OnError, reason);
  opj_set_warning_handler(codec, Quiet, nullptr);
  opj_set_info_handler(codec, Quiet, nullptr);
}

// ---- Reading --------------------------------------------------------------

OPJ_SIZE_T ReadProc(void* buffer, OPJ_SIZE_T count, void* user) {
  const size_t n = static_cast<TPxReadStream*>(user)->Read(buffer, count);
  // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream, so a read that yields no bytes ends
  // the input instead of returning 0.
  return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}
OPJ_OFF_T SkipProc(OPJ_OFF_T count, void* user) {
  auto* stream = static_cast<TPxReadStream*>(user);
  const int64_t before = stream->Position();
  stream->Seek(before + count);
  // The distance actually moved is returned, so a seek that stops short shows up to the library as
  // a shorter skip.
  return stream->Position() - before;
}
OPJ_BOOL SeekProc(OPJ_OFF_T position, void* user) {
  auto* stream = static_cast<TPxReadStream*>(user);
  // Positions outside 0..Size are refused before the stream is moved.
  if (position < 0 || position > stream->Size()) return OPJ_FALSE;
  stream->Seek(position);
  return OPJ_TRUE;
}

// One sample of a component at image position (x, y), reduced to 8 bits.
inline uint8_t Sample(const opj_image_comp_t& comp, int x, int y) {
  // Image coordinates map to component coordinates through the subsampling factors: with dx 2, x 7
  // reads column 3. The min keeps the index on the component's last column or row.
  const int cx = std::min<int>(static_cast<int>(comp.w) - 1, x / static_cast<int>(comp.dx));
  const int cy = std::min<int>(static_cast<int>(comp.h) - 1, y / static_cast<int>(comp.dy));
  int v = comp.data[static_cast<size_t>(cy) * comp.w + static_cast<size_t>(cx)];
  // Signed samples are raised by half their range: at 8-bit precision, -128 becomes 0 and 127
  // becomes 255.
  if (comp.sgnd) v += 1 << (comp.prec - 1);
  // Wider samples lose their low bits (12-bit 4095 >> 4 = 255). Narrower ones are stretched to
  // 0..255 (4-bit 7 * 255 / 15 = 119).
  if (comp.prec > 8)
    v >>= comp.prec - 8;
  else if (comp.prec < 8)
    v = v * 255 / ((1 << comp.prec) - 1);
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

bool ReadJpeg2000(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  // ProbeJp2 reads from the stream, so the stream is rewound afterwards. A JP2 file selects the
  // JP2 codec; anything else is decoded as a raw J2K code stream.
  const bool file = ProbeJp2(stream);
  stream.Seek(0);
  // A 64 KiB buffer; OPJ_TRUE makes this an input stream.
  TOpjStream input(opj_stream_create(1 << 16, OPJ_TRUE));
  if (!input) return false;
  opj_stream_set_user_data(input.get(), &stream, nullptr);
  // The total length lets OpenJPEG bound its skips and seeks.
  opj_stream_set_user_data_length(input.get(), static_cast<OPJ_UINT64>(stream.Size()));
  opj_stream_set_read_function(input.get(), ReadProc);
  opj_stream_set_skip_function(input.get(), SkipProc);
  opj_stream_set_seek_function(input.get(), SeekProc);
  TOpjCodec codec(opj_create_decompress(file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return false;
  // The reader needs no reason text, so errors get a null target and only the false returns
  // matter.
  ReportErrors(codec.get(), nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return false;
  // A code stream that ends early fails instead of giving a partial picture.
  opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
  opj_image_t* header = nullptr;
  if (!opj_read_header(input.get(), codec.get(), &header)) return false;
  TOpjImage image(header);
  const int64_t width = static_cast<int64_t>(image->x1) - image->x0;
  const int64_t height = static_cast<int64_t>(image->y1) - image->y0;
  // The size is checked from the header alone, before any sample is decoded.
  if (!AcceptImageSize(width, height) || image->numcomps == 0) return false;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    // Sample divides by dx and dy and shifts by prec - 1 and prec - 8, so zero factors and
    // precisions outside 1..31 are refused here.
    if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31) return false;
  }
  // The end call reads the rest of the code stream; if either the decode or the end call fails,
  // the read fails.
  if (!opj_decode(codec.get(), input.get(), image.get()) || !opj_end_decompress(codec.get(), input.get())) return false;

  const OPJ_UINT32 n = image->numcomps;
  for (OPJ_UINT32 c = 0; c < n; ++c)
    if (!image->comps[c].data || image->comps[c].w == 0 || image->comps[c].h == 0) return false;
  // One or two components are grey, the second one being alpha. Four or more components take alpha
  // from the fourth; components beyond that are not read.
  const bool grey = n < 3;
  const bool alpha = n == 2 || n >= 4;
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  TPxBitmap* alphaChannel = alpha ? &bitmap.AlphaChannel() : nullptr;
  const opj_image_comp_t* comps = image->comps;
  // YCbCr is converted back only when the file declares sYCC. Any other colour space with three or
  // more components is taken as RGB.
  const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && !grey;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x) {
      if (grey) {
        const uint8_t v = Sample(comps[0], x, y);
        PutRGB(row, x, v, v, v);
      } else if (ycc) {
        // Chroma is centred on 128, and the coefficients are 1.402, 0.344, 0.714 and 1.772 scaled
        // by 1000. For example, Y 100, Cb 128 and Cr 178 give cr 50, so red is 100 + 70 = 170 and
        // green is 100 - 35 = 65.
        const int yy = Sample(comps[0], x, y), cb = Sample(comps[1], x, y) - 128, cr = Sample(comps[2], x, y) - 128;
        PutRGB(row, x, static_cast<uint8_t>(std::clamp(yy + (1402 * cr) / 1000, 0, 255)),
               static_cast<uint8_t>(std::clamp(yy - (344 * cb + 714 * cr) / 1000, 0, 255)),
               static_cast<uint8_t>(std::clamp(yy + (1772 * cb) / 1000, 0, 255)));
      } else {
        PutRGB(row, x, Sample(comps[0], x, y), Sample(comps[1], x, y), Sample(comps[2], x, y));
      }
      if (alphaChannel) alphaChannel->Scanline(y)[x] = Sample(comps[grey ? 1 : 3], x, y);
    }
  }
  SettleAlpha(bitmap);
  // A JPEG 2000 file is read as one image.
  params.ImageCount = 1;
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The JPEG 2000 writers, through OpenJPEG: the JP2 file format and the bare
// code stream. Pages are coded losslessly (the reversible 5/3 wavelet with
// the reversible colour transform), so the file holds the page exactly.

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
  // The first error text from OpenJPEG, filled through ReportErrors.
  std::string message;
};

OPJ_SIZE_T Write(void* data, OPJ_SIZE_T count, void* user) {
  auto& output = *static_cast<TJ2kOutput*>(user);
  // After one failure every later write fails too, so the encoder gives up rather than writing
  // past a failed position.
  if (output.fileError) return static_cast<OPJ_SIZE_T>(-1);
  try {
    // Seek can move the position anywhere, so each block is written at the current position rather
    // than appended.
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

// Resolution levels: six, fewer for a page too small to halve five times.
int Resolutions(int width, int height) {
  int levels = 1;
  // Each halving of the shorter side adds a level, up to six. A side of 40 goes 40, 20, 10, 5, 2
  // and gives 6; a side of 8 gives 4; a side of 1 gives 1.
  for (int side = std::min(width, height); side >= 2 && levels < 6; side /= 2) ++levels;
  return levels;
}

void WriteJpeg2000(const TPxBitmap& source, TAtomicFile& file, OPJ_CODEC_FORMAT format) {
  TPxBitmap copy;
  // The page is read as 24-bit BGR. When a conversion is needed, copy holds it, so copy must
  // outlive every read from page.
  const TPxBitmap& page = As24Bit(source, copy);
  const auto width = static_cast<OPJ_UINT32>(page.Width());
  const auto height = static_cast<OPJ_UINT32>(page.Height());

  // Three unsigned 8-bit components at full resolution, one for each colour.
  opj_image_cmptparm_t components[3]{};
  for (auto& component : components) {
    component.dx = component.dy = 1;
    component.w = width;
    component.h = height;
    component.prec = 8;
    component.sgnd = 0;
  }
  TOpjImage image(opj_image_create(3, components, OPJ_CLRSPC_SRGB));
  if (!image) throw ECodecError("Out of memory for the JPEG 2000 image");
  image->x0 = image->y0 = 0;
  image->x1 = width;
  image->y1 = height;
  // i walks the component arrays as one packed width * height grid, while each scanline is fetched
  // separately.
  size_t i = 0;
  for (OPJ_UINT32 y = 0; y < height; ++y) {
    const uint8_t* bgr = page.Scanline(static_cast<int>(y));
    for (OPJ_UINT32 x = 0; x < width; ++x, ++i, bgr += 3) {
      // The page stores blue, green, red; the components go in red, green, blue order to match
      // sRGB.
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
  TOpjCodec codec(opj_create_compress(format));
  if (!codec) throw ECodecError("Out of memory for the JPEG 2000 encoder");
  ReportErrors(codec.get(), &output.message);
  // fail raises the file's exception first, since a write failure also makes the library report an
  // error. Next comes the first library message, and last a generic text.
  auto fail = [&output]() {
    if (output.fileError) std::rethrow_exception(output.fileError);
    throw ECodecError(output.message.empty() ? "The JPEG 2000 encoder failed" : output.message);
  };
  if (!opj_setup_encoder(codec.get(), &parameters, image.get())) fail();

  // A 1 MiB buffer; OPJ_FALSE makes this an output stream.
  TOpjStream stream(opj_stream_create(1 << 20, OPJ_FALSE));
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
