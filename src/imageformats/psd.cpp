/*
 * Decodes the merged image of a PSD stream. It checks the header, reads the palette for mode 2,
 * and skips the two length-prefixed sections that follow. It then reads the image data, stored
 * channel after channel, either raw or PackBits with a table of coded row sizes. The start of each
 * used channel is worked out first, so every output row reads one row from each channel with
 * positional reads and converts it straight into the scanline.
 */
#include "imageformats/psd.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageformats/cmyk.h"

namespace quill {

namespace {

// Unpacks one PackBits row; false when the data does not fill it exactly.
bool UnpackBits(const uint8_t* src, size_t size, uint8_t* out, size_t length) {
  // For a run byte n: 0 to 127 copies the next n+1 bytes, -127 to -1 repeats the next byte 1-n
  // times, and -128 is skipped. For example, n = -3 gives four copies. Once the row is full, any
  // leftover input is ignored.
  size_t i = 0, o = 0;
  while (i < size && o < length) {
    const int n = static_cast<int8_t>(src[i++]);
    if (n >= 0) {
      const size_t count = static_cast<size_t>(n) + 1;
      if (i + count > size || o + count > length) return false;
      std::memcpy(out + o, src + i, count);
      i += count;
      o += count;
    } else if (n != -128) {
      const size_t count = static_cast<size_t>(1 - n);
      if (i >= size || o + count > length) return false;
      std::memset(out + o, src[i++], count);
      o += count;
    }
  }
  return o == length;
}

bool SkipSection(TPxReadStream& stream) {
  uint8_t length[4];
  if (!stream.ReadExact(length, 4)) return false;
  // The section length is a big-endian 32-bit count of the bytes after it. The section must end
  // inside the stream.
  const int64_t to = stream.Position() + Be32(length);
  if (to > stream.Size()) return false;
  stream.Seek(to);
  return true;
}

}  // namespace

bool ReadPsd(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  stream.Seek(0);
  uint8_t h[26];
  if (!stream.ReadExact(h, 26) || std::memcmp(h, "8BPS", 4) != 0 || Be16(h + 4) != 1) return false;
  const int channels = Be16(h + 12);
  const int64_t height = Be32(h + 14), width = Be32(h + 18);
  const int depth = Be16(h + 22), mode = Be16(h + 24);
  if (channels < 1 || channels > 56 || !AcceptImageSize(width, height)) return false;
  if (depth != 1 && depth != 8 && depth != 16) return false;
  if (mode == 0 && depth != 1) return false;
  if (mode != 0 && depth == 1) return false;
  // Mode 0 must be 1-bit and 1-bit must be mode 0. Modes 5, 6 and anything from 9 up are refused.
  // Modes 3 and 4 need enough channels for their colours.
  if (mode == 9 || mode > 9 || mode == 5 || mode == 6) return false;
  if ((mode == 3 && channels < 3) || (mode == 4 && channels < 4)) return false;

  // Colour mode data (the palette of indexed images).
  uint8_t lengthBytes[4];
  if (!stream.ReadExact(lengthBytes, 4)) return false;
  const uint32_t modeDataLength = Be32(lengthBytes);
  TRGB palette[256] = {};
  if (mode == 2) {
    uint8_t raw[768];
    if (modeDataLength < 768 || !stream.ReadExact(raw, 768)) return false;
    // The palette data is three planes of 256 bytes. Each entry takes one byte from each plane,
    // the third plane first.
    for (int k = 0; k < 256; ++k) palette[k] = TRGB{raw[512 + k], raw[256 + k], raw[k]};
    // Seek clamps to the stream size, so a short mode section cannot move past the end.
    stream.Seek(stream.Position() + modeDataLength - 768);
  } else {
    stream.Seek(stream.Position() + modeDataLength);
  }
  if (!SkipSection(stream) || !SkipSection(stream)) return false;  // resources, layers
  uint8_t compressionBytes[2];
  if (!stream.ReadExact(compressionBytes, 2)) return false;
  const int compression = Be16(compressionBytes);
  if (compression > 1) return false;

  const int w = static_cast<int>(width), ht = static_cast<int>(height);
  // For example, width 10 gives 2 bytes at depth 1, 10 bytes at depth 8 and 20 bytes at depth 16.
  const size_t rowBytes = depth == 1 ? (static_cast<size_t>(w) + 7) / 8 : static_cast<size_t>(w) * (depth / 8);
  // Only the colour channels are read; any channels beyond them are ignored.
  const int used = mode == 3 ? 3 : mode == 4 ? 4 : 1;
  // Row byte counts of the coded rows, for every channel.
  std::vector<uint16_t> counts;
  int64_t dataStart = stream.Position();
  if (compression == 1) {
    // The count table covers every channel, not only the used ones, so the data starts after
    // channels × height 16-bit counts.
    const size_t n = static_cast<size_t>(channels) * ht;
    std::vector<uint8_t> raw(2 * n);
    if (!stream.ReadExact(raw.data(), raw.size())) return false;
    counts.resize(n);
    for (size_t k = 0; k < n; ++k) counts[k] = Be16(raw.data() + 2 * k);
    dataStart = stream.Position();
  } else if (static_cast<uint64_t>(stream.Remaining()) < rowBytes * ht * used) {
    return false;
  }
  // Where each channel's coded rows begin.
  std::vector<int64_t> channelStart(static_cast<size_t>(used));
  int64_t at = dataStart;
  for (int c = 0; c < used; ++c) {
    channelStart[static_cast<size_t>(c)] = at;
    if (compression == 1)
      for (int y = 0; y < ht; ++y) at += counts[static_cast<size_t>(c) * ht + y];
    else
      at += static_cast<int64_t>(rowBytes) * ht;
  }
  // All data of the used channels must lie inside the stream before any pixel is written.
  if (at > stream.Size()) return false;

  params.ImageCount = 1;
  params.Width = w;
  params.Height = ht;
  if (!AllocateImage(bitmap, w, ht, mode == 0 ? pxpf1Bit : pxpf24RGB)) return false;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(used), std::vector<uint8_t>(rowBytes));
  std::vector<uint8_t> coded;
  std::vector<int64_t> position = channelStart;
  std::vector<uint8_t> cmyk(mode == 4 ? 4 * static_cast<size_t>(w) : 0);
  for (int y = 0; y < ht; ++y) {
    for (int c = 0; c < used; ++c) {
      std::vector<uint8_t>& row = rows[static_cast<size_t>(c)];
      int64_t& pos = position[static_cast<size_t>(c)];
      if (compression == 0) {
        // Each channel has its own cursor, so one row of every channel is read per output row even
        // though the channels are stored one after another.
        if (stream.ReadAt(pos, row.data(), rowBytes) != rowBytes) return false;
        pos += static_cast<int64_t>(rowBytes);
      } else {
        const size_t n = counts[static_cast<size_t>(c) * ht + y];
        coded.resize(n);
        if (stream.ReadAt(pos, coded.data(), n) != n || !UnpackBits(coded.data(), n, row.data(), rowBytes)) return false;
        pos += static_cast<int64_t>(n);
      }
    }
    uint8_t* out = bitmap.Scanline(y);
    if (mode == 0) {
      for (size_t k = 0; k < rowBytes; ++k) out[k] = static_cast<uint8_t>(~rows[0][k]);  // 1 is black
      continue;
    }
    // 16-bit samples are big-endian: their first byte is the high one.
    const size_t step = depth / 8;
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(x) * step;
      if (mode == 3) {
        PutRGB(out, x, rows[0][i], rows[1][i], rows[2][i]);
      } else if (mode == 4) {
        for (int c = 0; c < 4; ++c) cmyk[4 * static_cast<size_t>(x) + c] = rows[static_cast<size_t>(c)][i];
      } else if (mode == 2) {
        std::memcpy(out + 3 * x, &palette[rows[0][i]], 3);
      } else {
        // Grey, duotone and multichannel images all show channel 0 as grey.
        PutRGB(out, x, rows[0][i], rows[0][i], rows[0][i]);
      }
    }
    // A CMYK row is collected in full and then converted in one call.
    if (mode == 4) CmykToBgr(cmyk.data(), out, w);
  }
  return true;
}

}  // namespace quill
