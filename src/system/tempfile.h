#pragma once
// Temporary files that vanish on their own.
//
// A temporary file is created under a fresh name in the temporary folder and
// unlinked at once: its data lives as long as the descriptor is open, and the
// system reclaims it when the file is closed or the process ends, crash
// included.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quill::platform {

// The folder temporary files go to: the application-wide override when one is
// set, else $TMPDIR, else /tmp.
std::string TemporaryDirectory();

// Sets (or, with an empty path, clears) the application-wide override folder.
void SetTemporaryDirectoryOverride(std::string path);

class TemporaryFile {
 public:
  // Creates "<folder>/<prefix>-XXXXXXXX.tmp", where XXXXXXXX are eight
  // upper-case hexadecimal digits of a random number from 0 to 2147483646,
  // drawn again until no file of that name exists. The file is opened for
  // reading and writing by this process only, sized to `initialSize` bytes
  // with the disk space reserved, and unlinked.
  // Throws EInOutError("Unable to create <name>") when it cannot be created.
  static TemporaryFile Create(std::string_view prefix, uint64_t initialSize = 0);

  // Creates a file of the same kind that lives in memory only (swappable,
  // never in a folder), for when no folder can take a temporary file. Its
  // name is "memory:<prefix>". Throws EOutOfResources when it cannot be had.
  static TemporaryFile CreateInMemory(std::string_view prefix, uint64_t initialSize = 0);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  int Descriptor() const { return fd_; }
  // The name the file was created under (no longer present in the folder).
  const std::string& Name() const { return name_; }
  uint64_t Size() const { return size_; }

  // Grows (reserving disk space) or shrinks the file.
  // Throws EInOutError when the disk cannot hold the new size.
  void Resize(uint64_t size);

  // Positional reads and writes of exactly `count` bytes.
  // Throw EInOutError on failure (disk full, short read).
  void WriteAt(uint64_t position, const void* data, size_t count);
  void ReadAt(uint64_t position, void* data, size_t count) const;

  // The same for consecutive bytes of the file gathered from, or scattered
  // into, several pieces of memory in turn, in as few calls as the system
  // allows.
  struct Piece {
    void* data;
    size_t size;
  };
  struct ConstPiece {
    const void* data;
    size_t size;
  };
  void WriteAt(uint64_t position, std::span<const ConstPiece> pieces);
  void ReadAt(uint64_t position, std::span<const Piece> pieces) const;
  // The same write for bytes that lie inside the file's current size. It
  // changes nothing in this object, so one thread may write a block this
  // way while another grows the file, maps it, or reads and writes other
  // parts of it.
  void WriteWithin(uint64_t position, std::span<const ConstPiece> pieces) const;

 private:
  TemporaryFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void Close() noexcept;
  // Writes the pieces from `position` on; returns where the write ended.
  uint64_t WritePieces(uint64_t position, std::span<const ConstPiece> pieces) const;

  int fd_ = -1;
  std::string name_;
  uint64_t size_ = 0;
};

}  // namespace quill::platform
