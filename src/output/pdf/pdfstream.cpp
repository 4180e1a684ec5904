#include "output/pdf/pdfstream.h"

#include <cstring>

namespace quill {

void TPdfMemoryStream::Write(const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + count);
}

TPdfBufferedStream::TPdfBufferedStream(uint64_t startPosition)
    : buffer_(kBufferSize), position_(startPosition) {}

void TPdfBufferedStream::Write(const void* data, size_t count) {
  if (count == 0) return;
  if (used_ + count <= buffer_.size()) {
    std::memcpy(buffer_.data() + used_, data, count);
    used_ += count;
  } else {
    Flush();
    if (count >= buffer_.size()) {
      Put(data, count);
    } else {
      std::memcpy(buffer_.data(), data, count);
      used_ = count;
    }
  }
  position_ += count;
}

void TPdfBufferedStream::Flush() {
  if (used_ == 0) return;
  // Forget the buffered bytes before handing them on, so a failed write is
  // not repeated by a later flush.
  const size_t count = used_;
  used_ = 0;
  Put(buffer_.data(), count);
}

}  // namespace quill
