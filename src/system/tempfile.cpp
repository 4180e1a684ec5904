/*
 * Backs scratch data with files that have no name in any folder. Create draws random names in
 * TemporaryDirectory() until an exclusive open succeeds, then unlinks the name at once;
 * CreateInMemory uses an anonymous memory file instead. Either way a TemporaryFile takes the
 * descriptor, owns it and closes it once, and keeps size_ as the size it has set or written up to.
 * Single-buffer reads and writes loop over pread and pwrite, while multi-piece ones go through
 * TransferPieces with preadv or pwritev. The only state shared between threads is the folder
 * override, kept under g_overrideMutex.
 */
#include "system/tempfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "system/errors.h"

namespace quill::platform {

namespace {

// Guards g_overrideDirectory, which SetTemporaryDirectoryOverride may replace while another thread
// reads it in TemporaryDirectory.
std::mutex g_overrideMutex;
// Empty means no override is set.
std::string g_overrideDirectory;

// Builds folder, '/', prefix, '-', eight hex digits and ".tmp", adding the slash only when the
// folder lacks one at its end: folder "/tmp", prefix "pg" and a draw of 0x1A2F3 give
// "/tmp/pg-0001A2F3.tmp".
std::string RandomName(std::string_view folder, std::string_view prefix) {
  // One generator per thread, seeded once, so concurrent calls share no state and need no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> number(0, 2147483646);
  // The largest draw, 7FFFFFFE, takes eight digits; the ninth byte holds the terminator snprintf
  // writes.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", number(generator));
  std::string name(folder);
  if (name.empty() || name.back() != '/') name += '/';
  name += prefix;
  name += '-';
  name += digits;
  name += ".tmp";
  return name;
}

// Uses lstat, not stat, so a symbolic link counts as existing even when its target does not.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string SystemError(int error) { return std::strerror(error); }

// Moves the bytes of `pieces` through `transfer` (preadv or pwritev) from
// `position` on, as many pieces per call as the system takes, resuming
// after partial transfers. Returns 0, or the error that stopped it: ENOSPC
// when a call moved nothing (a full disk, or a read past the end).
template <typename Transfer>
int TransferPieces(uint64_t& position, std::vector<iovec> pieces, const Transfer& transfer) {
  size_t next = 0;
  while (next < pieces.size()) {
    // Empty pieces are stepped over without a call, so they can never produce a zero-byte result
    // that would read as ENOSPC.
    if (pieces[next].iov_len == 0) {
      ++next;
      continue;
    }
    // At most IOV_MAX pieces go in one call; the rest are taken in later rounds.
    const int count = static_cast<int>(std::min<size_t>(pieces.size() - next, IOV_MAX));
    const ssize_t moved = transfer(&pieces[next], count, static_cast<off_t>(position));
    // An interrupted call moved nothing, so it is retried from the same place.
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return errno;
    if (moved == 0) return ENOSPC;
    position += static_cast<uint64_t>(moved);
    // Uses up `moved` bytes across the pieces. With lengths 4, 10 and 6 and 12 bytes moved, piece
    // 0 is used up, piece 1 advances by 8 and has 2 left, and the next call starts at piece 1.
    for (auto left = static_cast<size_t>(moved); left > 0;) {
      iovec& piece = pieces[next];
      const size_t taken = std::min(left, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      left -= taken;
      if (piece.iov_len == 0) ++next;
    }
  }
  return 0;
}

}  // namespace

// The override is copied while the lock is held, and the inner block releases the lock before the
// environment is read. An empty TMPDIR counts as unset.
std::string TemporaryDirectory() {
  {
    std::lock_guard lock(g_overrideMutex);
    if (!g_overrideDirectory.empty()) return g_overrideDirectory;
  }
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

void SetTemporaryDirectoryOverride(std::string path) {
  std::lock_guard lock(g_overrideMutex);
  g_overrideDirectory = std::move(path);
}

TemporaryFile TemporaryFile::Create(std::string_view prefix, uint64_t initialSize) {
  const std::string folder = TemporaryDirectory();
  std::string name;
  int fd = -1;
  // O_EXCL makes the "no file of that name" check and the creation one step,
  // so a name taken between the two (or planted as a link) is never opened.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // A name that already exists is drawn again without opening it. EEXIST from the open, meaning
    // the name was taken after the check, uses up one of the 100 attempts; any other error ends
    // the loop.
    do {
      name = RandomName(folder, prefix);
    } while (Exists(name));
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  // The message names the last name that was tried.
  if (fd < 0) throw EInOutError("Unable to create " + name);
  ::unlink(name.c_str());

  // From here the object owns the descriptor, so a throw from Resize closes it through the
  // destructor.
  TemporaryFile file(fd, name);
  if (initialSize > 0) {
    try {
      file.Resize(initialSize);
    } catch (const EInOutError&) {
      // A failure to reach the initial size is reported the same way as a failure to create.
      throw EInOutError("Unable to create " + name);
    }
  }
  return file;
}

TemporaryFile TemporaryFile::CreateInMemory(std::string_view prefix, uint64_t initialSize) {
  std::string name = "memory:";
  name += prefix;
  // memfd_create gets the bare prefix as its label; only the object's name carries the "memory:"
  // mark.
  const int fd = ::memfd_create(std::string(prefix).c_str(), MFD_CLOEXEC);
  if (fd < 0) throw EOutOfResources("Unable to create " + name + ": " + SystemError(errno));
  TemporaryFile file(fd, name);
  if (initialSize > 0) {
    try {
      file.Resize(initialSize);
    } catch (const EInOutError& error) {
      // A memory file that cannot grow lacks memory, not disk, so the same message is thrown again
      // as EOutOfResources.
      throw EOutOfResources(error.what());
    }
  }
  return file;
}

// Leaves `other` with fd_ -1 and size 0, so its destructor closes nothing.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)), size_(other.size_) {
  other.fd_ = -1;
  other.size_ = 0;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    // This object's own descriptor is closed before it takes over the other's; the self check
    // keeps an object from closing the file it is about to keep.
    Close();
    fd_ = other.fd_;
    name_ = std::move(other.name_);
    size_ = other.size_;
    other.fd_ = -1;
    other.size_ = 0;
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { Close(); }

// Resetting fd_ to -1 makes later calls do nothing.
void TemporaryFile::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Only a success updates size_, and an unchanged size makes no call. posix_fallocate returns its
// error number instead of setting errno. EOPNOTSUPP and EINVAL mean the file system cannot reserve
// blocks, so ftruncate then extends the file without reserving them.
void TemporaryFile::Resize(uint64_t size) {
  if (size > size_) {
    // Reserve the blocks now: a mapped page that the disk cannot back would
    // otherwise fault later, far from any place that could report it.
    const int error = ::posix_fallocate(fd_, 0, static_cast<off_t>(size));
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL)
      throw EInOutError("Cannot enlarge the temporary file " + name_ + ": " + SystemError(error));
    if (error != 0 && ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      throw EInOutError("Cannot enlarge the temporary file " + name_ + ": " + SystemError(errno));
  } else if (size < size_) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      throw EInOutError("Cannot shrink the temporary file " + name_ + ": " + SystemError(errno));
  }
  size_ = size;
}

void TemporaryFile::WriteAt(uint64_t position, const void* data, size_t count) {
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t written = ::pwrite(fd_, bytes, count, static_cast<off_t>(position));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0)
      throw EInOutError("Cannot write to the temporary file " + name_ + ": " +
                        SystemError(written < 0 ? errno : ENOSPC));
    bytes += written;
    position += static_cast<uint64_t>(written);
    count -= static_cast<size_t>(written);
  }
  // size_ only grows; a write that lies inside the file leaves it as it is.
  if (position > size_) size_ = position;
}

