#include "imageformats/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "imageformats/encoding.h"
#include "imageformats/iccprofile.h"

namespace quill {

namespace {

// ---- libpng's error handling, shared by the decoder and the encoder -------

// libpng reports errors by jumping back to the setjmp of the decoder or the
// encoder. The first reason is kept in the string the error pointer names,
// where there is one. Warnings are not shown.
void OnError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
  if (reason && reason->empty()) *reason = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// ---- Reading --------------------------------------------------------------

void ReadData(png_structp png, png_bytep data, size_t count) {
  auto* stream = static_cast<TPxReadStream*>(png_get_io_ptr(png));
  if (!stream->ReadExact(data, count)) png_error(png, "unexpected end of file");
}

struct Job {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> row;  // one BGRA row, where colour and alpha are read
  std::vector<uint8_t> icc;  // the embedded colour profile
};

bool Decode(Job& job, TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  png_structp png = job.png;
  png_infop info = job.info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &stream, ReadData);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  if (!AcceptImageSize(width, height)) return false;
  params.ImageCount = 1;
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
    params.DpiX = static_cast<int32_t>(Round(resX * 0.0254L));
    params.DpiY = static_cast<int32_t>(Round(resY * 0.0254L));
  }
  png_charp profileName = nullptr;
  int profileCompression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (png_get_iCCP(png, info, &profileName, &profileCompression, &profile, &profileSize) && profile)
    job.icc.assign(profile, profile + profileSize);
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background) && colorType != PNG_COLOR_TYPE_PALETTE && depth <= 8) {
    const auto c = static_cast<uint8_t>(background->gray);
    params.BackgroundColor = (colorType & PNG_COLOR_MASK_COLOR)
                                 ? RGBColor(static_cast<uint8_t>(background->red), static_cast<uint8_t>(background->green),
                                            static_cast<uint8_t>(background->blue))
                                 : RGBColor(c, c, c);
  }

  // A 1-bit grey image without transparency stays bilevel.
  const bool bilevel = colorType == PNG_COLOR_TYPE_GRAY && depth == 1 && !png_get_valid(png, info, PNG_INFO_tRNS);
  bool alpha = false;
  if (bilevel) {
    if (!AllocateImage(bitmap, width, height, pxpf1Bit)) return false;
  } else {
    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
      png_set_tRNS_to_alpha(png);
      alpha = true;
    }
    if (colorType & PNG_COLOR_MASK_ALPHA) alpha = true;
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);

  if (bilevel || !alpha) {
    // Rows go straight into the bitmap (every pass of an interlaced image).
    if (rowBytes > bitmap.RowLength()) return false;
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = bitmap.Scanline(static_cast<int>(y));
    png_read_image(png, job.rows.data());
  } else {
    // BGRA rows go through one row buffer into colour and alpha. Each pass
    // of an interlaced image fills in some pixels of a row: the row is put
    // together again from colour and alpha before the pass reads into it.
    if (rowBytes != 4 * static_cast<size_t>(width)) return false;
    std::vector<uint8_t>& row = job.row;
    row.resize(rowBytes);
    TPxBitmap& channel = bitmap.AlphaChannel();
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        uint8_t* color = bitmap.Scanline(static_cast<int>(y));
        uint8_t* a = channel.Scanline(static_cast<int>(y));
        if (pass > 0) {
          for (png_uint_32 x = 0; x < width; ++x) {
            std::memcpy(row.data() + 4 * x, color + 3 * x, 3);
            row[4 * x + 3] = a[x];
          }
        }
        png_read_row(png, row.data(), nullptr);
        for (png_uint_32 x = 0; x < width; ++x) {
          std::memcpy(color + 3 * x, row.data() + 4 * x, 3);
          a[x] = row[4 * x + 3];
        }
      }
    }
  }
  png_read_end(png, nullptr);
  SettleAlpha(bitmap);
  return true;
}

}  // namespace

bool ReadPng(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  Job job;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!job.png) return false;
  job.info = png_create_info_struct(job.png);
  bool ok = false;
  if (job.info) {
    try {
      ok = Decode(job, stream, bitmap, params);
    } catch (...) {
      png_destroy_read_struct(&job.png, &job.info, nullptr);
      throw;
    }
  }
  png_destroy_read_struct(&job.png, &job.info, nullptr);
  if (ok) ConvertProfileToSrgb(job.icc, bitmap);
  return ok;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The PNG writer, through libpng: RGB, 8 bits a channel, the record's row
// filter and compression level, pHYs and bKGD chunks, no text.

namespace quill::writers {

namespace {

// libpng reports errors by jumping back to WritePng's setjmp; an exception
// from the file is caught in the write callback (it must not cross libpng's
// C frames), kept, and raised again after the jump.
struct TPngOutput {
  TBufferedWriter* writer;
  std::exception_ptr fileError;
  std::string message;
};

void WriteData(png_structp png, png_bytep data, size_t count) {
  auto* output = static_cast<TPngOutput*>(png_get_io_ptr(png));
  try {
    output->writer->Put(data, count);
  } catch (...) {
    output->fileError = std::current_exception();
  }
  if (output->fileError) png_error(png, "write failed");
}

void FlushData(png_structp) {}

// libpng's encoder and its info structure, reporting to `output`.
void CreateEncoder(TPngOutput& output, png_structp& png, png_infop& info) {
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output.message, OnError, OnWarning);
  if (png == nullptr) throw ECodecError("Out of memory for the PNG encoder");
  info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw ECodecError("Out of memory for the PNG encoder");
  }
}

