/*
 * Takes and drops the exclusive flock behind TFileLock; the lock lasts exactly as long as the
 * descriptor the object holds.
 */
#include "system/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quill::platform {

TFileLock::~TFileLock() { Release(); }

TFileLock::TFileLock(TFileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TFileLock& TFileLock::operator=(TFileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TFileLock::TResult TFileLock::Take(const std::string& path) {
  Release();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return flUnavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    // EWOULDBLOCK from the non-blocking flock means another open holds the lock; any other error
    // counts as unavailable.
    return error == EWOULDBLOCK ? flHeldElsewhere : flUnavailable;
  }
  fd_ = fd;
  return flTaken;
}

void TFileLock::Release() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quill::platform
