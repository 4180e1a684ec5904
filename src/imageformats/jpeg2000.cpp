#include "imageformats/jpeg2000.h"

#include <openjpeg.h>

#include <algorithm>
#include <memory>

#include "imageformats/probes.h"

namespace quill {

namespace {

OPJ_SIZE_T ReadProc(void* buffer, OPJ_SIZE_T count, void* user) {
  const size_t n = static_cast<TPxReadStream*>(user)->Read(buffer, count);
  return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}
OPJ_OFF_T SkipProc(OPJ_OFF_T count, void* user) {
  auto* stream = static_cast<TPxReadStream*>(user);
  const int64_t before = stream->Position();
  stream->Seek(before + count);
  return stream->Position() - before;
}
OPJ_BOOL SeekProc(OPJ_OFF_T position, void* user) {
  auto* stream = static_cast<TPxReadStream*>(user);
  if (position < 0 || position > stream->Size()) return OPJ_FALSE;
  stream->Seek(position);
  return OPJ_TRUE;
}
void Quiet(const char*, void*) {}

struct StreamFree {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct CodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct ImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// One sample of a component at image position (x, y), reduced to 8 bits.
inline uint8_t Sample(const opj_image_comp_t& comp, int x, int y) {
  const int cx = std::min<int>(static_cast<int>(comp.w) - 1, x / static_cast<int>(comp.dx));
  const int cy = std::min<int>(static_cast<int>(comp.h) - 1, y / static_cast<int>(comp.dy));
  int v = comp.data[static_cast<size_t>(cy) * comp.w + static_cast<size_t>(cx)];
  if (comp.sgnd) v += 1 << (comp.prec - 1);
  if (comp.prec > 8)
    v >>= comp.prec - 8;
  else if (comp.prec < 8)
    v = v * 255 / ((1 << comp.prec) - 1);
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

bool ReadJpeg2000(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  const bool file = ProbeJp2(stream);
  stream.Seek(0);
  std::unique_ptr<opj_stream_t, StreamFree> input(opj_stream_create(1 << 16, OPJ_TRUE));
  if (!input) return false;
  opj_stream_set_user_data(input.get(), &stream, nullptr);
  opj_stream_set_user_data_length(input.get(), static_cast<OPJ_UINT64>(stream.Size()));
  opj_stream_set_read_function(input.get(), ReadProc);
  opj_stream_set_skip_function(input.get(), SkipProc);
  opj_stream_set_seek_function(input.get(), SeekProc);
  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) return false;
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) return false;
  // A code stream that ends early fails instead of giving a partial picture.
  opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
  opj_image_t* header = nullptr;
  if (!opj_read_header(input.get(), codec.get(), &header)) return false;
  std::unique_ptr<opj_image_t, ImageFree> image(header);
  const int64_t width = static_cast<int64_t>(image->x1) - image->x0;
  const int64_t height = static_cast<int64_t>(image->y1) - image->y0;
  if (!AcceptImageSize(width, height) || image->numcomps == 0) return false;
  for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
    const opj_image_comp_t& comp = image->comps[c];
    if (comp.dx == 0 || comp.dy == 0 || comp.prec == 0 || comp.prec > 31) return false;
  }
  if (!opj_decode(codec.get(), input.get(), image.get()) || !opj_end_decompress(codec.get(), input.get())) return false;

  const OPJ_UINT32 n = image->numcomps;
  for (OPJ_UINT32 c = 0; c < n; ++c)
    if (!image->comps[c].data || image->comps[c].w == 0 || image->comps[c].h == 0) return false;
  const bool grey = n < 3;
  const bool alpha = n == 2 || n >= 4;
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  TPxBitmap* alphaChannel = alpha ? &bitmap.AlphaChannel() : nullptr;
  const opj_image_comp_t* comps = image->comps;
  const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && !grey;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x) {
      if (grey) {
        const uint8_t v = Sample(comps[0], x, y);
        PutRGB(row, x, v, v, v);
      } else if (ycc) {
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
  params.ImageCount = 1;
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  return true;
}

}  // namespace quill
