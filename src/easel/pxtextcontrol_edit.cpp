// TPxTextControl: the editing primitives every change of the text goes
// through: inserting and deleting characters, the caret and the selection.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "easel/pxtextcontrol.h"

namespace quill {

void TPxTextControl::InsertChar(char c) {
  const auto at = static_cast<size_t>(std::clamp(caret_, 0, TextLength()));
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(at), c);
  // The new character has no format yet: it takes the typing format without
  // giving up a previous one.
  indices_.insert(indices_.begin() + static_cast<std::ptrdiff_t>(at), -1);
  TextEdited(at, 0, 1);
  SetCharFormat(static_cast<int>(at), typingFormat_);
  ClearCaches(static_cast<int>(at));
  caret_ = static_cast<int>(at) + 1;
}

void TPxTextControl::DeleteChar(int index) {
  if (index < 0 || index >= TextLength()) return;
  const auto at = static_cast<size_t>(index);
  const int32_t format = indices_[at];
  if (format >= 0 && static_cast<size_t>(format) < formats_.size()) --formats_[static_cast<size_t>(format)].UseCount;
  text_.erase(at, 1);
  indices_.erase(indices_.begin() + static_cast<std::ptrdiff_t>(at));
  TextEdited(at, 1, 0);
  ClearCaches(index);
  caret_ = std::min(caret_, TextLength());
}

void TPxTextControl::DeleteRange(int from, int to) {
  from = std::clamp(from, 0, TextLength());
  to = std::clamp(to, from, TextLength());
  if (from == to) return;
  for (int i = from; i < to; ++i) {
    const int32_t format = indices_[static_cast<size_t>(i)];
    if (format >= 0 && static_cast<size_t>(format) < formats_.size()) --formats_[static_cast<size_t>(format)].UseCount;
  }
  text_.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
  indices_.erase(indices_.begin() + from, indices_.begin() + to);
  TextEdited(static_cast<size_t>(from), static_cast<size_t>(to - from), 0);
  ClearCaches(from);
  caret_ = std::min(caret_, TextLength());
}

void TPxTextControl::DeleteSelection() {
  if (!HasSelection()) return;
  DeleteRange(selStart_, selEnd_);
  caret_ = selStart_;
  selStart_ = selEnd_ = 0;
}

void TPxTextControl::SetCaret(int index) {
  caret_ = std::clamp(index, 0, TextLength());
  Invalidate();
}

void TPxTextControl::SetSelection(int start, int end) {
  start = std::clamp(start, 0, TextLength());
  end = std::clamp(end, 0, TextLength());
  if (start >= end) start = end = 0;
  selStart_ = start;
  selEnd_ = end;
  Invalidate();
}

}  // namespace quill

