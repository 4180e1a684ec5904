#pragma once
// TFileLock: an exclusive lock on a file, taken without waiting and held
// until the object goes. It is the system's advisory file lock (flock), so
// it goes with the process however that ends: a crash never leaves it
// taken.
#include <string>

namespace quill::platform {

class TFileLock {
 public:
  enum TResult {
    flTaken,         // this object holds the lock now
    flHeldElsewhere, // another open of the file holds it (another process, or another object)
    flUnavailable,   // the file cannot be opened or locked at all
  };

  TFileLock() = default;
  ~TFileLock();
  TFileLock(TFileLock&& other) noexcept;
  TFileLock& operator=(TFileLock&& other) noexcept;
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Locks `path`, creating it (mode 0600) when missing; a symbolic link
  // there is refused. A lock held before is let go first.
  TResult Take(const std::string& path);
  bool Held() const { return fd_ >= 0; }
  void Release() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace quill::platform
