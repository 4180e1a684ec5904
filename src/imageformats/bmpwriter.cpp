// The BMP writer: a Windows 40-byte header (or an OS/2 one when the record
// asks), bottom-up 24-bit rows padded to four bytes, and the size fields
// filled in by seeking back once the pixels are written.
#include <algorithm>
#include <array>
#include <cstring>

#include "common/numbers.h"
#include "imageformats/encoding.h"

namespace quill::writers {

namespace {

// Pixels per metre for a resolution in pixels per inch.
uint32_t PixelsPerMetre(int32_t dpi) {
  if (dpi <= 0) return 0;
  return static_cast<uint32_t>(Round(static_cast<double>(dpi) / 2.54 * 100));
}

}  // namespace

void WriteBmp(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  const int width = page.Width();
  const int height = page.Height();
  const size_t rowBytes = RowStride(width, 24);
  const uint64_t pixelBytes = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height);
  // 0 and 1 Windows 40 bytes; 2 OS/2 12 bytes; 3 OS/2 64 bytes (the Windows
  // fields, then 24 bytes of OS/2 fields left at their defaults).
  const bool core = params.BmpVersion == 2;
  const uint32_t infoSize = core ? 12 : params.BmpVersion == 3 ? 64 : 40;
  if (core ? (width > 65535 || height > 65535) : (width > INT32_MAX || pixelBytes + 14 + infoSize > UINT32_MAX))
    throw ECodecError("The page is too large for BMP");

  std::array<uint8_t, 14 + 64> header{};
  header[0] = 'B';
  header[1] = 'M';
  // The file size (2) and image size (34) are filled in at the end.
  PutLE32(&header[10], 14 + infoSize);  // offset of the pixels
  uint8_t* info = &header[14];
  PutLE32(info, infoSize);
  if (core) {
    PutLE16(info + 4, static_cast<uint32_t>(width));
    PutLE16(info + 6, static_cast<uint32_t>(height));
    PutLE16(info + 8, 1);    // planes
    PutLE16(info + 10, 24);  // bits per pixel
  } else {
    PutLE32(info + 4, static_cast<uint32_t>(width));
    PutLE32(info + 8, static_cast<uint32_t>(height));  // positive: bottom-up
    PutLE16(info + 12, 1);
    PutLE16(info + 14, 24);
    PutLE32(info + 16, 0);  // no compression: run-length coding takes palette images only
    PutLE32(info + 24, PixelsPerMetre(params.DpiX));
    PutLE32(info + 28, PixelsPerMetre(params.DpiY));
    PutLE32(info + 32, 0);        // colours used
    PutLE32(info + 36, 1u << 24);  // important colours: 1 shifted left by the bit depth
  }
  TBufferedWriter out(file);
  out.Put(header.data(), 14 + infoSize);
  std::vector<uint8_t> row(rowBytes, 0);
  const size_t used = static_cast<size_t>(width) * 3;
  for (int y = height - 1; y >= 0; --y) {
    std::memcpy(row.data(), page.Scanline(y), used);  // the padding stays 0
    out.Put(row.data(), rowBytes);
  }
  out.Flush();

  std::array<uint8_t, 4> field{};
  PutLE32(field.data(), static_cast<uint32_t>(file.Size()));
  file.WriteAt(2, field.data(), 4);
  if (!core) {
    PutLE32(field.data(), static_cast<uint32_t>(pixelBytes));
    file.WriteAt(14 + 20, field.data(), 4);
  }
}

}  // namespace quill::writers
