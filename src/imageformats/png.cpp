#include "imageformats/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "imageformats/iccprofile.h"

namespace quill {

namespace {

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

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
