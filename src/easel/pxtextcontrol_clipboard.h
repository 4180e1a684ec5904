#pragma once
// The clipboard forms of formatted text, apart from the clipboard itself so
// that they can be checked on their own.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "easel/pxcharformat.h"

namespace quill {

// The editor's own clipboard format.
constexpr std::string_view kTextMemoMimeType = "application/x-quillmere-textmemo";

// The editor's block for n characters and their records: the characters, a
// NUL, then the n records byte for byte; n × 281 + 1 bytes.
std::vector<uint8_t> TextMemoBlock(std::string_view text, std::span<const TPxCharFormat> formats);

struct TTextMemo {
  std::string Text;
  std::vector<TPxCharFormat> Formats;
};
// The text and records of a block from the clipboard, or nothing when it is
// not one of ours: its size is not n × 281 + 1, byte n is not the first NUL,
// or a record has an alignment above 3, style bits above 15, a brush style
// that names none, or a height of 0 or beyond any font.
std::optional<TTextMemo> ParseTextMemoBlock(std::span<const uint8_t> block);
// Whether a format record read from outside could be one of ours: the
// checks ParseTextMemoBlock makes of each record.
bool SaneCharFormat(const TPxCharFormat& format);

// Windows-1252 text as the clipboard's plain text: line feeds become CR LF,
// UTF-8, no NUL.
std::string PlainTextForClipboard(std::string_view text);
// Plain text from the clipboard as the editor inserts it: Windows-1252
// ("?" for characters it lacks), up to the first NUL, without CRs.
std::string TextFromClipboard(std::string_view utf8);

}  // namespace quill
