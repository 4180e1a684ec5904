#pragma once
// The built-in press profile, embedded by the build from
// profile/coated-fogra39l.icc.z: the profile's byte size (32-bit
// little-endian), then the profile compressed with zlib.
#include <cstddef>
#include <cstdint>

namespace quill {
extern const uint8_t kCmykProfileData[];
extern const size_t kCmykProfileDataSize;
}  // namespace quill
