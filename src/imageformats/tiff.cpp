#include "imageformats/tiff.h"

#include <tiffio.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "imageformats/encoding.h"
#include "imageformats/iccprofile.h"
#include "imageformats/orientation.h"

namespace quill {

namespace {

// ---- libtiff's error handling, shared by the decoder and the encoder ------

// What libtiff reported: how many errors, and the first one's reason.
// Warnings are not shown.
struct TTiffErrors {
  int count = 0;
  std::string first;
};

int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto& errors = *static_cast<TTiffErrors*>(user);
  if (errors.first.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    errors.first = text;
  }
  ++errors.count;
  return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
using TTiffOptions = std::unique_ptr<TIFFOpenOptions, OptionsFree>;

// Options for opening a file that report the library's errors into
// `errors`.
TTiffOptions ReportingOptions(TTiffErrors& errors) {
  TTiffOptions options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, nullptr);
  return options;
}

// ---- Reading --------------------------------------------------------------

tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(static_cast<TPxReadStream*>(handle)->Read(data, static_cast<size_t>(size)));
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* stream = static_cast<TPxReadStream*>(handle);
  int64_t target = static_cast<int64_t>(offset);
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
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

int32_t Resolution(float value, uint16_t unit) {
  long double dpi = value;
  if (unit == RESUNIT_CENTIMETER) dpi *= 2.54L;
  if (!(dpi >= 2) || dpi > 1e6L) return 300;
  return static_cast<int32_t>(Round(dpi));
}

// The most bytes one stored byte can decode to under a compression, as far
// as a bound is worth having; 0 for none (fax codings give a white page of
// any size from a few bytes, and its bitmap takes one bit a pixel; old-style
// JPEG pages often count their stored bytes wrongly).
uint64_t MostExpansion(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;  // 2 bytes give a run of 128
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return 1032;  // 2 bits give a match of 258
    case COMPRESSION_LZW:  // 12 bits give at most a string of 4096
    case COMPRESSION_JPEG: return 4096;
    default: return 0;
  }
}

// Whether the page's stored data could hold its pixels: every strip or tile
// inside the file, and all of them together decoding, at the most their
// compression gives, to at least the page's bytes. A header that claims a
// huge picture over a few stored bytes is refused before any memory is
// taken for the picture (the library would first take and clear a buffer
// for a whole strip).
bool PlausibleData(TIFF* tif) {
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t* offsets = nullptr;
  uint64_t* sizes = nullptr;
  if (count == 0 || !TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
      !TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes) || !offsets || !sizes)
    return false;
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  long double stored = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (offsets[i] > fileSize || sizes[i] > fileSize - offsets[i]) return false;
    stored += sizes[i];
  }
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const uint64_t expansion = MostExpansion(compression);
  if (expansion == 0) return true;
  uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  const long double decoded =
      tiled ? static_cast<long double>(TIFFTileSize64(tif)) * count
            : static_cast<long double>(TIFFVStripSize64(tif, height)) * (planar == PLANARCONFIG_SEPARATE ? samples : 1);
  return stored * expansion >= decoded;
}

// A 16-bit sample scaled to 8 bits.
uint8_t To8Bits(uint16_t value) { return static_cast<uint8_t>((value + 128u) / 257u); }

