#pragma once
// Base64 (RFC 4648, with padding) for bytes kept in text, such as records
// and text in a JSON manifest.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

std::string Base64Encode(const void* data, size_t size);
inline std::string Base64Encode(std::string_view bytes) { return Base64Encode(bytes.data(), bytes.size()); }
// The bytes, or nothing when `text` holds anything but the alphabet and
// padding where padding may stand. Padding may be left out.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace quill