namespace quill {

namespace {

// One unit up or down in the font height convention, never 0, held at the
// ends of the range.
int32_t StepHeight(int32_t h, bool grow) {
  const int64_t wider = h < 0 ? int64_t{h} - 1 : int64_t{h} + 1;
  const int64_t narrower = h < 0 ? int64_t{h} + 1 : int64_t{h} - 1;
  const int64_t next = std::clamp<int64_t>(grow ? wider : narrower, INT32_MIN, INT32_MAX);
  return next == 0 ? 1 : static_cast<int32_t>(next);
}

}  // namespace

void TPxTextControl::Changed() {
  Invalidate();
  if (OnChange) OnChange(this);
}

void TPxTextControl::TypingFormatFromCaret() {
  if (text_.empty() || formats_.empty()) return;
  const int i = std::clamp(caret_ - 1, 0, TextLength() - 1);
  typingFormat_ = EffectiveFormat(i);
}

void TPxTextControl::CaretMoved(int old, bool shift) {
  const int now = caret_;
  if (!shift) {
    selStart_ = selEnd_ = 0;
  } else if (!HasSelection()) {
    selStart_ = std::min(old, now);
    selEnd_ = std::max(old, now);
  } else if (now > old) {
    if (selEnd_ < now)
      selEnd_ = now;
    else
      selStart_ = now;
  } else {
    if (now < selStart_)
      selStart_ = now;
    else
      selEnd_ = now;
  }
  if (selEnd_ < selStart_) std::swap(selStart_, selEnd_);
  if (selStart_ == selEnd_) selStart_ = selEnd_ = 0;
  TypingFormatFromCaret();
}

// --- word and line targets ----------------------------------------------------

// Both moves step one character at least, then over blanks, then over the
// characters of a word: left to the word's start, right to its end (where
// a blank or the next word follows). A word right never reaches the end of
// the text: it stops before the last character.
int TPxTextControl::WordLeft(int index) const {
  const int length = TextLength();
  const int second = NextCluster(0);
  int i = PreviousCluster(std::min(index, length));
  while (i > second && IsWordBlank(i)) i = PreviousCluster(i);
  while (i > 0 && !IsWordBlank(PreviousCluster(i)) && !WordBreakBefore(i)) i = PreviousCluster(i);
  return i;
}

int TPxTextControl::WordRight(int index) const {
  const int length = TextLength();
  int i = NextCluster(index);
  while (i < length && IsWordBlank(i)) i = NextCluster(i);
  while (i < length && !IsWordBlank(i) && !WordBreakBefore(i)) i = NextCluster(i);
  return std::min(i, PreviousCluster(length));
}

int TPxTextControl::WordEnd(int start) const {
  const int length = TextLength();
  int i = start;
  while (i < length && IsWordBlank(i)) i = NextCluster(i);
  // Blanks up to the end: the first of them alone.
  if (i == length) return NextCluster(start);
  do i = NextCluster(i);
  while (i < length && !IsWordBlank(i) && !WordBreakBefore(i));
  return i;
}

int TPxTextControl::LineStart() const {
  int i = caret_;
  while (i > 0 && CharLineTop(i - 1) >= caretTop_) --i;
  return i;
}

int TPxTextControl::LineEnd() const {
  const int length = TextLength();
  int i = caret_;
  while (i < length && CharLineTop(i) == caretTop_) ++i;
  if (i < length) i = PreviousCluster(i);
  return i;
}

// The line moves and the mouse step from character to character: the
// bytes after a cluster's first one are no places for the caret.
int TPxTextControl::LineUp() const {
  const auto back = [&](int i) { return i <= 0 ? -1 : PreviousCluster(i); };
  int found = back(caret_);
  while (found >= 0 && CharLineTop(found) >= caretTop_) found = back(found);
  if (found < 0) return -1;
  const int line = CharLineTop(found);
  int i = found;
  while (i > 0 && CharX(i) > caretX_) i = PreviousCluster(i);
  const int next = NextCluster(i);
  if (CharLineTop(next) == CharLineTop(i) && std::abs(CharX(next) - caretX_) < std::abs(CharX(i) - caretX_)) i = next;
  if (CharLineTop(i) != line) i = found;
  return i;
}

int TPxTextControl::LineDown() const {
  const int length = TextLength();
  const auto forward = [&](int i) { return i >= length ? length + 1 : NextCluster(i); };
  int found = caret_;
  while (found <= length && CharLineTop(found) == caretTop_) found = forward(found);
  if (found > length) return -1;
  const int line = CharLineTop(found);
  int i = found;
  while (i < length && CharX(i) < caretX_) i = NextCluster(i);
  const int previous = PreviousCluster(i);
  if (i > 0 && CharLineTop(previous) == CharLineTop(i) &&
      std::abs(CharX(previous) - caretX_) < std::abs(CharX(i) - caretX_))
    i = previous;
  if (CharLineTop(i) != line) i = found;
  return i;
}

// (x, y) is a logical client point; the positions of the last layout are in
// device pixels.
int TPxTextControl::CaretFromPoint(int x, int y) const {
  x = Device().Edge(x);
  y = Device().Edge(y);
  const int length = TextLength();
  const auto back = [&](int i) { return i <= 0 ? -1 : PreviousCluster(i); };
  int i = 0;
  while (i < length && CharLineTop(i) < y) i = NextCluster(i);
  if (CharLineTop(i) >= y) i = back(i);
  while (i >= 0 && x < CharX(i) - 1) i = back(i);
  return std::clamp(i, 0, length);
}

// --- formatting -----------------------------------------------------------------

template <typename Change>
void TPxTextControl::ChangeSelectedFormats(Change change) {
  if (!HasSelection()) return;
  for (int i = selStart_; i < selEnd_; ++i) {
    TPxCharFormat f = EffectiveFormat(i);
    change(f);
    SetCharFormat(i, f);
  }
  ClearCaches(selStart_);
}

void TPxTextControl::ApplyFont(const TPxFont& font) {
  const auto apply = [&](TPxCharFormat& f) {
    SetFaceName(f, font.LogFont.Face());
    f.Height = font.LogFont.Height;
    f.Style = static_cast<uint8_t>((font.LogFont.Weight >= fwBold ? fsBold : 0) | (font.LogFont.Italic ? fsItalic : 0) |
                                   (font.LogFont.Underline ? fsUnderline : 0) |
                                   (font.LogFont.StrikeOut ? fsStrikeOut : 0));
    f.Color = font.Color;
  };
  ChangeSelectedFormats(apply);
  apply(typingFormat_);
  Changed();
}

void TPxTextControl::ApplyBackColor(TColor color) {
  const auto apply = [&](TPxCharFormat& f) { f.BackColor = color; };
  ChangeSelectedFormats(apply);
  apply(typingFormat_);
  Changed();
}

void TPxTextControl::ToggleStyle(uint8_t bit) {
  if (!HasSelection()) {
    typingFormat_.Style ^= bit;
    return;
  }
  const uint8_t style = EffectiveFormat(selStart_).Style ^ bit;
  ChangeSelectedFormats([&](TPxCharFormat& f) { f.Style = style; });
  Changed();
}

void TPxTextControl::GrowFont(bool grow) {
  const auto apply = [&](TPxCharFormat& f) { f.Height = StepHeight(f.Height, grow); };
  ChangeSelectedFormats(apply);
  apply(typingFormat_);
  Changed();
}

std::pair<int, int> TPxTextControl::CaretParagraph() const {
  const size_t caret = static_cast<size_t>(std::clamp(caret_, 0, TextLength()));
  const size_t before = caret == 0 ? std::string::npos : text_.rfind('\n', caret - 1);
  const size_t first = before == std::string::npos ? 0 : before + 1;
  const size_t feed = text_.find('\n', caret);
  // The paragraph's own line feed is its last line's last character, whose
  // alignment that line takes, so it changes with the paragraph.
  const size_t end = feed == std::string::npos ? text_.size() : feed + 1;
  return {static_cast<int>(first), static_cast<int>(end)};
}

void TPxTextControl::ApplyAlignment(uint8_t alignment) {
  const auto [first, end] = CaretParagraph();
  for (int i = first; i < end; ++i) {
    TPxCharFormat f = EffectiveFormat(i);
    f.Alignment = alignment;
    SetCharFormat(i, f);
  }
  ClearCaches(first);
  typingFormat_.Alignment = alignment;
  Changed();
}

TPxMemoEditCharInfo TPxTextControl::CurrentCharInfo() const {
  TPxMemoEditCharInfo info;
  info.Font.LogFont.SetFace(FaceNameOf(typingFormat_));
  info.Font.LogFont.Height = typingFormat_.Height;
  info.Font.LogFont.Weight = (typingFormat_.Style & fsBold) ? fwBold : fwNormal;
  info.Font.LogFont.Italic = (typingFormat_.Style & fsItalic) ? 1 : 0;
  info.Font.LogFont.Underline = (typingFormat_.Style & fsUnderline) ? 1 : 0;
  info.Font.LogFont.StrikeOut = (typingFormat_.Style & fsStrikeOut) ? 1 : 0;
  info.Font.Color = typingFormat_.Color;
  info.Alignment = typingFormat_.Alignment;
  return info;
}

void TPxTextControl::ApplyCharInfo(const TPxMemoEditCharInfo& info) {
  ApplyFont(info.Font);
  if (info.Alignment != typingFormat_.Alignment) ApplyAlignment(info.Alignment);
  Changed();
  TakeFocusBack();
}

void TPxTextControl::InsertText(std::string_view text, std::span<const TPxCharFormat> formats) {
  if (text.empty()) return;
  // The whole run at once: text after the caret moves only once, however
  // long the run.
  const auto at = static_cast<size_t>(std::clamp(caret_, 0, TextLength()));
  text_.insert(at, text);
  indices_.insert(indices_.begin() + static_cast<std::ptrdiff_t>(at), text.size(), -1);
  TextEdited(at, 0, text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (i < formats.size()) {
      typingFormat_ = formats[i];
      typingFormat_.UseCount = 0;
    }
    SetCharFormat(static_cast<int>(at + i), typingFormat_);
  }
  ClearCaches(static_cast<int>(at));
  caret_ = static_cast<int>(at + text.size());
}

}  // namespace quill
