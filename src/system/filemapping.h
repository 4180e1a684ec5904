#pragma once
// A window of an open file mapped into memory, shared with the file: what is
// written through it is in the file, and it is unmapped when the object goes.
#include <cstddef>
#include <cstdint>

namespace quill::platform {

class FileMapping {
 public:
  FileMapping() = default;
  // Maps `size` bytes of the file open as `fd`, from byte `position` on; the
  // position needs no alignment. Read-only unless `writable`. A size of 0 maps
  // nothing and gives a null Data(). Throws EOutOfResources when the address
  // space cannot be had.
  FileMapping(int fd, uint64_t position, size_t size, bool writable);
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  bool Writable() const { return writable_; }

 private:
  void Unmap() noexcept;

  void* base_ = nullptr;  // start of the mapping, at a page boundary
  size_t length_ = 0;     // bytes mapped from base_
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
};

}  // namespace quill::platform
