// The PNG writer, through libpng: RGB, 8 bits a channel, the record's row
// filter and compression level, pHYs and bKGD chunks, no text.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <string>

#include "common/numbers.h"
#include "output/writers/writers.h"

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
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, Error, Warning);
  if (png == nullptr) throw ECodecError("Out of memory for the PNG encoder");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw ECodecError("Out of memory for the PNG encoder");
  }
  // Nothing with a destructor is created between the setjmp and the last
  // libpng call, so the jump back skips no clean-up.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    if (output.fileError) std::rethrow_exception(output.fileError);
    throw ECodecError(output.message.empty() ? "The PNG encoder failed" : output.message);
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

}  // namespace quill::writers
