#pragma once
// The backing of an image store: one temporary file, or a file in memory when
// no temporary file can be had, and the blocks of it mapped into memory.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "system/filemapping.h"
#include "system/tempfile.h"

namespace quill {

// What a store maps a block for: reading, writing, or both. The mapping
// itself is read-only in every mode; the bytes are written to the stream.
enum TPxMapMode : uint8_t { pxmmRead = 1, pxmmWrite = 2, pxmmReadWrite = 3 };

using TWritePiece = platform::TemporaryFile::ConstPiece;
using TReadPiece = platform::TemporaryFile::Piece;

// The stream the blocks live in: an unlinked temporary file in the temporary
// folder, or the same kind of file held in memory.
class TPxTemporaryFileStream {
 public:
  // "<temporary folder>/<prefix>-XXXXXXXX.tmp", `size` bytes, deleted when the
  // stream is closed or the process ends. Throws EInOutError
  // ("Unable to create <name>") when the file cannot be created.
  static TPxTemporaryFileStream OnDisk(std::string_view prefix, uint64_t size);
  // A stream of `size` bytes in memory. Throws EOutOfResources.
  static TPxTemporaryFileStream InMemory(std::string_view prefix, uint64_t size);

  const std::string& Name() const { return file_.Name(); }
  bool IsInMemory() const { return inMemory_; }
  uint64_t Size() const { return file_.Size(); }
  // Grows or shrinks the stream. Growing reserves the space, so that a full
  // disk shows here, before anything is written. Throws EInOutError when the
  // disk or memory cannot hold the new size.
  void SetSize(uint64_t size) { file_.Resize(size); }

  // Consecutive bytes from `position` on, gathered from or scattered into
  // pieces of memory. Throw EInOutError.
  void Write(uint64_t position, std::span<const TWritePiece> pieces) { file_.WriteAt(position, pieces); }
  // A write inside the stream's size that may run on another thread while
  // the owner goes on using the stream (but does not shrink it).
  void WriteWithin(uint64_t position, std::span<const TWritePiece> pieces) const {
    file_.WriteWithin(position, pieces);
  }
  void Read(uint64_t position, std::span<const TReadPiece> pieces) const { file_.ReadAt(position, pieces); }

  // Maps `size` bytes from `position` on, read-only.
  platform::FileMapping Map(uint64_t position, uint64_t size) const;

 private:
  TPxTemporaryFileStream(platform::TemporaryFile file, bool inMemory)
      : file_(std::move(file)), inMemory_(inMemory) {}

  platform::TemporaryFile file_;
  bool inMemory_;
};

// One block of the stream mapped into memory, read-only. The mapping shares
// the stream's pages, so what is written into the stream shows in the block;
// unmapping (destroying the block) only releases the memory. Pages are read
// in as they are touched.
class TPxMappedBlock {
 public:
  TPxMappedBlock(platform::FileMapping mapping, uint64_t position)
      : mapping_(std::move(mapping)), position_(position) {}

  const uint8_t* Data() const { return mapping_.Data(); }
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return mapping_.Size(); }

 private:
  platform::FileMapping mapping_;
  uint64_t position_;
};

class TPxFileBuffer {
 public:
  // Creates the stream with `size` bytes: a temporary file named after
  // `prefix` when `useDisk`, else a stream in memory. When the file cannot be
  // created the buffer keeps its blocks in memory instead, and
  // CreationError() tells why.
  TPxFileBuffer(std::string_view prefix, bool useDisk, uint64_t size);

  // The name of the temporary file, or "memory:<prefix>".
  const std::string& FileName() const { return stream_.Name(); }
  bool UsesDisk() const { return !stream_.IsInMemory(); }
  // The error that kept the temporary file from being created; empty when
  // the stream is the file asked for.
  const std::string& CreationError() const { return creationError_; }

  uint64_t Size() const { return stream_.Size(); }
  void SetSize(uint64_t size) { stream_.SetSize(size); }

  void Write(uint64_t position, std::span<const TWritePiece> pieces) { stream_.Write(position, pieces); }
  // See TPxTemporaryFileStream::WriteWithin.
  void WriteWithin(uint64_t position, std::span<const TWritePiece> pieces) const {
    stream_.WriteWithin(position, pieces);
  }
  void Read(uint64_t position, std::span<const TReadPiece> pieces) const { stream_.Read(position, pieces); }

  // Maps `size` bytes from `position` on, read-only. Throws EOutOfResources,
  // or EInOutError for a block outside the stream.
  TPxMappedBlock Map(uint64_t position, uint64_t size) const;

 private:
  static TPxTemporaryFileStream CreateStream(std::string_view prefix, bool useDisk, uint64_t size,
                                             std::string& creationError);

  std::string creationError_;
  TPxTemporaryFileStream stream_;
};

}  // namespace quill