// CMYK of 16 bits a sample, which the library's RGBA interface refuses: each
// sample is scaled to 8 bits and converted as that interface converts 8-bit
// CMYK (0 = no ink; red = (255 - K) × (255 - C) / 255, likewise green from M
// and blue from Y). Strips only, with the samples side by side or in planes;
// the rows come as stored.
bool ReadCmyk16(TIFF* tif, uint32_t width, uint32_t height, uint16_t samples, TPxBitmap& bitmap,
                const TTiffErrors& errors) {
  if (TIFFIsTiled(tif)) return false;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const bool planes = planar == PLANARCONFIG_SEPARATE;
  const size_t perRow = planes ? width : static_cast<size_t>(width) * samples;
  if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) < perRow * sizeof(uint16_t)) return false;
  std::vector<uint16_t> line(static_cast<size_t>(TIFFScanlineSize64(tif) + 1) / 2);
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  const auto readRow = [&](uint32_t y, uint16_t sample) {
    return TIFFReadScanline(tif, line.data(), y, sample) == 1 && errors.count == 0;
  };
  if (!planes) {
    for (uint32_t y = 0; y < height; ++y) {
      if (!readRow(y, 0)) return false;
      uint8_t* row = bitmap.Scanline(static_cast<int>(y));
      for (uint32_t x = 0; x < width; ++x) {
        const uint16_t* p = line.data() + static_cast<size_t>(x) * samples;
        const unsigned k = 255u - To8Bits(p[3]);
        PutRGB(row, static_cast<int>(x), static_cast<uint8_t>(k * (255u - To8Bits(p[0])) / 255u),
               static_cast<uint8_t>(k * (255u - To8Bits(p[1])) / 255u),
               static_cast<uint8_t>(k * (255u - To8Bits(p[2])) / 255u));
      }
    }
    return true;
  }
  // Plane by plane, in the bitmap itself: C, M and Y leave 255 - ink in
  // red, green and blue, then K scales all three.
  static constexpr int kChannelOfPlane[3] = {2, 1, 0};
  for (uint16_t plane = 0; plane < 4; ++plane) {
    for (uint32_t y = 0; y < height; ++y) {
      if (!readRow(y, plane)) return false;
      uint8_t* row = bitmap.Scanline(static_cast<int>(y));
      for (uint32_t x = 0; x < width; ++x) {
        const unsigned ink = To8Bits(line[x]);
        if (plane < 3) {
          row[3 * x + kChannelOfPlane[plane]] = static_cast<uint8_t>(255u - ink);
        } else {
          for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>((255u - ink) * row[3 * x + c] / 255u);
        }
      }
    }
  }
  return true;
}

// A TIFF file opened by the library over a stream, counting the errors the
// library reports.
class TTiffFile {
 public:
  bool Open(TPxReadStream& stream) {
    options_ = ReportingOptions(errors_);
    // No single buffer of the library may outgrow a whole image of the
    // largest accepted size at 8 bytes per pixel.
    const uint64_t cap = std::min<uint64_t>(MaxImagePixels() * 8 + (1 << 20), uint64_t{1} << 40);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options_.get(), static_cast<tmsize_t>(cap));
    stream.Seek(0);
    tif_.reset(TIFFClientOpenExt("stream", "rm", &stream, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options_.get()));
    return tif_ != nullptr;
  }
  TIFF* Get() const { return tif_.get(); }
  TTiffErrors& Errors() { return errors_; }

 private:
  TTiffErrors errors_;
  TTiffOptions options_;
  std::unique_ptr<TIFF, TiffCloser> tif_;
};

// Decodes the page of the library's current directory.
bool ReadCurrentPage(TIFF* tif, TTiffErrors& errors, TPxBitmap& bitmap, TIOParamsVals& params);

// Every page of a TIFF file in order, each directory read after the one
// before it.
class TTiffPages final : public TPxFrameReader {
 public:
  bool Open(TPxReadStream& stream) {
    if (!file_.Open(stream)) return false;
    count_ = TIFFNumberOfDirectories(file_.Get());
    return count_ > 0;
  }
  int FrameCount() const override { return count_; }
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override {
    if (next_ >= count_ || (next_ > 0 && !TIFFReadDirectory(file_.Get()))) return false;
    params.ImageIndex = next_++;
    params.ImageCount = count_;
    return ReadCurrentPage(file_.Get(), file_.Errors(), bitmap, params);
  }

 private:
  TTiffFile file_;
  int count_ = 0;
  int next_ = 0;
};

