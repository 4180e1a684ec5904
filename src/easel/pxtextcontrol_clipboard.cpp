// TPxTextControl: copy, cut and paste. The clipboard carries the text as
// text/plain (UTF-8, CR LF line ends) and, for pasting back with formats,
// the editor's own block: the text's n UTF-16 code units, a NUL unit, then
// n format records of 280 bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "easel/pxtextcontrol.h"
#include "easel/pxtextcontrol_clipboard.h"
#include "platform/gui/clipboardtext.h"
#include "platform/gui/unicodetext.h"

namespace quill {

namespace {

// Records are copied byte for byte, so the block layout follows the in-memory size of
// TPxCharFormat; each UTF-16 unit costs kRecordSize + 2 bytes in a block.
constexpr size_t kRecordSize = sizeof(TPxCharFormat);
// No font is this high; a record claiming more is not ours.
constexpr int32_t kMaxFontHeight = 16384;
// Stands in for a byte that starts no valid UTF-8 sequence and for a lone surrogate read back from
// a block.
constexpr char32_t kReplacement = 0xFFFD;

// The code point of the valid UTF-8 sequence of `n` bytes at `at`.
char32_t DecodeUtf8(std::string_view text, size_t at, size_t n) {
  // Going through unsigned char keeps bytes of 0x80 and above from sign-extending into the code
  // point.
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + k])); };
  switch (n) {
    case 1: return b(0);
    // For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // For example U+1F600 gives F0 9F 98 80.
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// Height may be negative or positive but not 0, and its size must lie within kMaxFontHeight.
bool SaneCharFormat(const TPxCharFormat& f) {
  return f.Alignment <= taJustify && f.Style <= 15 && f.Height != 0 && f.Height >= -kMaxFontHeight &&
         f.Height <= kMaxFontHeight && f.BackBrushStyle <= bsDiagCross;
}

std::vector<uint8_t> TextMemo2Block(std::string_view text, std::span<const TPxCharFormat> formats) {
  std::vector<char16_t> units;
  std::vector<const TPxCharFormat*> records;
  // Formats are indexed by byte, so a multi-byte character takes the record of its first byte;
  // text past the end of formats is dropped.
  for (size_t i = 0; i < text.size() && i < formats.size();) {
    const size_t n = Utf8SequenceLength(text, i);
    const char32_t c = n == 0 ? kReplacement : DecodeUtf8(text, i, n);
    // A NUL ends the text, since a NUL unit marks the end of the block and the parser rejects an
    // earlier one.
    if (c == 0) break;
    // For example U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00;
    // both units get the same record.
    if (c >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      records.insert(records.end(), 2, &formats[i]);
    } else {
      units.push_back(static_cast<char16_t>(c));
      records.push_back(&formats[i]);
    }
    // An invalid byte (length 0) still advances by one and becomes one U+FFFD unit.
    i += std::max<size_t>(n, 1);
  }
  const size_t count = units.size();
  // The zero fill already supplies the NUL unit at index count.
  std::vector<uint8_t> block(count * (kRecordSize + 2) + 2, 0);
  for (size_t k = 0; k < count; ++k) {
    // Low byte first: the units are little-endian.
    block[2 * k] = static_cast<uint8_t>(units[k] & 0xFF);
    block[2 * k + 1] = static_cast<uint8_t>(units[k] >> 8);
    std::memcpy(block.data() + 2 * count + 2 + k * kRecordSize, records[k], kRecordSize);
  }
  return block;
}

std::optional<TTextWith<TPxCharFormat>> ParseTextMemo2Block(std::span<const uint8_t> block) {
  if (block.size() < 2 || (block.size() - 2) % (kRecordSize + 2) != 0) return std::nullopt;
  const size_t count = (block.size() - 2) / (kRecordSize + 2);
  const auto unit = [&](size_t k) { return static_cast<char16_t>(block[2 * k] | block[2 * k + 1] << 8); };
  // With the check at 97, unit count must be the first NUL.
  if (unit(count) != 0) return std::nullopt;
  std::vector<TPxCharFormat> records(count);
  for (size_t k = 0; k < count; ++k) {
    if (unit(k) == 0) return std::nullopt;
    std::memcpy(&records[k], block.data() + 2 * count + 2 + k * kRecordSize, kRecordSize);
    if (!SaneCharFormat(records[k])) return std::nullopt;
  }
  TTextWith<TPxCharFormat> memo;
  for (size_t k = 0; k < count;) {
    char32_t c = unit(k);
    size_t used = 1;
    // A paired character takes the record of its high unit; the low unit's record is unused.
    if (IsHighSurrogate(unit(k)) && k + 1 < count && IsLowSurrogate(unit(k + 1))) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      used = 2;
    } else if (IsHighSurrogate(unit(k)) || IsLowSurrogate(unit(k))) {
      c = kReplacement;
    }
    const size_t before = memo.Text.size();
    AppendUtf8(memo.Text, c);
    // One copy of the record for each UTF-8 byte the character produced, so Values stays as long
    // as Text.
    memo.Values.insert(memo.Values.end(), memo.Text.size() - before, records[k]);
    k += used;
  }
  return memo;
}

