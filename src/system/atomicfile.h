#pragma once
// Files that appear whole or not at all.
//
// A TAtomicFile writes into a fresh temporary file in the folder of the
// target and renames it over the target on Commit. Until then the target is
// untouched: a failed write, an exception or a crash never leaves a partial
// file under the target's name, and an earlier file of that name survives.
// The committed file gets the mode a newly created file would have (0666
// less the umask), not the temporary file's private 0600. A target that is
// a symbolic link stays one: the file it points to is replaced.
//
// Every error is an EInOutError whose text names the target, never the
// temporary file:  Cannot create file "<target>". <system's reason>
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/errors.h"

namespace quill::platform {

// The error for a file that could not be created or written:
//   Cannot create file "<fileName>". <reason>
EInOutError CannotCreateFileError(const std::string& fileName, const std::string& reason);

class TAtomicFile {
 public:
  // Creates the temporary file beside `target` (a UTF-8 path, relative paths
  // taken from the working folder). Throws when the folder does not exist or
  // takes no new file.
  explicit TAtomicFile(std::string target);
  // Removes the temporary file unless Commit succeeded.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Appends `count` bytes. Throws on any failure (disk full, file too large).
  void Write(const void* data, size_t count);

  // Overwrites bytes already written, at `position` from the start; for
  // headers whose sizes are known only at the end. Throws on failure.
  void WriteAt(uint64_t position, const void* data, size_t count);

  // Bytes appended so far.
  uint64_t Size() const { return size_; }

  // The open temporary file, for libraries that write through a descriptor
  // themselves. They must leave it open; Size() no longer counts their bytes.
  int Descriptor() const { return fd_; }

  // Flushes the data to the disk, gives the file its final mode, closes it
  // and renames it over the target. Throws on failure, after which the
  // temporary file is gone and the target is as it was.
  void Commit();

  const std::string& Target() const { return target_; }
  // The temporary file's name (empty once committed or removed).
  const std::string& TemporaryName() const { return temporary_; }

 private:
  void Discard() noexcept;

  std::string target_;
  std::string destination_;  // the target, or the file its symbolic link names
  std::string temporary_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace quill::platform
