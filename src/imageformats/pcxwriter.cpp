// The PCX writer: a 128-byte header, then each row as three planes (red,
// green, blue), run-length coded.
#include <algorithm>
#include <array>

#include "imageformats/encoding.h"

namespace quill::writers {

namespace {

constexpr int kMaxSide = 65536;  // the 16-bit window fields hold side - 1

// Codes one plane line: a run of 2 to 63 equal bytes, or any byte with its
// two top bits set, becomes a count byte 0xC0 | n and the value; any other
// byte stands for itself. Runs never cross the line's end.
void PutRunLengthLine(TBufferedWriter& out, const uint8_t* line, size_t count) {
  for (size_t x = 0; x < count;) {
    const uint8_t value = line[x];
    size_t run = 1;
    while (x + run < count && run < 63 && line[x + run] == value) ++run;
    if (run > 1 || value >= 0xC0) out.PutByte(static_cast<uint8_t>(0xC0 | run));
    out.PutByte(value);
    x += run;
  }
}

}  // namespace

void WritePcx(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  if (page.Width() > kMaxSide || page.Height() > kMaxSide)
    throw ECodecError("The page is too large for PCX (65536 pixels a side at most)");
  const int width = page.Width();
  // Plane lines hold an even number of bytes; the spare one is 0.
  const size_t bytesPerLine = static_cast<size_t>((width + 1) & ~1);

  std::array<uint8_t, 128> header{};
  header[0] = 10;  // manufacturer
  header[1] = static_cast<uint8_t>(std::clamp(params.PcxVersion, 0, 5));
  header[2] = params.PcxCompression ? 1 : 0;
  header[3] = 8;  // bits per pixel and plane
  PutLE16(&header[8], static_cast<uint32_t>(width - 1));
  PutLE16(&header[10], static_cast<uint32_t>(page.Height() - 1));
  PutLE16(&header[12], static_cast<uint32_t>(std::clamp(params.DpiX, 0, 65535)));
  PutLE16(&header[14], static_cast<uint32_t>(std::clamp(params.DpiY, 0, 65535)));
  header[65] = 3;  // colour planes
  PutLE16(&header[66], static_cast<uint32_t>(bytesPerLine));
  PutLE16(&header[68], 1);  // palette information: colour

  TBufferedWriter out(file);
  out.Put(header.data(), header.size());
  std::array<std::vector<uint8_t>, 3> planes;
  for (auto& plane : planes) plane.assign(bytesPerLine, 0);
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* bgr = page.Scanline(y);
    for (int x = 0; x < width; ++x, bgr += 3) {
      planes[0][static_cast<size_t>(x)] = bgr[2];
      planes[1][static_cast<size_t>(x)] = bgr[1];
      planes[2][static_cast<size_t>(x)] = bgr[0];
    }
    for (const auto& plane : planes) {
      if (params.PcxCompression)
        PutRunLengthLine(out, plane.data(), bytesPerLine);
      else
        out.Put(plane.data(), bytesPerLine);
    }
  }
  out.Flush();
}

}  // namespace quill::writers
