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
#include <memory>
#include <optional>
#include <vector>

#include "common/numbers.h"
#include "imageformats/cmyk.h"
#include "imageformats/iccprofile.h"
#include "imageformats/orientation.h"
#include "system/tempfile.h"

namespace quill {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it
// jumps back to the decoder. Warnings about a stream that ends early count as
// damage, since the rest of the picture would be invented grey.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool truncated = false;
};

void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void OnMessage(j_common_ptr info, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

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
  ErrorManager err;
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
  if (!AllocateImage(bitmap, params.Width, params.Height, pxpf24RGB)) return false;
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
  if (!job.setAside && !AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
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
  job.info.err = jpeg_std_error(&job.err.pub);
  job.err.pub.error_exit = OnError;
  job.err.pub.emit_message = OnMessage;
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
