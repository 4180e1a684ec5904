#pragma once
// Texts of the program are 8-bit Windows-1252 strings; they are converted to
// and from Unicode only where they meet the platform.
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// The Unicode code point of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control
// characters of the same value, as the platform's own conversion does.
char32_t Win1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or nothing when it has none.
std::optional<unsigned char> UnicodeToWin1252(char32_t code);

std::string Win1252ToUtf8(std::string_view text);

// Characters without a Windows-1252 byte become `replacement`; malformed
// UTF-8 sequences count as one such character each.
std::string Utf8ToWin1252(std::string_view text, char replacement = '?');

}  // namespace quill
