/*
 * Converts between Windows-1252 bytes and Unicode one character at a time, with no state beyond a
 * constant table. Win1252ToUtf8 maps each byte to its code point and encodes it with AppendUtf8.
 * Utf8ToWin1252 decodes one UTF-8 sequence at a time with DecodeUtf8 and looks its byte up with
 * UnicodeToWin1252. Only bytes 0x80..0x9F go through the table; every other byte is its own code
 * point.
 */
#include "common/win1252.h"

#include <array>
#include <cstdint>

namespace quill {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point's size picks one to four bytes; for example, 0xE9 gives 0xC0 | 3 = 0xC3, then
// 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i], advancing i; nothing when malformed.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& i) {
  // The caller keeps i below text.size(). The lead byte's high bits give the number of
  // continuation bytes, and its low bits give the top of the code point.
  const auto lead = static_cast<uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t code;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int k = 0; k < extra; ++k) {
    // On a short or broken sequence, i stays past the bytes already consumed, so decoding resumes
    // there.
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
  }
  return code;
}

}  // namespace

char32_t Win1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

std::optional<unsigned char> UnicodeToWin1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<unsigned char>(code);
  // A linear search of the 32 entries; index i stands for byte 0x80 + i.
  for (size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == code) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::string Win1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Win1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToWin1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  // Each step consumes at least the lead byte and appends exactly one byte.
  while (i < text.size()) {
    const auto code = DecodeUtf8(text, i);
    const auto byte = code ? UnicodeToWin1252(*code) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : replacement;
  }
  return out;
}

}  // namespace quill
