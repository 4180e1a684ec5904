/*
 * Creates the temporary file behind an image store, on disk or in memory, and maps its blocks.
 * TPxFileBuffer asks for a disk file when told to, falls back to memory when that creation throws,
 * and keeps the error text. Every mapping goes through the stream after a range check.
 */
#include "palettes/pxfilebuffer.h"

#include <limits>
#include <string>

#include "system/errors.h"

namespace quill {

TPxTemporaryFileStream TPxTemporaryFileStream::OnDisk(std::string_view prefix, uint64_t size) {
  return TPxTemporaryFileStream(platform::TemporaryFile::Create(prefix, size), false);
}

TPxTemporaryFileStream TPxTemporaryFileStream::InMemory(std::string_view prefix, uint64_t size) {
  return TPxTemporaryFileStream(platform::TemporaryFile::CreateInMemory(prefix, size), true);
}

platform::FileMapping TPxTemporaryFileStream::Map(uint64_t position, uint64_t size) const {
  // The size must fit size_t so the cast below loses nothing, and a range reaching past the
  // stream's end throws instead of mapping.
  if (size > std::numeric_limits<size_t>::max() || position + size > Size())
    throw EInOutError("Block of " + std::to_string(size) + " bytes at " + std::to_string(position) +
                      " lies outside the temporary file " + Name());
  return platform::FileMapping(file_.Descriptor(), position, static_cast<size_t>(size));
}

// creationError_ is declared before stream_, so it is already constructed when CreateStream writes
// into it.
TPxFileBuffer::TPxFileBuffer(std::string_view prefix, bool useDisk, uint64_t size)
    : stream_(CreateStream(prefix, useDisk, size, creationError_)) {}

TPxTemporaryFileStream TPxFileBuffer::CreateStream(std::string_view prefix, bool useDisk, uint64_t size,
                                                   std::string& creationError) {
  if (useDisk) {
    try {
      return TPxTemporaryFileStream::OnDisk(prefix, size);
    } catch (const EInOutError& error) {
      // No temporary file (the folder is missing, not writable or full): the
      // blocks stay in memory, so nothing stored is lost.
      creationError = error.what();
    }
  }
  // Only EInOutError is caught; a failure of the memory stream propagates out of the constructor.
  return TPxTemporaryFileStream::InMemory(prefix, size);
}

TPxMappedBlock TPxFileBuffer::Map(uint64_t position, uint64_t size) const {
  return TPxMappedBlock(stream_.Map(position, size), position);
}

}  // namespace quill
