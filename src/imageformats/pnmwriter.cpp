// The portable any-map writers: binary PPM (colour), PGM (grey) and PBM
// (bilevel), each with a maximum value of 255 where one is written.
#include <string>

#include "imageformats/encoding.h"

namespace quill::writers {

namespace {

// The header is the magic, a newline, the width and height separated by a space, a newline, then
// "255\n" only when withMaximum is set. For example, a 3 by 2 PPM gets "P6\n3 2\n255\n", and the
// sample bytes follow with no further separator.
void PutHeader(TBufferedWriter& out, const char* magic, const TPxBitmap& page, bool withMaximum) {
  std::string header = std::string(magic) + "\n" + std::to_string(page.Width()) + " " + std::to_string(page.Height()) + "\n";
  if (withMaximum) header += "255\n";
  out.Put(header.data(), header.size());
}

}  // namespace

void WritePpm(const TPxBitmap& source, const TIOParamsVals&, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  TBufferedWriter out(file);
  PutHeader(out, "P6", page, true);
  // The row holds exactly width times 3 bytes. Only image bytes are written, never any scanline
  // padding.
  std::vector<uint8_t> row(static_cast<size_t>(page.Width()) * 3);
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* bgr = page.Scanline(y);
    // Scanlines store each pixel as blue, green, red. Swapping the first and third byte of every
    // triple gives PPM's red, green, blue order.
    for (size_t x = 0; x < row.size(); x += 3) {
      row[x] = bgr[x + 2];
      row[x + 1] = bgr[x + 1];
      row[x + 2] = bgr[x];
    }
    out.Put(row.data(), row.size());
  }
  out.Flush();
}

void WritePgm(const TPxBitmap& source, const TIOParamsVals&, TAtomicFile& file) {
  TPxBitmap grey;
  // The conversion works on a copy, so the caller's page is not changed. After ConvertTo each grey
  // pixel is one byte, which is why a row writes exactly Width bytes.
  grey.Assign(source);
  grey.ConvertTo(pxpf8Grey);
  TBufferedWriter out(file);
  PutHeader(out, "P5", grey, true);
  for (int y = 0; y < grey.Height(); ++y) out.Put(grey.Scanline(y), static_cast<size_t>(grey.Width()));
  out.Flush();
}

void WritePbm(const TPxBitmap& source, const TIOParamsVals&, TAtomicFile& file) {
  TPxBitmap bilevel;
  bilevel.Assign(source);
  bilevel.ConvertTo(pxpf1Bit);
  TBufferedWriter out(file);
  PutHeader(out, "P4", bilevel, false);
  // Our bilevel bit 1 is white; in PBM 1 is black. Bits past the width are 0.
  const size_t rowBytes = static_cast<size_t>(bilevel.Width() + 7) / 8;
  // For width 10: rowBytes is 2, spare is 6, and lastMask is 0xFF<<6 cut to 8 bits, which is 0xC0.
  // That keeps the two pixel bits of the last byte. When the width is a multiple of 8, spare is 0
  // and the mask is 0xFF.
  const int spare = static_cast<int>(rowBytes * 8) - bilevel.Width();
  const auto lastMask = static_cast<uint8_t>(0xFF << spare);
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < bilevel.Height(); ++y) {
    const uint8_t* bits = bilevel.Scanline(y);
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~bits[i]);
    // Inverting would also flip the padding bits; the mask clears them after the inversion.
    row[rowBytes - 1] &= lastMask;
    out.Put(row.data(), rowBytes);
  }
  out.Flush();
}

}  // namespace quill::writers
