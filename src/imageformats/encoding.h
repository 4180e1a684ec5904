#pragma once
// The image writers behind WriteImageFile, one per format. Each encodes the
// whole page into the file it is given and leaves committing it to the
// caller. A writer raises ECodecError with the reason when the encoding
// fails; the file raises its own errors, which name it.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "system/atomicfile.h"

namespace quill::writers {

using platform::TAtomicFile;

void WriteJpeg(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteGif(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteTiff(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WritePcx(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WritePng(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteBmp(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteJp2(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteJ2k(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteTarga(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WritePpm(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WritePgm(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
// Every pixel as it is (see WriteLosslessPngFile), zlib level `compression`.
void WriteLosslessPng(const TPxBitmap& image, int compression, TAtomicFile& file);
void WritePbm(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
// HD Photo, encoded by jxrlib in a child process.
void WriteHdPhoto(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
// The helper program's task behind it: encodes the page read from `input`
// (its width and height as two 32-bit integers, then its rows) at the dots per
// inch of arguments[0] and writes the file's length and bytes to `output`.
inline constexpr const char* kHdPhotoWriteTask = "hdphoto-write";
bool HdPhotoWriteTask(std::span<const std::string> arguments, int input, int output);
// Today's web and phone formats.
void WriteWebp(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
void WriteAvif(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);

// `page` itself when it is 24-bit, else a 24-bit copy of it kept in `copy`.
const TPxBitmap& As24Bit(const TPxBitmap& page, TPxBitmap& copy);

// Raised by a codec library's failure; the text is the library's reason.
class ECodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Appends bytes to a file in large blocks rather than one call per row.
class TBufferedWriter {
 public:
  explicit TBufferedWriter(TAtomicFile& file, size_t capacity = 1 << 20) : file_(file) { buffer_.reserve(capacity); }
  ~TBufferedWriter() = default;
  void Put(const void* data, size_t count) {
    if (buffer_.size() + count > buffer_.capacity()) Flush();
    if (count >= buffer_.capacity()) {
      file_.Write(data, count);
      return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + count);
  }
  void PutByte(uint8_t byte) {
    if (buffer_.size() == buffer_.capacity()) Flush();
    buffer_.push_back(byte);
  }
  void Flush() {
    if (!buffer_.empty()) file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  TAtomicFile& file_;
  std::vector<uint8_t> buffer_;
};

// Little-endian fields of file headers.
inline void PutLE16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLE32(uint8_t* at, uint32_t value) {
  PutLE16(at, value);
  PutLE16(at + 2, value >> 16);
}

}  // namespace quill::writers
