#pragma once
// Unicode text where the program meets it: conversions between UTF-8 and
// UTF-16 that never fail (what is not valid becomes U+FFFD), and the places
// where one character as a reader sees it (a grapheme cluster: "é" written
// as e plus a combining accent, a flag, a family of emoji joined by
// zero-width joiners) begins and ends.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// `bytes` with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD; valid text comes back unchanged.
std::string ValidUtf8(std::string_view bytes);

// Byte offsets in `utf8` (valid UTF-8) at which grapheme clusters begin,
// and its size: 0 and size() always, the boundaries between them in order.
std::vector<size_t> GraphemeBoundaries(std::string_view utf8);

}  // namespace quill
