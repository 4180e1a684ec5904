#pragma once
// Facts about the machine the program runs on.
#include <cstdint>
#include <optional>

namespace quill::platform {

// Number of processor cores available to the process; 1 when it cannot be read.
int ProcessorCount();

// Total physical memory in bytes, or nothing when it cannot be read.
std::optional<uint64_t> TotalPhysicalMemory();

}  // namespace quill::platform
