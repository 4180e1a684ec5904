#include "system/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "system/stagedfiles.h"

namespace quill::platform {

namespace {

// The process's file-creation mask, read without changing it (umask() both
// reads and sets, which would race with other threads creating files).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// The file a write to `path` lands in: `path` itself, or the file a symbolic
// link there points to, so that replacing keeps the link as writing through
// it would.
std::string ResolvedTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a dangling link is replaced
  std::string result = resolved;
  std::free(resolved);
  return result;
}

}  // namespace

EInOutError CannotCreateFileError(const std::string& fileName, const std::string& reason) {
  return EInOutError("Cannot create file \"" + fileName + "\". " + reason);
}

TAtomicFile::TAtomicFile(std::string target) : target_(std::move(target)) {
  if (target_.empty() || target_.back() == '/') throw CannotCreateFileError(target_, std::strerror(EISDIR));
  destination_ = ResolvedTarget(target_);
  // A folder cannot be replaced by a file: known now, before anything is
  // written, rather than at the rename.
  struct stat info {};
  if (::stat(destination_.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    throw CannotCreateFileError(target_, std::strerror(EISDIR));
  // A hidden name beside the destination, so the rename stays within one
  // file system and a folder listing does not show the file while it grows.
  fd_ = CreateStagedFile(destination_, "", temporary_);
  if (fd_ < 0) throw CannotCreateFileError(target_, std::strerror(errno));
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) RemoveStagedFile(temporary_);
  temporary_.clear();
}

void TAtomicFile::Write(const void* data, size_t count) {
  WriteAt(size_, data, count);
  size_ += count;
}

void TAtomicFile::WriteAt(uint64_t position, const void* data, size_t count) {
  if (fd_ < 0) throw CannotCreateFileError(target_, std::strerror(EBADF));
  const auto* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const ssize_t written = ::pwrite(fd_, bytes, count, static_cast<off_t>(position));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw CannotCreateFileError(target_, std::strerror(written < 0 ? errno : ENOSPC));
    bytes += written;
    position += static_cast<uint64_t>(written);
    count -= static_cast<size_t>(written);
  }
}

void TAtomicFile::Commit() {
  if (fd_ < 0) throw CannotCreateFileError(target_, std::strerror(EBADF));
  int error = 0;
  if (::fchmod(fd_, 0666 & ~CurrentUmask()) != 0) error = errno;
  // The data reaches the disk before the name does, so a crash right after
  // the rename cannot leave an empty file where the earlier one was.
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error == 0) error = CommitStagedFile(temporary_, destination_);
  if (error != 0) {
    Discard();
    throw CannotCreateFileError(target_, std::strerror(error));
  }
  temporary_.clear();
}

}  // namespace quill::platform