bool ReadCurrentPage(TIFF* tif, TTiffErrors& errors, TPxBitmap& bitmap, TIOParamsVals& params) {
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (!AcceptImageSize(width, height)) return false;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  float resX = 0, resY = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resX);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resY);
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  params.DpiX = Resolution(resX, unit);
  params.DpiY = Resolution(resY, unit);
  const bool bilevel = bits == 1 && samples == 1 &&
                       (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);

  if (!PlausibleData(tif)) return false;
  // Complaints about other pages (a cut file's missing last directory) do not
  // concern this one: only errors while decoding it count.
  errors.count = 0;
  uint16_t inkSet = INKSET_CMYK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
  if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && bits == 16 && samples >= 4) {
    if (!ReadCmyk16(tif, width, height, samples, bitmap, errors)) return false;
    int orientation = ORIENTATION_TOPLEFT;
    uint16_t stored = ORIENTATION_TOPLEFT;
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &stored) && stored >= 1 && stored <= 8) orientation = stored;
    ApplyOrientation(orientation, bitmap, params);
    return true;
  }

  char message[1024] = {};
  if (!TIFFRGBAImageOK(tif, message)) return false;
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageBegin(&image, tif, 1, message)) return false;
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
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
    icc = {profile, profileSize};
  const bool rgbData = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ||
                       photometric == PHOTOMETRIC_PALETTE;

  // Alpha as the library takes it: an extra sample marked as alpha, and also
  // one left unspecified beside three or more colour samples.
  const bool hasAlpha = image.alpha == EXTRASAMPLE_ASSOCALPHA || image.alpha == EXTRASAMPLE_UNASSALPHA;

  if (!AllocateImage(bitmap, width, height, bilevel ? pxpf1Bit : pxpf24RGB)) return false;
  TPxBitmap* alpha = hasAlpha && !bilevel ? &bitmap.AlphaChannel() : nullptr;
  errors.count = 0;
  // The library's RGBA interface fills a block of rows at a time.
  const uint32_t block = std::max<uint32_t>(1, std::min<uint32_t>(height, (1u << 22) / std::max<uint32_t>(width, 1)));
  std::vector<uint32_t> raster(static_cast<size_t>(width) * block);
  for (uint32_t top = 0; top < height; top += block) {
    const uint32_t rows = std::min(block, height - top);
    image.row_offset = static_cast<int>(top);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster.data(), width, rows) || errors.count > 0) return false;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t* src = raster.data() + static_cast<size_t>(r) * width;
      const int y = static_cast<int>(top + r);
      uint8_t* row = bitmap.Scanline(y);
      if (bilevel) {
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

}  // namespace

bool ReadTiff(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  TTiffFile file;
  if (!file.Open(stream)) return false;
  const int pages = TIFFNumberOfDirectories(file.Get());
  params.ImageCount = pages;
  if (params.ImageIndex < 0 || params.ImageIndex >= pages) return false;
  if (!TIFFSetDirectory(file.Get(), static_cast<tdir_t>(params.ImageIndex))) return false;
  return ReadCurrentPage(file.Get(), file.Errors(), bitmap, params);
}

