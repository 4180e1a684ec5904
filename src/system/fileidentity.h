#pragma once
// Telling whether a file is still the one read earlier, without reading it:
// the device and inode it lives at, its size, and the times of the last
// change to its data and to its inode (the second moves with every change
// and cannot be set back by a user).
#include <cstdint>
#include <optional>
#include <string>

#include "system/atomicfile.h"

namespace quill::platform {

struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint64_t Size = 0;
  int64_t ModifiedNs = 0;
  int64_t ChangedNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// The identity of the plain file at `path` (links followed); none for
// anything else or a file that cannot be reached.
std::optional<TFileIdentity> IdentityOfFile(const std::string& path);

// Appends the bytes of the file at `path` to `target` when that file is the
// one `identity` describes, before the copy and after it; false otherwise,
// or when it cannot be read (the caller then discards `target`). Throws as
// TAtomicFile does when `target` cannot be written.
bool CopyFileIfUnchanged(const std::string& path, const TFileIdentity& identity, TAtomicFile& target);

// The bytes of the file at `path` when it is the one `identity` describes,
// before the read and after it, and holds at most `maxBytes`; none
// otherwise.
std::optional<std::string> ReadFileIfUnchanged(const std::string& path, const TFileIdentity& identity,
                                               uint64_t maxBytes);

}  // namespace quill::platform
