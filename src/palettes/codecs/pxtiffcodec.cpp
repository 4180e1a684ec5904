/*
 * Reads one page of a TIFF file into a bitmap through libtiff. The library reads the stream
 * through the callbacks below, and its error messages are counted rather than shown. ReadTiff
 * opens the stream read-only, picks the page by ImageIndex and checks its size. It then has the
 * library's RGBA interface decode blocks of rows, which are copied into a 1-bit or 24-bit bitmap
 * with a separate alpha channel. The colour profile and then the stored orientation are applied to
 * the finished bitmap.
 */
#include "palettes/codecs/pxtiffcodec.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "common/numbers.h"
#include "palettes/codecs/pxiccprofile.h"
#include "palettes/codecs/pxorientation.h"

namespace quill {

namespace {

// The count returned is what the stream delivered, so a file cut short shows to the library as a
// short read.
tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(static_cast<TPxReadStream*>(handle)->Read(data, static_cast<size_t>(size)));
}
// The file is opened read-only (mode "r"), so no write is ever asked for.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* stream = static_cast<TPxReadStream*>(handle);
  int64_t target = static_cast<int64_t>(offset);
  // SEEK_SET takes the offset as it is; the other two add the current position or the stream size.
  if (whence == SEEK_CUR) target += stream->Position();
  if (whence == SEEK_END) target += stream->Size();
  // Seeking past the end is allowed by the library's contract; reads there
  // simply come back empty.
  if (target < 0) return static_cast<toff_t>(-1);
  stream->Seek(target);
  return static_cast<toff_t>(target);
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(static_cast<TPxReadStream*>(handle)->Size()); }
// Mode "m" keeps the library from mapping the file, and these two report that no mapping exists.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Counts the library's error messages for one open. ReadTiff resets it before decoding and fails
// the page once it rises.
struct ErrorCount {
  int errors = 0;
};
// Returning 1 marks the message as handled, so the library's global handler does not print it.
int OnError(TIFF*, void* user, const char*, const char*, va_list) {
  ++static_cast<ErrorCount*>(user)->errors;
  return 1;
}
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Converts a resolution tag to dots per inch: 118.11 pixels per centimetre becomes 299.99, rounded
// to 300. A missing tag (0), NaN, anything below 2 or anything above a million gives 300.
int32_t Resolution(float value, uint16_t unit) {
  long double dpi = value;
  if (unit == RESUNIT_CENTIMETER) dpi *= 2.54L;
  if (!(dpi >= 2) || dpi > 1e6L) return 300;
  return static_cast<int32_t>(Round(dpi));
}

}  // namespace

