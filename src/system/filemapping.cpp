/*
 * Maps a byte range of an open file read-only. Because mmap needs a page-aligned offset, the
 * object keeps both the aligned mapping it must unmap and the unaligned view it hands out, and a
 * move leaves the source empty.
 */
#include "system/filemapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "system/errors.h"

namespace quill::platform {

namespace {

uint64_t PageSize() {
  static const uint64_t size = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    // A failing sysconf falls back to 4096; the value is computed once.
    return page > 0 ? static_cast<uint64_t>(page) : 4096u;
  }();
  return size;
}

}  // namespace

FileMapping::FileMapping(int fd, uint64_t position, size_t size) {
  if (size == 0) return;
  // The system maps whole pages: start at the page that holds `position`.
  const uint64_t skip = position % PageSize();
  // With 4096-byte pages, position 10000 gives skip 1808, so mmap starts at offset 8192 with
  // length size + 1808 and data_ points 1808 bytes in.
  const size_t length = size + static_cast<size_t>(skip);
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(position - skip));
  if (base == MAP_FAILED)
    throw EOutOfResources("Cannot map " + std::to_string(size) +
                          " bytes of a temporary file: " + std::strerror(errno));
  base_ = base;
  length_ = length;
  data_ = static_cast<const uint8_t*>(base) + skip;
  size_ = size;
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
  if (this != &other) {
    // The mapping held so far is released before taking over the other's.
    Unmap();
    base_ = std::exchange(other.base_, nullptr);
    length_ = std::exchange(other.length_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileMapping::~FileMapping() { Unmap(); }

void FileMapping::Unmap() noexcept {
  if (base_ != nullptr) ::munmap(base_, length_);
  base_ = nullptr;
  length_ = 0;
  data_ = nullptr;
  size_ = 0;
}

}  // namespace quill::platform
