// The Targa writer: an uncompressed 24-bit true-colour image stored top row
// first, with the version 2 footer.
#include <array>
#include <cstring>

#include "imageformats/encoding.h"

namespace quill::writers {

void WriteTarga(const TPxBitmap& source, const TIOParamsVals&, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  if (page.Width() > 65535 || page.Height() > 65535)
    throw ECodecError("The page is too large for Targa (65535 pixels a side at most)");
  std::array<uint8_t, 18> header{};
  header[2] = 2;  // uncompressed true colour
  PutLE16(&header[12], static_cast<uint32_t>(page.Width()));
  PutLE16(&header[14], static_cast<uint32_t>(page.Height()));
  header[16] = 24;    // bits per pixel
  header[17] = 0x20;  // rows stored top first, no alpha bits
  TBufferedWriter out(file);
  out.Put(header.data(), header.size());
  // Targa stores blue, green, red, as the page does.
  const size_t rowBytes = static_cast<size_t>(page.Width()) * 3;
  for (int y = 0; y < page.Height(); ++y) out.Put(page.Scanline(y), rowBytes);
  // No extension or developer area (both offsets 0), then the signature.
  static constexpr char kFooter[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  out.Put(kFooter, sizeof kFooter);  // the signature ends with its NUL
  out.Flush();
}

}  // namespace quill::writers
