#pragma once
// What every encoder shares. A writer (declared in its format's header)
// encodes the whole page into the file it is given and leaves committing it
// to the caller. It raises ECodecError with the reason when the encoding
// fails; the file raises its own errors, which name it.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "system/atomicfile.h"

namespace quill::writers {

using platform::TAtomicFile;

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