bool ReadTiff(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  ErrorCount errors;
  // Declared before the handle, the options are freed only after TIFFClose has run.
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, nullptr);
  // No single buffer of the library may outgrow a whole image of the
  // largest accepted size at 8 bytes per pixel.
  const uint64_t cap = std::min<uint64_t>(MaxImagePixels() * 8 + (1 << 20), uint64_t{1} << 40);
  // With the default limit of 400,000,000 pixels the cap is 3,200,000,000 bytes plus 1 MiB. The
  // 2^40 ceiling binds only for limits above about 137 billion pixels.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(cap));
  stream.Seek(0);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("stream", "rm", &stream, ReadProc, WriteProc, SeekProc,
                                                          CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
  if (!tif) return false;
  // The page count is reported before the index is checked, so even a refused index tells the
  // caller how many pages there are.
  const int pages = TIFFNumberOfDirectories(tif.get());
  params.ImageCount = pages;
  if (params.ImageIndex < 0 || params.ImageIndex >= pages) return false;
  if (!TIFFSetDirectory(tif.get(), static_cast<tdir_t>(params.ImageIndex))) return false;

  uint32_t width = 0, height = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
  if (!AcceptImageSize(width, height)) return false;
  // Photometric is read without a library default, so a page without that tag keeps MINISWHITE
  // here.
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  float resX = 0, resY = 0;
  TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &resX);
  TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &resY);
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  params.DpiX = Resolution(resX, unit);
  params.DpiY = Resolution(resY, unit);
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  // Only the first extra sample is looked at, and it counts as alpha whether it is associated or
  // unassociated.
  const bool hasAlpha = extraCount > 0 && extraTypes &&
                        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
  const bool bilevel = bits == 1 && samples == 1 &&
                       (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);

  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif.get(), message)) return false;
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif.get(), 1, message)) return false;
  // Declared after the handle, this ends the RGBA image on every return, before TIFFClose runs.
  struct ImageEnd {
    TIFFRGBAImage* image;
    ~ImageEnd() { TIFFRGBAImageEnd(image); }
  } end{&image};
  // The rows come as stored; the orientation is applied afterwards, as one
  // exact rearrangement (the library's own handling only mirrors).
  const int orientation = image.orientation >= 1 && image.orientation <= 8 ? image.orientation : 1;
  image.req_orientation = image.orientation;
  uint32_t profileSize = 0;
  const uint8_t* profile = nullptr;
  std::span<const uint8_t> icc;
  if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
    icc = {profile, profileSize};
  const bool rgbData = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ||
                       photometric == PHOTOMETRIC_PALETTE;

  // Bilevel pages become a 1-bit bitmap and get no alpha channel, even when an extra sample is
  // present.
  if (!AllocateImage(bitmap, width, height, bilevel ? pxpf1Bit : pxpf24RGB)) return false;
  TPxBitmap* alpha = hasAlpha && !bilevel ? &bitmap.AlphaChannel() : nullptr;
  // Complaints about other pages (a cut file's missing last directory) do not
  // concern this one: only errors while decoding it count.
  errors.errors = 0;
  // The library's RGBA interface fills a block of rows at a time.
  const uint32_t block = std::max<uint32_t>(1, std::min<uint32_t>(height, (1u << 22) / std::max<uint32_t>(width, 1)));
  std::vector<uint32_t> raster(static_cast<size_t>(width) * block);
  for (uint32_t top = 0; top < height; top += block) {
    const uint32_t rows = std::min(block, height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    // row_offset makes each call start at row top. An error reported while decoding a block fails
    // the page even when the call itself returned success.
    if (!TIFFRGBAImageGet(&image, raster.data(), width, rows) || errors.errors > 0) return false;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t* src = raster.data() + static_cast<size_t>(r) * width;
      const int y = static_cast<int>(top + r);
      uint8_t* row = bitmap.Scanline(y);
      if (bilevel) {
        // The pixel is white when its red value is 128 or more.
        for (uint32_t x = 0; x < width; ++x) PutBit(row, static_cast<int>(x), TIFFGetR(src[x]) >= 128);
        continue;
      }
      uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t red = TIFFGetR(src[x]), green = TIFFGetG(src[x]), blue = TIFFGetB(src[x]);
        if (a) {
          // The interface hands out premultiplied colour.
          const uint32_t alphaValue = TIFFGetA(src[x]);
          a[x] = static_cast<uint8_t>(alphaValue);
          if (alphaValue > 0 && alphaValue < 255) {
            // Undoes the premultiplication: alpha 128 with stored red 64 gives 64·255/128 = 127.
            // The clamp holds colour stored brighter than its alpha at 255.
            red = std::min<uint32_t>(255, red * 255 / alphaValue);
            green = std::min<uint32_t>(255, green * 255 / alphaValue);
            blue = std::min<uint32_t>(255, blue * 255 / alphaValue);
          }
        }
        PutRGB(row, static_cast<int>(x), static_cast<uint8_t>(red), static_cast<uint8_t>(green),
               static_cast<uint8_t>(blue));
      }
    }
  }
  SettleAlpha(bitmap);
  // Only pictures stored as RGB are converted: the library has already
  // turned other kinds (CMYK, Lab) into RGB its own way.
  if (rgbData && !bilevel) ConvertProfileToSrgb(icc, bitmap);
  ApplyOrientation(orientation, bitmap, params);
  return true;
}

}  // namespace quill
