// The TIFF writer: one little-endian RGB image through libtiff, writing into
// the file through client procedures so that errors stay ours.
#include <sys/types.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>

#include "imageformats/encoding.h"

namespace quill::writers {

namespace {

// The file as libtiff sees it: a position, an end, and the first error.
struct TTiffClient {
  // The file this client writes through; the caller owns it, so closing the TIFF leaves it open.
  TAtomicFile* file;
  // Where the next read or write goes, moved only by the client procedures below.
  uint64_t position = 0;
  // One past the highest byte written so far; it answers SEEK_END and the size query. Writing 8
  // bytes at 0, seeking to 4 and writing 2 leaves position 6 and end 8.
  uint64_t end = 0;
  // The first exception thrown by the file. It outranks any libtiff message, which only follows
  // from it.
  std::exception_ptr fileError;
  std::string message;
};

TTiffClient& ClientOf(thandle_t handle) { return *static_cast<TTiffClient*>(handle); }

// Reads through the descriptor at the client's position without moving the descriptor's own
// offset, and advances only by the bytes actually read.
tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t count) {
  TTiffClient& client = ClientOf(handle);
  const ssize_t read = ::pread(client.file->Descriptor(), data, static_cast<size_t>(count), static_cast<off_t>(client.position));
  if (read > 0) client.position += static_cast<uint64_t>(read);
  return read;
}

tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t count) {
  TTiffClient& client = ClientOf(handle);
  // Once a write has failed, every later write fails at once, so the first exception stays the one
  // reported.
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
    // SEEK_END counts from the highest byte written, not from the file's size on disk.
    case SEEK_END: client.position = client.end + offset; break;
    default: return static_cast<toff_t>(-1);
  }
  return client.position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return ClientOf(handle).end; }
// Reporting no mapping makes libtiff fall back to ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps only the first message, cut to 511 characters. Returning 1 keeps libtiff's global handler
// from also printing it.
int ErrorHandler(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto& client = *static_cast<TTiffClient*>(user);
  if (client.message.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    client.message = text;
  }
  return 1;
}

// Warnings are dropped.
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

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
  // Width 1000 gives 3000-byte rows and 65536 / 3000 = 21 rows; with JPEG that becomes 32. A
  // height of 10 clamps to 10, then JPEG makes 16. The max with 1 keeps a zero width from dividing
  // by zero.
  size_t rows = std::clamp<size_t>(65536 / std::max<size_t>(rowBytes, 1), 1, height);
  if (compression == COMPRESSION_JPEG) rows = (rows + 15) / 16 * 16;
  return static_cast<uint32_t>(rows);
}

class TTiffHandle {
 public:
  explicit TTiffHandle(TTiffClient& client) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, &client);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, &client);
    // "l": little-endian ("II") whatever the machine.
    tiff_ = TIFFClientOpenExt(client.file->Target().c_str(), "wl", &client, ReadProc, WriteProc, SeekProc, CloseProc,
                              SizeProc, MapProc, UnmapProc, options);
    // libtiff keeps what it needs from the options, so they are freed at once, whether or not the
    // open worked.
    TIFFOpenOptionsFree(options);
  }
  ~TTiffHandle() {
    // Frees a handle that was never closed without flushing. After Close the pointer is null, so
    // nothing is freed twice.
    if (tiff_ != nullptr) TIFFCleanup(tiff_);
  }
  TTiffHandle(const TTiffHandle&) = delete;
  TTiffHandle& operator=(const TTiffHandle&) = delete;
  TIFF* Get() const { return tiff_; }
  // Writes the directory and frees the handle; false on failure.
  bool Close() {
    const bool flushed = TIFFFlush(tiff_) == 1;
    // TIFFClose also calls CloseProc, which leaves the file alone.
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
  // Position and end start at 0, so the image is written from the file's first byte.
  TTiffClient client{&file, 0, 0, nullptr, {}};
  auto fail = [&client]() {
    // A file exception is rethrown as it was, ahead of the libtiff message. With neither, a
    // general codec error is thrown.
    if (client.fileError) std::rethrow_exception(client.fileError);
    throw ECodecError(client.message.empty() ? "The TIFF library failed" : client.message);
  };
  TTiffHandle tiff(client);
  if (tiff.Get() == nullptr) fail();
  TIFF* t = tiff.Get();
  const uint32_t width = static_cast<uint32_t>(page.Width());
  const uint32_t height = static_cast<uint32_t>(page.Height());
  // Three bytes per pixel, since the page is always written as 8-bit RGB.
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
  // The quality tag belongs to the JPEG codec, so it is set only after the compression has been
  // chosen.
  if (ok && compression == COMPRESSION_JPEG) ok = TIFFSetField(t, TIFFTAG_JPEGQUALITY, std::clamp(params.JpegQuality, 1, 100));
  if (ok && !params.TiffImageDescription.empty())
    ok = TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, params.TiffImageDescription.c_str());
  if (!ok) fail();

  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* bgr = page.Scanline(static_cast<int>(y));
    // The bitmap's rows hold blue, green, red; each pixel is swapped into TIFF's red, green, blue
    // order.
    for (size_t x = 0; x < rowBytes; x += 3) {
      row[x] = bgr[x + 2];
      row[x + 1] = bgr[x + 1];
      row[x + 2] = bgr[x];
    }
    // Rows go in top-to-bottom order, the order that compressed strips need.
    if (TIFFWriteScanline(t, row.data(), y, 0) != 1) fail();
  }
  if (!tiff.Close()) fail();
  // A write error that libtiff did not pass on still fails the call.
  if (client.fileError) std::rethrow_exception(client.fileError);
}

}  // namespace quill::writers
