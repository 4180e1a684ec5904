/*
 * Gives byte access to either a memory span or a regular file descriptor that the stream owns and
 * closes. Every read goes through the positional ReadAt; Read adds a sequential cursor that Seek
 * clamps. File reads under 16 KiB are served from a 64 KiB window reloaded at the requested
 * offset, and longer reads go straight to the caller's buffer. ReadAt is const yet changes the
 * window, so even const use is not free of shared state.
 */
#include "imageformats/readstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quill {

namespace {
constexpr size_t kWindowSize = 64 * 1024;
}

TPxReadStream::TPxReadStream(std::span<const uint8_t> data)
    : memory_(data), size_(static_cast<int64_t>(data.size())) {}

std::unique_ptr<TPxReadStream> TPxReadStream::OpenFile(const std::string& name) {
  // Opening without waiting: a named pipe would otherwise block until some
  // writer came, and a device could do anything. Only a regular file is
  // read, and for that the flag changes nothing.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info {};
  // Anything but a regular file is refused, so st_size is the size that reads rely on.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<TPxReadStream> stream(new TPxReadStream());
  stream->fd_ = fd;
  stream->fileName_ = name;
  stream->size_ = info.st_size;
  return stream;
}

std::unique_ptr<TPxReadStream> TPxReadStream::OpenDescriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  // The stream works on its own duplicate, which its destructor closes; the caller's descriptor
  // stays open.
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  std::unique_ptr<TPxReadStream> stream(new TPxReadStream());
  stream->fd_ = own;
  stream->size_ = info.st_size;
  return stream;
}

TPxReadStream::~TPxReadStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TPxReadStream::Seek(int64_t position) { position_ = std::clamp<int64_t>(position, 0, size_); }

size_t TPxReadStream::Read(void* data, size_t count) {
  const size_t n = ReadAt(position_, data, count);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TPxReadStream::ReadAt(int64_t position, void* data, size_t count) const {
  // Returns 0 for a negative position, a position at or past the end, or a zero count. Otherwise
  // the count is cut to the bytes left.
  if (position < 0 || position >= size_ || count == 0) return 0;
  count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - position));
  if (fd_ < 0) {
    std::memcpy(data, memory_.data() + position, count);
    return count;
  }
  auto* out = static_cast<uint8_t*>(data);
  // Short reads go through the window, long ones straight to the caller.
  if (count < kWindowSize / 4) {
    const bool inside = position >= windowStart_ &&
                        position + static_cast<int64_t>(count) <= windowStart_ + static_cast<int64_t>(window_.size());
    if (!inside) {
      // On a miss the window is reloaded starting at the requested position. For example, 100
      // bytes at 70000 loads from 70000 up to 135536, or less near the end of the file.
      window_.resize(kWindowSize);
      size_t got = 0;
      while (got < kWindowSize) {
        const ssize_t r = ::pread(fd_, window_.data() + got, kWindowSize - got, static_cast<off_t>(position + got));
        if (r < 0 && errno == EINTR) continue;
        // An interrupted call is retried. An error or end of file stops the loop, keeping what was
        // already read.
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      window_.resize(got);
      windowStart_ = position;
    }
    const size_t available = static_cast<size_t>(
        std::max<int64_t>(0, windowStart_ + static_cast<int64_t>(window_.size()) - position));
    // When the window holds fewer bytes than asked for, the result is that shorter count.
    const size_t n = std::min(count, available);
    if (n > 0) std::memcpy(out, window_.data() + (position - windowStart_), n);
    return n;
  }
  size_t got = 0;
  while (got < count) {
    const ssize_t r = ::pread(fd_, out + got, count - got, static_cast<off_t>(position + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

std::vector<uint8_t> TPxReadStream::Head(size_t count) const {
  // Reads at most size bytes from the start, and shrinks the result to what was actually read.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_)));
  bytes.resize(ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

std::span<const uint8_t> TPxReadStream::AllBytes(std::vector<uint8_t>& storage) const {
  // A memory stream returns its own span with no copy. A file stream reads everything into
  // storage, and the returned span is valid only while storage lives and is unchanged.
  if (fd_ < 0) return memory_;
  storage.resize(static_cast<size_t>(size_));
  storage.resize(ReadAt(0, storage.data(), storage.size()));
  return storage;
}

}  // namespace quill
