// TPxVectView: handing a text object over to the in-place editor and taking
// it back. The editor is a child window laid over the object's box; it
// follows every update and view change of the easel while it is open, and
// closes on Esc, a press on the easel, a change of tool, the removal of
// objects and a resize of the easel.
#include <algorithm>

#include "common/numbers.h"
#include "easel/pxvectview.h"

namespace quill {

void TPxVectView::StartTextEdit(int hobj) {
  const int slot = SlotOf(hobj);
  if (slot < 0 || slot == edited_) return;
  const TPxVObject& object = *slots_[slot];
  if (object.Kind != pxvkText || !object.TextEditable) return;
  EndTextEdit();
  if (SlotOf(slot) != slot) return;  // a handler removed it

  OpenTextEditor(slot);
  TPxTextControl& editor = *editor_;
  editor.SetBounds(0, 0);  // sized afresh for this object
  editor.OnKeyDown = [this](TPxView*, uint16_t& key, TShiftState shift) {
    if (OnTextKeyDown) OnTextKeyDown(this, key, shift);
    if (key == VK_ESCAPE) EndTextEdit();
  };
  // Auto-grow makes the editor taller as the text grows: its window follows.
  editor.OnResize = [this](TPxView*) { PlaceTextEditor(); };
  PlaceTextEditor();
  if (editor.Host() != nullptr) editor.Host()->SetFocus();
  // The easel no longer draws the text: the editor shows it.
  Redraw();
  if (OnActivateTextEdit) OnActivateTextEdit(this);
}

void TPxVectView::PlaceTextEditor() {
  if (edited_ < 0) return;
  const TPxVObject& object = *slots_[edited_];
  TPxTextControl& editor = *editor_;
  const TPxVFrame f = Normalized(ViewFrame(object));
  // The box with its last column and row; taller when auto-grow made the
  // editor taller.
  int height = f.Y2 - f.Y1 + 1;
  if (editor.AutoGrow()) height = std::max(height, editor.Height());
  const TRect placed{f.X1, f.Y1, f.X2 + 1, f.Y1 + height};
  editor.SetZoom(ZoomY() / 100);
  editor.SetBackgroundPicture(&BackBuffer(), Device().Edge(placed.Left), Device().Edge(placed.Top));
  if (Host() != nullptr)
    Host()->PlaceChild(editor, placed, true);
  else
    editor.SetBounds(placed.Width(), placed.Height());
  editor.Update();
}

void TPxVectView::EndTextEdit() { EndTextEditing(false); }

void TPxVectView::EndTextEditing(bool destroying) {
  if (edited_ < 0) return;
  const int slot = edited_;
  TPxTextControl& editor = *editor_;
  editor.OnKeyDown = nullptr;
  editor.OnResize = nullptr;
  // The height the text needs, read before the editor gives it back.
  const int clientHeight = editor.ClientHeight();
  const bool grow = !destroying && editor.AutoGrow();
  CloseTextEditor();
  if (grow && SlotOf(slot) == slot) {
    TPxVFrame& f = slots_[slot]->Frame;
    f.Y2 = static_cast<int32_t>(f.Y1 + Trunc(clientHeight / (ZoomY() / 100)));
  }
  if (Host() != nullptr) Host()->PlaceChild(editor, TRect{}, false);
  if (destroying) return;
  if (OnDeactivateTextEdit) OnDeactivateTextEdit(this);
  if (Host() != nullptr && Host()->CanFocus()) Host()->SetFocus();
  RaiseVectorialChanged();
  Redraw();
}

// --- following the easel ---------------------------------------------------------

void TPxVectView::Update() {
  TPxImageView::Update();
  if (edited_ >= 0 && UpdateLockCount() == 0) PlaceTextEditor();
}

void TPxVectView::ViewChange(int change) {
  TPxImageView::ViewChange(change);
  if (edited_ >= 0) PlaceTextEditor();
}

// The page picture under the editor is taken at the new density.
void TPxVectView::DevicePixelRatioChanged() {
  TPxImageView::DevicePixelRatioChanged();
  if (edited_ >= 0) PlaceTextEditor();
}

void TPxVectView::Resized() {
  EndTextEdit();
  CancelCreation();
  TPxImageView::Resized();
}

void TPxVectView::FocusIn() {
  TPxImageView::FocusIn();
  if (edited_ >= 0 && editor_->Host() != nullptr) editor_->Host()->SetFocus();
}

}  // namespace quill
