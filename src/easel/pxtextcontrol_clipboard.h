#pragma once
// The clipboard forms of formatted text, apart from the clipboard itself so
// that they can be checked on their own.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/win1252.h"
#include "easel/pxcharformat.h"

namespace quill {

// The editor's own clipboard format: the text in UTF-16 with a format
// record for each code unit.
constexpr std::string_view kTextMemo2MimeType = "application/x-quillmere-textmemo2";
// The format before it, still pasted: 8-bit text (Windows-1252) with a
// record for each character. Kept work of earlier versions holds it too.
constexpr std::string_view kTextMemoMimeType = "application/x-quillmere-textmemo";

// Text with a value for each of its bytes: a format record or a format index.
template <typename T>
struct TTextWith {
  std::string Text;  // UTF-8
  std::vector<T> Values;
};

// The editor's block for UTF-8 text and a record for each byte of it: the
// text's n UTF-16 code units (little-endian), a NUL unit, then n records
// byte for byte, each that of the first byte of the unit's character;
// n × 282 + 2 bytes.
std::vector<uint8_t> TextMemo2Block(std::string_view text, std::span<const TPxCharFormat> formats);
// The text (as UTF-8, each byte with the record of its character's first
// code unit) of such a block, or nothing when it is not one of ours: its
// size is not n × 282 + 2, unit n is not the first NUL, or a record fails
// SaneCharFormat. A lone surrogate reads as U+FFFD.
std::optional<TTextWith<TPxCharFormat>> ParseTextMemo2Block(std::span<const uint8_t> block);

// The earlier block for n 8-bit characters and their records: the
// characters, a NUL, then the n records byte for byte; n × 281 + 1 bytes.
std::vector<uint8_t> TextMemoBlock(std::string_view text, std::span<const TPxCharFormat> formats);

struct TTextMemo {
  std::string Text;  // Windows-1252
  std::vector<TPxCharFormat> Formats;
};
// The text and records of an earlier block, or nothing when it is not one
// of ours: its size is not n × 281 + 1, byte n is not the first NUL, or a
// record has an alignment above 3, style bits above 15, a brush style that
// names none, or a height of 0 or beyond any font.
std::optional<TTextMemo> ParseTextMemoBlock(std::span<const uint8_t> block);

// Windows-1252 text as UTF-8, each byte of a character's UTF-8 form with
// the value of that character (`values` holds one per character).
template <typename T>
TTextWith<T> Win1252ToUtf8With(std::string_view text, std::span<const T> values) {
  TTextWith<T> out;
  for (size_t i = 0; i < text.size() && i < values.size(); ++i) {
    const std::string character = Win1252ToUtf8(text.substr(i, 1));
    out.Text += character;
    out.Values.insert(out.Values.end(), character.size(), values[i]);
  }
  return out;
}
// Whether a format record read from outside could be one of ours: the
// checks ParseTextMemoBlock makes of each record.
bool SaneCharFormat(const TPxCharFormat& format);

// Text as the clipboard's plain text: line feeds become CR LF, up to the
// first NUL, every other byte as it is (UTF-8).
std::string PlainTextForClipboard(std::string_view text);
// Plain text from the clipboard as the editor inserts it: UTF-8 (U+FFFD for
// each byte that is not), up to the first NUL, without CRs.
std::string TextFromClipboard(std::string_view utf8);

}  // namespace quill
