#include "imageformats/targa.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imageformats/encoding.h"

namespace quill {

namespace {

// A 15- or 16-bit pixel: five bits each of blue, green and red.
TRGB From555(uint16_t p) {
  auto scale = [](int v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); };
  return TRGB{scale(p & 31), scale((p >> 5) & 31), scale((p >> 10) & 31)};
}

}  // namespace

bool ReadTarga(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  uint8_t h[18];
  if (stream.ReadAt(0, h, 18) != 18) return false;
  const int idLength = h[0], mapType = h[1], type = h[2];
  const int mapFirst = Le16(h + 3), mapLength = Le16(h + 5), mapBits = h[7];
  const int width = Le16(h + 12), height = Le16(h + 14), depth = h[16], descriptor = h[17];
  const bool rle = type >= 9;
  const int base = rle ? type - 8 : type;
  if (base < 1 || base > 3 || mapType > 1 || !AcceptImageSize(width, height)) return false;
  if (base == 1 && (depth != 8 || mapType != 1)) return false;
  if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (base == 3 && depth != 8 && depth != 16) return false;

  int64_t position = 18 + idLength;
  TRGB palette[256] = {};
  if (mapType == 1) {
    const int entryBytes = (mapBits + 7) / 8;
    if (entryBytes < 2 || entryBytes > 4) return false;
    std::vector<uint8_t> map(static_cast<size_t>(mapLength) * entryBytes);
    if (stream.ReadAt(position, map.data(), map.size()) != map.size()) return false;
    position += static_cast<int64_t>(map.size());
    for (int k = 0; k < mapLength; ++k) {
      const int index = mapFirst + k;
      if (index > 255) break;
      const uint8_t* p = map.data() + k * entryBytes;
      palette[index] = entryBytes == 2 ? From555(Le16(p)) : TRGB{p[0], p[1], p[2]};
    }
  }

  const int bytes = (depth + 7) / 8;
  // The descriptor's low four bits count the alpha bits of a pixel: the
  // fourth byte of a 32-bit colour pixel, the second of a 16-bit grey one.
  const bool greyAlpha = base == 3 && depth == 16;
  const bool alpha = (depth == 32 || greyAlpha) && (descriptor & 15) == 8;
  const int alphaByte = greyAlpha ? 1 : 3;
  params.ImageCount = 1;
  params.Width = width;
  params.Height = height;
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  TPxBitmap* alphaChannel = alpha ? &bitmap.AlphaChannel() : nullptr;

  std::vector<uint8_t> buffer(64 * 1024);
  size_t have = 0, at = 0;
  auto next = [&](uint8_t* out, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      if (at == have) {
        have = stream.ReadAt(position, buffer.data(), buffer.size());
        if (have == 0) return false;
        position += static_cast<int64_t>(have);
        at = 0;
      }
      out[k] = buffer[at++];
    }
    return true;
  };

  const bool rightToLeft = descriptor & 0x10, topDown = descriptor & 0x20;
  int runLeft = 0;
  bool runRepeats = false;
  uint8_t pixel[4] = {};
  for (int i = 0; i < height; ++i) {
    const int y = topDown ? i : height - 1 - i;
    uint8_t* row = bitmap.Scanline(y);
    uint8_t* a = alphaChannel ? alphaChannel->Scanline(y) : nullptr;
    for (int j = 0; j < width; ++j) {
      if (rle) {
        // Packets may run on from one row into the next.
        if (runLeft == 0) {
          uint8_t packet;
          if (!next(&packet, 1)) return false;
          runLeft = (packet & 0x7F) + 1;
          runRepeats = packet & 0x80;
          if (runRepeats && !next(pixel, static_cast<size_t>(bytes))) return false;
        }
        if (!runRepeats && !next(pixel, static_cast<size_t>(bytes))) return false;
        --runLeft;
      } else if (!next(pixel, static_cast<size_t>(bytes))) {
        return false;
      }
      const int x = rightToLeft ? width - 1 - j : j;
      TRGB c;
      if (base == 1)
        c = palette[pixel[0]];
      else if (base == 3)
        c = TRGB{pixel[0], pixel[0], pixel[0]};  // grey first, then any alpha
      else if (bytes == 2)
        c = From555(Le16(pixel));
      else
        c = TRGB{pixel[0], pixel[1], pixel[2]};
      std::memcpy(row + 3 * x, &c, 3);
      if (a) a[x] = pixel[alphaByte];
    }
  }
  SettleAlpha(bitmap);
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The Targa writer: an uncompressed 24-bit true-colour image stored top row
// first, with the version 2 footer.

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
