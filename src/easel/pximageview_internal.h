#pragma once
// Helpers shared by the TPxImageView source files.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace quill::imageview {

// Client positions are ints; wider intermediate results saturate into range.
inline int ClampToInt(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace quill::imageview
