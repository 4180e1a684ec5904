#pragma once
// The byte sinks a PDF document is written onto. A document's cross-reference
// table records stream positions, so every sink knows how many bytes it has
// taken.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quill {

class TPdfOutStream {
 public:
  virtual ~TPdfOutStream() = default;
  // Appends `count` bytes; throws EInOutError when they cannot be written.
  virtual void Write(const void* data, size_t count) = 0;
  // The position of the next byte: bytes taken so far, plus where the
  // stream started.
  virtual uint64_t Position() const = 0;

  void Write(std::string_view text) { Write(text.data(), text.size()); }
};

// A stream into memory.
class TPdfMemoryStream : public TPdfOutStream {
 public:
  void Write(const void* data, size_t count) override;
  using TPdfOutStream::Write;
  uint64_t Position() const override { return bytes_.size(); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Gathers small writes into a buffer and hands the sink large blocks; a
// write at least as large as the buffer goes straight through. The owner
// calls Flush before it trusts the sink's content.
class TPdfBufferedStream : public TPdfOutStream {
 public:
  static constexpr size_t kBufferSize = 1 << 20;

  explicit TPdfBufferedStream(uint64_t startPosition = 0);
  void Write(const void* data, size_t count) override;
  using TPdfOutStream::Write;
  uint64_t Position() const override { return position_; }
  void Flush();

 protected:
  // Writes `count` bytes to the sink, throwing on failure.
  virtual void Put(const void* data, size_t count) = 0;

 private:
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  uint64_t position_;
};

}  // namespace quill