void TemporaryFile::ReadAt(uint64_t position, void* data, size_t count) const {
  auto* bytes = static_cast<char*>(data);
  while (count > 0) {
    const ssize_t got = ::pread(fd_, bytes, count, static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    // A read of zero bytes means the file ends before position + count.
    if (got <= 0)
      throw EInOutError("Cannot read from the temporary file " + name_ +
                        (got < 0 ? ": " + SystemError(errno) : std::string(": unexpected end")));
    bytes += got;
    position += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
}

uint64_t TemporaryFile::WritePieces(uint64_t position, std::span<const ConstPiece> pieces) const {
  std::vector<iovec> vector;
  vector.reserve(pieces.size());
  // iovec has only a non-const base pointer; pwritev only reads from it.
  for (const ConstPiece& piece : pieces) vector.push_back({const_cast<void*>(piece.data), piece.size});
  // `position` is advanced by TransferPieces and returned as the end of the write.
  const int error = TransferPieces(position, std::move(vector), [this](const iovec* v, int n, off_t at) {
    return ::pwritev(fd_, v, n, at);
  });
  if (error != 0)
    throw EInOutError("Cannot write to the temporary file " + name_ + ": " + SystemError(error));
  return position;
}

void TemporaryFile::WriteAt(uint64_t position, std::span<const ConstPiece> pieces) {
  const uint64_t end = WritePieces(position, pieces);
  if (end > size_) size_ = end;
}

// Leaves size_ as it is, which is what lets this method be const; bytes written past size_ are not
// counted in Size().
void TemporaryFile::WriteWithin(uint64_t position, std::span<const ConstPiece> pieces) const {
  WritePieces(position, pieces);
}

void TemporaryFile::ReadAt(uint64_t position, std::span<const Piece> pieces) const {
  std::vector<iovec> vector;
  vector.reserve(pieces.size());
  for (const Piece& piece : pieces) vector.push_back({piece.data, piece.size});
  const int error = TransferPieces(position, std::move(vector), [this](const iovec* v, int n, off_t at) {
    return ::preadv(fd_, v, n, at);
  });
  // In a read, a call that moved nothing means the end of the file, so ENOSPC from TransferPieces
  // is reported as an unexpected end.
  if (error == ENOSPC) throw EInOutError("Cannot read from the temporary file " + name_ + ": unexpected end");
  if (error != 0)
    throw EInOutError("Cannot read from the temporary file " + name_ + ": " + SystemError(error));
}

}  // namespace quill::platform
