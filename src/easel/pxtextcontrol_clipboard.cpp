// TPxTextControl: copy, cut and paste. The clipboard carries the text as
// text/plain (UTF-8, CR LF line ends) and, for pasting back with formats,
// the editor's own block: the n characters, a NUL, then the n format
// records of 280 bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/win1252.h"
#include "easel/pxtextcontrol.h"
#include "easel/pxtextcontrol_clipboard.h"
#include "platform/gui/clipboardtext.h"

namespace quill {

namespace {

constexpr size_t kRecordSize = sizeof(TPxCharFormat);
// No font is this high; a record claiming more is not ours.
constexpr int32_t kMaxFontHeight = 16384;

bool SaneRecord(const TPxCharFormat& f) {
  return f.Alignment <= taJustify && f.Style <= 15 && f.Height != 0 && f.Height >= -kMaxFontHeight &&
         f.Height <= kMaxFontHeight && f.BackBrushStyle <= bsDiagCross;
}

}  // namespace

std::vector<uint8_t> TextMemoBlock(std::string_view text, std::span<const TPxCharFormat> formats) {
  const size_t n = std::min(text.size(), formats.size());
  std::vector<uint8_t> block(n * (kRecordSize + 1) + 1, 0);
  std::memcpy(block.data(), text.data(), n);
  for (size_t i = 0; i < n; ++i) std::memcpy(block.data() + n + 1 + i * kRecordSize, &formats[i], kRecordSize);
  return block;
}

std::optional<TTextMemo> ParseTextMemoBlock(std::span<const uint8_t> block) {
  if (block.empty() || (block.size() - 1) % (kRecordSize + 1) != 0) return std::nullopt;
  const size_t n = (block.size() - 1) / (kRecordSize + 1);
  if (block[n] != 0 || std::memchr(block.data(), 0, n) != nullptr) return std::nullopt;
  TTextMemo memo;
  memo.Text.assign(reinterpret_cast<const char*>(block.data()), n);
  memo.Formats.resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&memo.Formats[i], block.data() + n + 1 + i * kRecordSize, kRecordSize);
    if (!SaneRecord(memo.Formats[i])) return std::nullopt;
  }
  return memo;
}

std::string PlainTextForClipboard(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\0') break;
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return Win1252ToUtf8(crlf);
}

std::string TextFromClipboard(std::string_view utf8) {
  std::string text = Utf8ToWin1252(utf8);
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  std::erase(text, '\r');
  return text;
}

void TPxTextControl::CopyToClipboard() {
  if (!HasSelection()) return;
  const std::string_view selected = Text().substr(static_cast<size_t>(selStart_), static_cast<size_t>(selEnd_ - selStart_));
  std::vector<TPxCharFormat> records;
  records.reserve(selected.size());
  for (int i = selStart_; i < selEnd_; ++i) records.push_back(EffectiveFormat(i));
  SetClipboardText(PlainTextForClipboard(selected), kTextMemoMimeType, TextMemoBlock(selected, records));
}

void TPxTextControl::CutToClipboard() {
  CopyToClipboard();
  DeleteSelection();
  Changed();
}

void TPxTextControl::PasteFromClipboard() {
  DeleteSelection();
  std::optional<TTextMemo> memo;
  if (const auto block = ClipboardData(kTextMemoMimeType)) memo = ParseTextMemoBlock(*block);
  if (memo) {
    // Each character in its own format; the typing format ends as the last one's.
    InsertText(memo->Text, memo->Formats);
  } else if (const auto plain = ClipboardText()) {
    InsertText(TextFromClipboard(*plain));
  }
  Changed();
}

}  // namespace quill
