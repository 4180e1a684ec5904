#pragma once
// Facts about the machine the program runs on.
#include <cstdint>
#include <optional>
#include <string>

namespace quill::platform {

// Number of processor cores available to the process; 1 when it cannot be read.
int ProcessorCount();

// Total physical memory in bytes, or nothing when it cannot be read.
std::optional<uint64_t> TotalPhysicalMemory();

// Physical memory not in use now, in bytes, or nothing when it cannot be read.
std::optional<uint64_t> AvailablePhysicalMemory();

// Bytes an unprivileged process may still write on the file system that
// holds `path`, or nothing when it cannot be read.
std::optional<uint64_t> FreeDiskSpace(const std::string& path);

}  // namespace quill::platform
