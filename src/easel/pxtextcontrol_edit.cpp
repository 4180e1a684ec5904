// TPxTextControl: the editing primitives every change of the text goes
// through: inserting and deleting characters, the caret and the selection.
#include <algorithm>

#include "easel/pxtextcontrol.h"

namespace quill {

void TPxTextControl::InsertChar(char c) {
  const auto at = static_cast<size_t>(std::clamp(caret_, 0, TextLength()));
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(at), c);
  // The new character has no format yet: it takes the typing format without
  // giving up a previous one.
  indices_.insert(indices_.begin() + static_cast<std::ptrdiff_t>(at), -1);
  SizeBuffers();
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
  SizeBuffers();
  ClearCaches(index);
  caret_ = std::min(caret_, TextLength());
}

void TPxTextControl::DeleteSelection() {
  if (!HasSelection()) return;
  for (int i = selEnd_ - 1; i >= selStart_; --i) DeleteChar(i);
  caret_ = selStart_;
  selStart_ = selEnd_ = 0;
}

void TPxTextControl::SetCaret(int index) { caret_ = std::clamp(index, 0, TextLength()); }

void TPxTextControl::SetSelection(int start, int end) {
  start = std::clamp(start, 0, TextLength());
  end = std::clamp(end, 0, TextLength());
  if (start >= end) start = end = 0;
  selStart_ = start;
  selEnd_ = end;
}

}  // namespace quill
