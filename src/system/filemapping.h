#pragma once
// A read-only window of an open file mapped into memory, shared with the
// file: what is written to the file shows in it, and it is unmapped when the
// object goes.
#include <cstddef>
#include <cstdint>

namespace quill::platform {

class FileMapping {
 public:
  FileMapping() = default;
  // Maps `size` bytes of the file open as `fd`, from byte `position` on; the
  // position needs no alignment. A size of 0 maps nothing and gives a null
  // Data(). Throws EOutOfResources when the address space cannot be had.
  FileMapping(int fd, uint64_t position, size_t size);
  FileMapping(FileMapping&& other) noexcept;
  FileMapping& operator=(FileMapping&& other) noexcept;
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  ~FileMapping();

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  void Unmap() noexcept;

  void* base_ = nullptr;  // start of the mapping, at a page boundary
  size_t length_ = 0;     // bytes mapped from base_
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace quill::platform