std::unique_ptr<TPxFrameReader> OpenTiffPages(TPxReadStream& stream) {
  auto pages = std::make_unique<TTiffPages>();
  if (!pages->Open(stream)) return nullptr;
  return pages;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The TIFF writer: one little-endian RGB image through libtiff, writing into
// the file through client procedures so that errors stay ours.

namespace quill::writers {

namespace {

// The file as libtiff sees it: a position, an end, the file's first error
// and the library's.
struct TTiffClient {
  TAtomicFile* file;
  uint64_t position = 0;
  uint64_t end = 0;
  std::exception_ptr fileError;
  TTiffErrors errors;
};

TTiffClient& ClientOf(thandle_t handle) { return *static_cast<TTiffClient*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t count) {
  TTiffClient& client = ClientOf(handle);
  const ssize_t read = ::pread(client.file->Descriptor(), data, static_cast<size_t>(count), static_cast<off_t>(client.position));
  if (read > 0) client.position += static_cast<uint64_t>(read);
  return read;
}

tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t count) {
  TTiffClient& client = ClientOf(handle);
  if (client.fileError) return -1;
  try {
    client.file->WriteAt(client.position, data, static_cast<size_t>(count));
  } catch (...) {
    client.fileError = std::current_exception();
    return -1;
  }
  client.position += static_cast<uint64_t>(count);
  client.end = std::max(client.end, client.position);
  return count;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  TTiffClient& client = ClientOf(handle);
  switch (whence) {
    case SEEK_SET: client.position = offset; break;
    case SEEK_CUR: client.position += offset; break;
    case SEEK_END: client.position = client.end + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return client.position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return ClientOf(handle).end; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The libtiff compression for the record's code. The fax codings take
// bilevel images only, so a colour page gets none of them.
uint16_t Compression(int32_t code) {
  switch (code) {
    case 5: return COMPRESSION_LZW;
    case 6:
    case 7: return COMPRESSION_JPEG;
    case 8: return COMPRESSION_PACKBITS;
    case 9: return COMPRESSION_ADOBE_DEFLATE;
    case 10: return COMPRESSION_DEFLATE;
    default: return COMPRESSION_NONE;
  }
}

// Strips of about 64 KiB: few enough to index cheaply, small enough for
// readers that load a strip at a time. JPEG strips hold whole 16-row blocks.
uint32_t RowsPerStrip(size_t rowBytes, uint32_t height, uint16_t compression) {
  size_t rows = std::clamp<size_t>(65536 / std::max<size_t>(rowBytes, 1), 1, height);
  if (compression == COMPRESSION_JPEG) rows = (rows + 15) / 16 * 16;
  return static_cast<uint32_t>(rows);
}

class TTiffHandle {
 public:
  explicit TTiffHandle(TTiffClient& client) {
    const TTiffOptions options = ReportingOptions(client.errors);
    // "l": little-endian ("II") whatever the machine.
    tiff_ = TIFFClientOpenExt(client.file->Target().c_str(), "wl", &client, ReadProc, WriteProc, SeekProc, CloseProc,
                              SizeProc, MapProc, UnmapProc, options.get());
  }
  ~TTiffHandle() {
    if (tiff_ != nullptr) TIFFCleanup(tiff_);
  }
  TTiffHandle(const TTiffHandle&) = delete;
  TTiffHandle& operator=(const TTiffHandle&) = delete;
  TIFF* Get() const { return tiff_; }
  // Writes the directory and frees the handle; false on failure.
  bool Close() {
    const bool flushed = TIFFFlush(tiff_) == 1;
    TIFFClose(tiff_);
    tiff_ = nullptr;
    return flushed;
  }

 private:
  TIFF* tiff_ = nullptr;
};

}  // namespace

void WriteTiff(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  TTiffClient client{&file, 0, 0, nullptr, {}};
  auto fail = [&client]() {
    if (client.fileError) std::rethrow_exception(client.fileError);
    throw ECodecError(client.errors.first.empty() ? "The TIFF library failed" : client.errors.first);
  };
  TTiffHandle tiff(client);
  if (tiff.Get() == nullptr) fail();
  TIFF* t = tiff.Get();
  const uint32_t width = static_cast<uint32_t>(page.Width());
  const uint32_t height = static_cast<uint32_t>(page.Height());
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  const uint16_t compression = Compression(params.TiffCompression);
  bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(t, TIFFTAG_IMAGELENGTH, height) &&
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) &&
            TIFFSetField(t, TIFFTAG_COMPRESSION, compression) &&
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(std::max(params.DpiX, 0))) &&
            TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(std::max(params.DpiY, 0))) &&
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, RowsPerStrip(rowBytes, height, compression));
  if (ok && compression == COMPRESSION_JPEG) ok = TIFFSetField(t, TIFFTAG_JPEGQUALITY, std::clamp(params.JpegQuality, 1, 100));
  if (ok && !params.TiffImageDescription.empty())
    ok = TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, params.TiffImageDescription.c_str());
  if (!ok) fail();

  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* bgr = page.Scanline(static_cast<int>(y));
    for (size_t x = 0; x < rowBytes; x += 3) {
      row[x] = bgr[x + 2];
      row[x + 1] = bgr[x + 1];
      row[x + 2] = bgr[x];
    }
    if (TIFFWriteScanline(t, row.data(), y, 0) != 1) fail();
  }
  if (!tiff.Close()) fail();
  if (client.fileError) std::rethrow_exception(client.fileError);
}

}  // namespace quill::writers
