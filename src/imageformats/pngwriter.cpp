// The PNG writer, through libpng: RGB, 8 bits a channel, the record's row
// filter and compression level, pHYs and bKGD chunks, no text.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "imageformats/encoding.h"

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

void Error(png_structp png, png_const_charp message) {
  auto* output = static_cast<TPngOutput*>(png_get_error_ptr(png));
  if (output->message.empty()) output->message = message;
  png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

// libpng's encoder and its info structure, reporting to `output`.
void CreateEncoder(TPngOutput& output, png_structp& png, png_infop& info) {
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, Error, Warning);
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
