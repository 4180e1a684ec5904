/*
 * Tracks files created for a folder that is being assembled. Create opens each one exclusively and
 * records its descriptor and path. Complete asks the kernel to start writing the file's pages
 * without waiting, and Discard closes and unlinks a file that is still tracked. Flush then fsyncs
 * and closes the files newest first, and the destructor closes any that remain.
 */
#include "system/writeback.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/atomicfile.h"

namespace quill::platform {

TWriteBack::~TWriteBack() {
  for (const TFile& file : files_) ::close(file.fd);
}

int TWriteBack::Create(const std::string& path) {
  // O_EXCL makes an existing path an error instead of reusing the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw CannotCreateFileError(path, std::strerror(errno));
  files_.push_back({fd, path});
  return fd;
}

void TWriteBack::Complete(int fd) {
  // Only a request to start writing; Flush makes sure of it.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void TWriteBack::Discard(int fd, const std::string& path) {
  const auto at = std::find_if(files_.begin(), files_.end(), [fd](const TFile& f) { return f.fd == fd; });
  // A descriptor not tracked here, for example one already flushed, is left alone.
  if (at == files_.end()) return;
  ::close(fd);
  ::unlink(path.c_str());
  files_.erase(at);
}

// Each file is dropped from files_ before a failure is thrown, so the files created earlier stay
// listed and are closed later by the destructor.
void TWriteBack::Flush() {
  while (!files_.empty()) {
    const TFile file = files_.back();
    int error = ::fsync(file.fd) != 0 ? errno : 0;
    if (::close(file.fd) != 0 && error == 0) error = errno;
    files_.pop_back();
    if (error != 0) throw CannotCreateFileError(file.path, std::strerror(error));
  }
}

}  // namespace quill::platform
