// TPxVectView: lending a text object to the in-place editor and taking its
// text back.
#include "common/pxfont.h"
#include "easel/pxvectview.h"

namespace quill {

void TPxVectView::OpenTextEditor(int hobj) {
  const int slot = SlotOf(hobj);
  if (slot < 0 || slot == edited_) return;
  TPxVObject& object = *slots_[slot];
  if (object.Kind != pxvkText || !object.TextEditable) return;
  // Closing the previous edit first returns that object's text before this one is taken.
  CloseTextEditor();

  TPxTextControl& editor = *editor_;
  // The text and its formats move into the editor. The object holds none of them until
  // CloseTextEditor moves them back.
  editor.SetText(std::move(object.Text));
  editor.SetCharFormatIndices(std::move(object.CharFormatIndices));
  editor.SetCharFormats(std::move(object.CharFormats));
  // Moved-from containers are reset explicitly, because a moved-from optional stays engaged.
  object.Text.reset();
  object.CharFormatIndices.clear();
  object.CharFormats.clear();
  editor.SetZoom(ZoomPercent() / 100);
  editor.SetMargins(object.TextMargins);
  editor.SetFont(TPxFont{object.Font.value_or(TPxLogFont{}), object.PenColor});
  editor.SetCharBrush({object.BrushColor, object.TextCharBrushStyle});
  editor.SetAlignment(object.TextAlignment);
  editor.SetBoxBrush({object.BrushColor, object.BrushStyle});
  editor.SetDrawingAlpha(false);
  editor.SetLockFont(object.TextLockFont);
  editor.SetAutoGrow(object.TextAutoGrow);
  editor.SetExtraLineSpacing(object.ExtraLineSpacing);
  editor.SetBorderPen({object.TextBorderColor, object.TextBorderStyle});
  editor.SetFixedLineHeight(object.FixedLineHeight);
  editor.PrepareText();
  editor.SetBorderStyle(bsNone);
  editor.SetVisible(true);
  // edited_ is set only once the editor is ready.
  edited_ = slot;
}

TPxMemoEditCharInfo TPxVectView::CurrentCharInfo() const {
  if (edited_ < 0) return TPxMemoEditCharInfo{};
  return editor_->CurrentCharInfo();
}

void TPxVectView::ApplyCharInfo(const TPxMemoEditCharInfo& info) {
  if (edited_ >= 0) editor_->ApplyCharInfo(info);
}

void TPxVectView::CloseTextEditor() {
  if (edited_ < 0) return;
  TPxTextControl& editor = *editor_;
  const int slot = edited_;
  // edited_ is cleared before the text goes back, so any call made meanwhile sees no edit open.
  edited_ = -1;
  editor.RemoveUnusedFormats();
  if (slot < static_cast<int>(slots_.size()) && slots_[slot]) {
    TPxVObject& object = *slots_[slot];
    object.Text = editor.TakeText();
    object.CharFormatIndices = editor.TakeCharFormatIndices();
    object.CharFormats = editor.TakeCharFormats();
  } else {
    // When the object is gone, its text is taken and dropped so the editor starts empty next time.
    editor.TakeText();
    editor.TakeCharFormatIndices();
    editor.TakeCharFormats();
  }
  editor.SetBackgroundPicture(nullptr);
  editor.SetVisible(false);
}

}  // namespace quill
