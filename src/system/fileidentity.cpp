/*
 * Reads or copies a file only while it stays the file a TFileIdentity recorded. TUnchangedFile
 * opens the path and keeps the descriptor only if its identity matches, and callers ask
 * StillTheSame again after taking the bytes, so a file changed or replaced during the read is
 * refused. Both functions take exactly identity.Size bytes.
 */
#include "system/fileidentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quill::platform {

namespace {

std::optional<TFileIdentity> IdentityOf(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  // Each time becomes one nanosecond count: 2 s and 500 ns give 2000000500.
  constexpr int64_t kNs = 1000000000;
  return TFileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                       static_cast<uint64_t>(info.st_size), info.st_mtim.tv_sec * kNs + info.st_mtim.tv_nsec,
                       info.st_ctim.tv_sec * kNs + info.st_ctim.tv_nsec};
}

std::optional<TFileIdentity> IdentityOfDescriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

// Copies `count` bytes from `in` into `out`, which holds nothing yet: in
// the kernel where the two file systems allow it, else through memory.
// False when `in` ends early or cannot be read.
bool CopyBytes(int in, TAtomicFile& out, uint64_t count) {
  uint64_t left = count;
  while (left > 0) {
    // Null offsets advance both descriptors' positions, so the fallback read below continues where
    // this stopped.
    const ssize_t n = ::copy_file_range(in, nullptr, out.Descriptor(), nullptr, left, 0);
    if (n > 0) {
      left -= static_cast<uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && left == count && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
      break;  // no kernel copy between these files: through memory
    } else {
      return false;
    }
  }
  char buffer[1 << 16];
  while (left > 0) {
    const ssize_t n = ::read(in, buffer, std::min<uint64_t>(left, sizeof buffer));
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means the file is shorter than its recorded size, which is a failure.
    if (n <= 0) return false;
    out.Write(buffer, static_cast<size_t>(n));
    left -= static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

std::optional<TFileIdentity> IdentityOfFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

// An open descriptor of the file at `path` while it is the one `identity`
// describes; closed with the object.
class TUnchangedFile {
 public:
  TUnchangedFile(const std::string& path, const TFileIdentity& identity) : identity_(identity) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the identity check then
    // refuses it, since IdentityOf accepts regular files only.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The open descriptor is checked, so a file swapped in at the path after the earlier stat is
    // refused.
    if (fd_ >= 0 && !StillTheSame()) Close();
  }
  ~TUnchangedFile() { Close(); }
  TUnchangedFile(const TUnchangedFile&) = delete;
  TUnchangedFile& operator=(const TUnchangedFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  bool StillTheSame() const { return IdentityOfDescriptor(fd_) == identity_; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  TFileIdentity identity_;
  int fd_ = -1;
};

bool CopyFileIfUnchanged(const std::string& path, const TFileIdentity& identity, TAtomicFile& target) {
  const TUnchangedFile file(path, identity);
  // The second identity check runs only after a full copy; on false, whatever was written stays in
  // target.
  return file.IsOpen() && CopyBytes(file.Descriptor(), target, identity.Size) && file.StillTheSame();
}

std::optional<std::string> ReadFileIfUnchanged(const std::string& path, const TFileIdentity& identity,
                                               uint64_t maxBytes) {
  // Checked before allocating, so an oversized file never reserves memory.
  if (identity.Size > maxBytes) return std::nullopt;
  const TUnchangedFile file(path, identity);
  if (!file.IsOpen()) return std::nullopt;
  std::string bytes(static_cast<size_t>(identity.Size), '\0');
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pread(file.Descriptor(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  if (!file.StillTheSame()) return std::nullopt;
  return bytes;
}

}  // namespace quill::platform