std::vector<uint8_t> TextMemoBlock(std::string_view text, std::span<const TPxCharFormat> formats) {
  // The shorter of text and formats sets n; the rest of the longer one is not written.
  const size_t n = std::min(text.size(), formats.size());
  std::vector<uint8_t> block(n * (kRecordSize + 1) + 1, 0);
  std::memcpy(block.data(), text.data(), n);
  for (size_t i = 0; i < n; ++i) std::memcpy(block.data() + n + 1 + i * kRecordSize, &formats[i], kRecordSize);
  return block;
}

std::optional<TTextMemo> ParseTextMemoBlock(std::span<const uint8_t> block) {
  if (block.empty() || (block.size() - 1) % (kRecordSize + 1) != 0) return std::nullopt;
  const size_t n = (block.size() - 1) / (kRecordSize + 1);
  // Byte n must be the terminator and no earlier byte may be NUL.
  if (block[n] != 0 || std::memchr(block.data(), 0, n) != nullptr) return std::nullopt;
  TTextMemo memo;
  memo.Text.assign(reinterpret_cast<const char*>(block.data()), n);
  memo.Formats.resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&memo.Formats[i], block.data() + n + 1 + i * kRecordSize, kRecordSize);
    if (!SaneCharFormat(memo.Formats[i])) return std::nullopt;
  }
  return memo;
}

std::string PlainTextForClipboard(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\0') break;
    // Each LF gets a CR before it, so "a\nb" becomes "a\r\nb".
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

std::string TextFromClipboard(std::string_view utf8) {
  std::string text = ValidUtf8(utf8);
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  // Every CR is dropped, so CR LF becomes LF and a lone CR vanishes.
  std::erase(text, '\r');
  return text;
}

void TPxTextControl::CopyToClipboard() {
  if (!HasSelection()) return;
  const std::string_view selected = Text().substr(static_cast<size_t>(selStart_), static_cast<size_t>(selEnd_ - selStart_));
  std::vector<TPxCharFormat> records;
  records.reserve(selected.size());
  // One effective format per byte of the selection, matching the byte indexing TextMemo2Block
  // expects.
  for (int i = selStart_; i < selEnd_; ++i) records.push_back(EffectiveFormat(i));
  // Only the plain text and the new block are written; the older block is read but never put on
  // the clipboard here.
  SetClipboardText(PlainTextForClipboard(selected), kTextMemo2MimeType, TextMemo2Block(selected, records));
}

void TPxTextControl::CutToClipboard() {
  // The copy must come first, while the selection still exists.
  CopyToClipboard();
  DeleteSelection();
  Changed();
}

void TPxTextControl::PasteFromClipboard() {
  // Pasting replaces the selection; then the new block, the older block converted from
  // Windows-1252, and plain text are tried in that order, a block that fails to parse falling
  // through to the next.
  DeleteSelection();
  std::optional<TTextWith<TPxCharFormat>> memo;
  if (const auto block = ClipboardData(kTextMemo2MimeType)) memo = ParseTextMemo2Block(*block);
  if (!memo)
    if (const auto block = ClipboardData(kTextMemoMimeType))
      if (const auto old = ParseTextMemoBlock(*block))
        memo = Win1252ToUtf8With<TPxCharFormat>(old->Text, old->Formats);
  if (memo) {
    // Each character in its own format; the typing format ends as the last one's.
    InsertText(memo->Text, memo->Values);
  } else if (const auto plain = ClipboardText()) {
    // Plain text carries no formats, so every inserted byte takes the typing format.
    InsertText(TextFromClipboard(*plain));
  }
  Changed();
}

}  // namespace quill
