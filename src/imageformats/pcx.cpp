#include "imageformats/pcx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imageformats/encoding.h"

namespace quill {

namespace {

// Decodes the PCX image that starts at `start`; its data ends at `end` (the
// next page of a DCX file, or the end of the file).
bool ReadPcxAt(TPxReadStream& stream, int64_t start, int64_t end, TPxBitmap& bitmap, TIOParamsVals& params) {
  uint8_t h[128];
  if (end - start < 128 || stream.ReadAt(start, h, 128) != 128) return false;
  if (h[0] != 10 || h[2] > 1) return false;
  const int bits = h[3], planes = h[65];
  const int64_t width = static_cast<int64_t>(Le16(h + 8)) - Le16(h + 4) + 1;
  const int64_t height = static_cast<int64_t>(Le16(h + 10)) - Le16(h + 6) + 1;
  const int bytesPerLine = Le16(h + 66);
  if (!AcceptImageSize(width, height)) return false;
  if (static_cast<int64_t>(bytesPerLine) * 8 < width * bits || bytesPerLine == 0) return false;
  const bool mono = bits == 1 && planes == 1;
  const bool planar = bits == 1 && (planes == 2 || planes == 3 || planes == 4);
  const bool packed = planes == 1 && (bits == 2 || bits == 4 || bits == 8);
  const bool rgb = bits == 8 && (planes == 3 || planes == 4);
  if (!mono && !planar && !packed && !rgb) return false;

  TRGB palette[256] = {};
  for (int k = 0; k < 16; ++k) palette[k] = TRGB{h[16 + 3 * k + 2], h[16 + 3 * k + 1], h[16 + 3 * k]};
  if (bits == 8 && planes == 1) {
    // The 256-colour palette follows a byte 12 at the end of the image; a
    // file without it is grey.
    uint8_t tail[769];
    if (end - start >= 128 + 769 && stream.ReadAt(end - 769, tail, 769) == 769 && tail[0] == 12) {
      for (int k = 0; k < 256; ++k) palette[k] = TRGB{tail[1 + 3 * k + 2], tail[1 + 3 * k + 1], tail[1 + 3 * k]};
    } else {
      for (int k = 0; k < 256; ++k) palette[k] = TRGB{uint8_t(k), uint8_t(k), uint8_t(k)};
    }
  }

  params.ImageCount = std::max(params.ImageCount, 1);
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  if (Le16(h + 12) > 0) params.DpiX = Le16(h + 12);
  if (Le16(h + 14) > 0) params.DpiY = Le16(h + 14);

  const int w = static_cast<int>(width), ht = static_cast<int>(height);
  if (!AllocateImage(bitmap, w, ht, mono ? pxpf1Bit : pxpf24RGB)) return false;
  const size_t lineBytes = static_cast<size_t>(bytesPerLine) * planes;
  std::vector<uint8_t> line(lineBytes);
  std::vector<uint8_t> buffer(64 * 1024);
  size_t have = 0, at = 0;
  int64_t position = start + 128;
  // Reads the next byte of the image data; false at its end.
  auto next = [&](uint8_t& byte) {
    if (at == have) {
      const int64_t left = end - position;
      if (left <= 0) return false;
      have = stream.ReadAt(position, buffer.data(), static_cast<size_t>(std::min<int64_t>(left, buffer.size())));
      if (have == 0) return false;
      position += static_cast<int64_t>(have);
      at = 0;
    }
    byte = buffer[at++];
    return true;
  };
  // Runs may carry over from one line to the next.
  int run = 0;
  uint8_t runValue = 0;
  for (int y = 0; y < ht; ++y) {
    for (size_t i = 0; i < lineBytes; ++i) {
      if (h[2] == 0) {
        if (!next(line[i])) return false;
        continue;
      }
      if (run == 0) {
        uint8_t c;
        if (!next(c)) return false;
        if ((c & 0xC0) == 0xC0) {
          run = c & 0x3F;
          if (!next(runValue)) return false;
          if (run == 0) {
            --i;
            continue;
          }
        } else {
          run = 1;
          runValue = c;
        }
      }
      line[i] = runValue;
      --run;
    }
    uint8_t* out = bitmap.Scanline(y);
    if (mono) {
      std::memcpy(out, line.data(), (static_cast<size_t>(w) + 7) / 8);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      if (rgb) {
        PutRGB(out, x, line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x]);
      } else if (planar) {
        int index = 0;
        for (int p = 0; p < planes; ++p) index |= ((line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
        std::memcpy(out + 3 * x, &palette[index], 3);
      } else {
        int index;
        if (bits == 8)
          index = line[x];
        else if (bits == 4)
          index = x & 1 ? line[x >> 1] & 15 : line[x >> 1] >> 4;
        else
          index = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        std::memcpy(out + 3 * x, &palette[index], 3);
      }
    }
  }
  return true;
}

}  // namespace

bool ReadPcx(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  params.ImageCount = 1;
  return ReadPcxAt(stream, 0, stream.Size(), bitmap, params);
}

bool ReadDcx(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  uint8_t word[4];
  if (stream.ReadAt(0, word, 4) != 4 || Le32(word) != 987654321u) return false;
  std::vector<int64_t> offsets;
  for (int i = 0; i < 1024; ++i) {
    if (stream.ReadAt(4 + 4 * i, word, 4) != 4) return false;
    const uint32_t offset = Le32(word);
    if (offset == 0) break;
    if (offset >= static_cast<uint64_t>(stream.Size())) return false;
    offsets.push_back(offset);
  }
  params.ImageCount = static_cast<int32_t>(offsets.size());
  const int page = params.ImageIndex;
  if (page < 0 || page >= static_cast<int>(offsets.size())) return false;
  // A page ends where the next page that lies after it begins.
  int64_t end = stream.Size();
  for (int64_t offset : offsets)
    if (offset > offsets[static_cast<size_t>(page)]) end = std::min(end, offset);
  return ReadPcxAt(stream, offsets[static_cast<size_t>(page)], end, bitmap, params);
}

std::unique_ptr<TPxFrameReader> OpenDcxFrames(TPxReadStream& stream) { return OpenIndexedFrames(stream, ReadDcx); }

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The PCX writer: a 128-byte header, then each row as three planes (red,
// green, blue), run-length coded.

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
