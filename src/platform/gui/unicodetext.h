#pragma once
// Unicode text where the program meets it. The program's text is UTF-8;
// these are the conversions that never fail (what is not valid becomes
// U+FFFD) and the places where one character as a reader sees it (a
// grapheme cluster: "é" written as e plus a combining accent, a flag, a
// family of emoji joined by zero-width joiners) begins and ends.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// The length of the valid UTF-8 sequence that starts at byte `at` of
// `text` (1 to 4), or 0 when the byte there starts none: a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate or
// a code point above U+10FFFF.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// `bytes` with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD; valid text comes back unchanged.
std::string ValidUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// A font's face name as its record keeps it: UTF-8 when its bytes are valid
// UTF-8, else 8-bit Windows-1252 as records held names before; as UTF-8.
std::string FaceNameText(std::string_view bytes);
// The longest start of `utf8` of at most `maxBytes` bytes that ends
// between two code points.
std::string Utf8Prefix(std::string_view utf8, size_t maxBytes);

// Between UTF-8 and UTF-16; a lone surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Byte offsets in `utf8` (valid UTF-8) at which grapheme clusters begin,
// and its size: 0 and size() always, the boundaries between them in order.
std::vector<size_t> GraphemeBoundaries(std::string_view utf8);

// Byte offsets in `utf8` (valid UTF-8) where a line may break between two
// characters of which one at least is written in ideographs or syllables
// without spaces between words (Han, Hiragana, Katakana, Hangul, Bopomofo),
// as Unicode's line breaking allows there: Chinese, Japanese and Korean
// text wraps between its characters. In order, never 0 or size().
std::vector<size_t> IdeographicBreaks(std::string_view utf8);

// Byte offsets in `utf8` (valid UTF-8) where Unicode's word boundaries
// fall: around each word, each run of spaces, each punctuation mark, each
// emoji and each ideograph (words of Chinese and Japanese are not told
// apart, their characters are). In order, never 0 or size().
std::vector<size_t> WordBoundaries(std::string_view utf8);

// Whether the code point that starts at byte `at` of `utf8` is white space
// of any kind (a blank, a no-break or ideographic space, a line end).
bool IsSpaceAt(std::string_view utf8, size_t at);

}  // namespace quill