// After libpng jumped back: frees the encoder and raises what went wrong.
[[noreturn]] void FailAfterJump(const TPngOutput& output, png_structp& png, png_infop& info) {
  png_destroy_write_struct(&png, &info);
  if (output.fileError) std::rethrow_exception(output.fileError);
  throw ECodecError(output.message.empty() ? "The PNG encoder failed" : output.message);
}

int RowFilter(int32_t code) {
  switch (code) {
    case 1: return PNG_FILTER_SUB;
    case 2: return PNG_FILTER_PAETH;
    default: return PNG_FILTER_NONE;
  }
}

// Pixels per metre for a resolution in pixels per inch.
png_uint_32 PixelsPerMetre(int32_t dpi) {
  if (dpi <= 0) return 0;
  return static_cast<png_uint_32>(Round(static_cast<double>(dpi) * 100 / 2.54));
}

}  // namespace

void WritePng(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  TBufferedWriter writer(file);
  TPngOutput output{&writer, nullptr, {}};
  png_structp png = nullptr;
  png_infop info = nullptr;
  CreateEncoder(output, png, info);
  // Nothing with a destructor is created between the setjmp and the last
  // libpng call, so the jump back skips no clean-up.
  if (setjmp(png_jmpbuf(png)) != 0) {
    FailAfterJump(output, png, info);
  }
  png_set_write_fn(png, &output, WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page.Width()), static_cast<png_uint_32>(page.Height()), 8,
               PNG_COLOR_TYPE_RGB, params.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, RowFilter(params.PngFilter));
  png_set_compression_level(png, std::clamp(params.PngCompression, 0, 9));
  png_set_pHYs(png, info, PixelsPerMetre(params.DpiX), PixelsPerMetre(params.DpiY), PNG_RESOLUTION_METER);
  png_color_16 background{};
  background.red = RedOf(params.PngBackground);
  background.green = GreenOf(params.PngBackground);
  background.blue = BlueOf(params.PngBackground);
  png_set_bKGD(png, info, &background);
  png_write_info(png, info);
  png_set_bgr(png);  // the page's rows are blue, green, red
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < page.Height(); ++y) png_write_row(png, const_cast<png_bytep>(page.Scanline(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  writer.Flush();
}

namespace {

struct TLosslessJob {
  const TPxBitmap* image;
  const TPxBitmap* alpha;  // null: no fourth channel
  bool bilevel;
  int compression;
  uint8_t* row;  // room for one RGBA row
};

// The libpng part alone, so that nothing the jump back could clobber lives
// in its frame but the job it is given.
void EncodeLossless(const TLosslessJob& job, TPngOutput& output) {
  png_structp png = nullptr;
  png_infop info = nullptr;
  CreateEncoder(output, png, info);
  if (setjmp(png_jmpbuf(png)) != 0) {
    FailAfterJump(output, png, info);
  }
  const TPxBitmap& image = *job.image;
  png_set_write_fn(png, &output, WriteData, FlushData);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.Height()),
               job.bilevel ? 1 : 8,
               job.bilevel ? PNG_COLOR_TYPE_GRAY : job.alpha != nullptr ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, job.bilevel ? PNG_FILTER_NONE : PNG_FILTER_SUB);
  png_set_compression_level(png, std::clamp(job.compression, 0, 9));
  png_write_info(png, info);
  if (!job.bilevel) png_set_bgr(png);
  for (int y = 0; y < image.Height(); ++y) {
    if (job.alpha == nullptr) {
      png_write_row(png, const_cast<png_bytep>(image.Scanline(y)));
      continue;
    }
    const uint8_t* colour = image.Scanline(y);
    const uint8_t* a = job.alpha->Scanline(y);
    for (int x = 0; x < image.Width(); ++x) {
      uint8_t* out = job.row + 4 * static_cast<size_t>(x);
      out[0] = colour[3 * x];
      out[1] = colour[3 * x + 1];
      out[2] = colour[3 * x + 2];
      out[3] = a[x];
    }
    png_write_row(png, job.row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

}  // namespace

void WriteLosslessPng(const TPxBitmap& source, int compression, TAtomicFile& file) {
  // Bilevel stays 1-bit grey (PNG's 1 is white, as ours); everything else is
  // written as 8-bit RGB, with the alpha channel as a fourth channel.
  const bool bilevel = source.PixelFormat() == pxpf1Bit && !source.HasAlphaChannel();
  TPxBitmap copy;
  const TPxBitmap& image = bilevel ? source : As24Bit(source, copy);
  const TPxBitmap* alpha = bilevel ? nullptr : source.AlphaChannelOrNull();
  std::vector<uint8_t> row(alpha != nullptr ? static_cast<size_t>(image.Width()) * 4 : 0);
  TBufferedWriter writer(file);
  TPngOutput output{&writer, nullptr, {}};
  EncodeLossless(TLosslessJob{&image, alpha, bilevel, compression, row.data()}, output);
  writer.Flush();
}

}  // namespace quill::writers
