#include "imageformats/pnm.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "imageformats/encoding.h"

namespace quill {

namespace {

// Reads the stream byte by byte through a buffer.
class ByteReader {
 public:
  explicit ByteReader(TPxReadStream& stream) : stream_(stream) {}
  int Next() {
    if (at_ == have_) {
      have_ = stream_.Read(buffer_.data(), buffer_.size());
      at_ = 0;
      if (have_ == 0) return -1;
    }
    return buffer_[at_++];
  }
  // A decimal number after whitespace and "#" comments; -1 when there is none.
  int64_t Number() {
    int c = Next();
    for (;;) {
      if (c == '#') {
        while (c != '\n' && c != '\r' && c != -1) c = Next();
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        c = Next();
      } else {
        break;
      }
    }
    if (c < '0' || c > '9') return -1;
    int64_t value = 0;
    while (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > 0xFFFFFFFFll) return -1;
      c = Next();
    }
    return value;
  }

 private:
  TPxReadStream& stream_;
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(64 * 1024);
  size_t have_ = 0, at_ = 0;
};

}  // namespace

bool ReadPnm(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  stream.Seek(0);
  ByteReader in(stream);
  if (in.Next() != 'P') return false;
  const int kind = in.Next() - '0';
  if (kind < 1 || kind > 6) return false;
  const int64_t width = in.Number(), height = in.Number();
  if (!AcceptImageSize(width, height)) return false;
  const bool bits = kind == 1 || kind == 4;
  const int64_t maxValue = bits ? 1 : in.Number();
  if (maxValue < 1 || maxValue > 65535) return false;
  const bool ascii = kind <= 3;
  const int channels = kind == 3 || kind == 6 ? 3 : 1;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Binary rasters must be present in full before memory is taken for them.
  const int sampleBytes = maxValue > 255 ? 2 : 1;
  if (!ascii) {
    const uint64_t need = kind == 4 ? (static_cast<uint64_t>(w) + 7) / 8 * h
                                    : static_cast<uint64_t>(w) * h * channels * sampleBytes;
    if (static_cast<uint64_t>(stream.Size()) < need) return false;
  }
  params.ImageCount = 1;
  params.Width = w;
  params.Height = h;
  if (!AllocateImage(bitmap, w, h, bits ? pxpf1Bit : pxpf24RGB)) return false;
  // The raster of binary kinds follows one whitespace byte after the header;
  // the byte the number reader stopped at was that one.
  auto sample = [&]() -> int64_t {
    if (ascii) {
      if (kind == 1) {
        // Plain bitmaps may write their digits without separators.
        for (int c = in.Next();; c = in.Next()) {
          if (c == '0' || c == '1') return c - '0';
          if (c == '#')
            while (c != '\n' && c != -1) c = in.Next();
          if (c == -1) return -1;
        }
      }
      const int64_t v = in.Number();
      return v > maxValue ? maxValue : v;
    }
    int64_t v = 0;
    for (int k = 0; k < sampleBytes; ++k) {
      const int c = in.Next();
      if (c < 0) return -1;
      v = (v << 8) | c;
    }
    return v > maxValue ? maxValue : v;
  };
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    if (kind == 4) {
      const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
      for (size_t k = 0; k < bytes; ++k) {
        const int c = in.Next();
        if (c < 0) return false;
        row[k] = static_cast<uint8_t>(~c);  // 1 is black here
      }
      continue;
    }
    for (int x = 0; x < w; ++x) {
      if (bits) {
        const int64_t v = sample();
        if (v < 0) return false;
        PutBit(row, x, v == 0);
        continue;
      }
      uint8_t c[3];
      for (int k = 0; k < channels; ++k) {
        const int64_t v = sample();
        if (v < 0) return false;
        c[k] = static_cast<uint8_t>(v * 255 / maxValue);
      }
      if (channels == 1) c[1] = c[2] = c[0];
      PutRGB(row, x, c[0], c[1], c[2]);
    }
  }
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The portable any-map writers: binary PPM (colour), PGM (grey) and PBM
// (bilevel), each with a maximum value of 255 where one is written; the
// file's extension chooses among them.

namespace quill::writers {

namespace {

void PutHeader(TBufferedWriter& out, const char* magic, const TPxBitmap& page, bool withMaximum) {
  std::string header = std::string(magic) + "\n" + std::to_string(page.Width()) + " " + std::to_string(page.Height()) + "\n";
  if (withMaximum) header += "255\n";
  out.Put(header.data(), header.size());
}

void WritePpm(const TPxBitmap& source, const TIOParamsVals&, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  TBufferedWriter out(file);
  PutHeader(out, "P6", page, true);
  std::vector<uint8_t> row(static_cast<size_t>(page.Width()) * 3);
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* bgr = page.Scanline(y);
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
  const int spare = static_cast<int>(rowBytes * 8) - bilevel.Width();
  const auto lastMask = static_cast<uint8_t>(0xFF << spare);
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < bilevel.Height(); ++y) {
    const uint8_t* bits = bilevel.Scanline(y);
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~bits[i]);
    row[rowBytes - 1] &= lastMask;
    out.Put(row.data(), rowBytes);
  }
  out.Flush();
}

// Whether the file name ends in `extension` (a dot and lower-case letters),
// in any case.
bool HasExtension(const std::string& fileName, std::string_view extension) {
  if (fileName.size() < extension.size()) return false;
  const std::string_view end = std::string_view(fileName).substr(fileName.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

void WritePnm(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file) {
  if (HasExtension(file.Target(), ".pgm"))
    WritePgm(page, params, file);
  else if (HasExtension(file.Target(), ".pbm"))
    WritePbm(page, params, file);
  else
    WritePpm(page, params, file);
}

}  // namespace quill::writers
