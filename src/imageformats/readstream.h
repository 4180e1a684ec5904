#pragma once
// TPxReadStream: the bytes a picture is read from, either a file opened for
// reading or a piece of memory that the caller keeps alive. Reads past the end
// come back short; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quill {

class TPxReadStream {
 public:
  // Reads `data`, which must outlive the stream.
  explicit TPxReadStream(std::span<const uint8_t> data);
  // Opens the file for reading; null when it cannot be opened or is not a
  // regular file (a named pipe or a device is refused without waiting).
  static std::unique_ptr<TPxReadStream> OpenFile(const std::string& name);
  // Reads the regular file open as `fd` (a duplicate is taken); null when
  // it is not one.
  static std::unique_ptr<TPxReadStream> OpenDescriptor(int fd);
  ~TPxReadStream();
  TPxReadStream(const TPxReadStream&) = delete;
  TPxReadStream& operator=(const TPxReadStream&) = delete;

  int64_t Size() const { return size_; }
  int64_t Position() const { return position_; }
  // Any position from 0 to Size() is valid; others are clamped.
  void Seek(int64_t position);
  int64_t Remaining() const { return size_ - position_; }

  // Reads up to `count` bytes at the position and moves past them; returns
  // how many were read.
  size_t Read(void* data, size_t count);
  // Reads exactly `count` bytes, or returns false (the position then is
  // where the data ran out).
  bool ReadExact(void* data, size_t count) { return Read(data, count) == count; }
  // Reads at a position without moving.
  size_t ReadAt(int64_t position, void* data, size_t count) const;
  // Up to `count` bytes from the start, for the content test.
  std::vector<uint8_t> Head(size_t count) const;

  // The file name of a file stream, empty for memory.
  const std::string& FileName() const { return fileName_; }
  // The descriptor a file stream reads, -1 for memory.
  int Descriptor() const { return fd_; }
  // The bytes of a memory stream, empty for a file.
  std::span<const uint8_t> Memory() const { return memory_; }
  // The whole stream as bytes: a view of a memory stream, or the file read
  // into `storage`. Empty when the file cannot be read.
  std::span<const uint8_t> AllBytes(std::vector<uint8_t>& storage) const;

 private:
  TPxReadStream() = default;

  std::span<const uint8_t> memory_;
  int fd_ = -1;
  std::string fileName_;
  int64_t size_ = 0;
  int64_t position_ = 0;
  // A small window of the file kept for runs of short reads.
  mutable std::vector<uint8_t> window_;
  mutable int64_t windowStart_ = 0;
};

// Restores a stream's position when it goes out of scope.
class TPxStreamPositionGuard {
 public:
  explicit TPxStreamPositionGuard(TPxReadStream& stream) : stream_(stream), position_(stream.Position()) {}
  ~TPxStreamPositionGuard() { stream_.Seek(position_); }
  TPxStreamPositionGuard(const TPxStreamPositionGuard&) = delete;
  TPxStreamPositionGuard& operator=(const TPxStreamPositionGuard&) = delete;

 private:
  TPxReadStream& stream_;
  int64_t position_;
};

}  // namespace quill
