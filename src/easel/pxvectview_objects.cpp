// TPxVectView: the template, the object slots, the z-order and the selection.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "easel/pxvectview.h"
#include "platform/gui/platformcanvas.h"
#include "platform/gui/platformgraphics.h"

namespace quill {

namespace {

// The placeholder's drawing uses fixed coordinates that fit inside this square, so changing the
// size alone does not move or scale the sign.
constexpr int kPlaceholderSize = 64;

// The font the easel inherits from the main window: 8 points (11 pixels) of
// "MS Sans Serif" in the window-text colour.
TPxFont InheritedFont() {
  TPxFont font;
  // A negative height asks for the character height rather than the cell height, which gives the
  // 11 pixels.
  font.LogFont.Height = -11;
  font.LogFont.SetFace("MS Sans Serif");
  font.Color = clWindowText;
  return font;
}

// The picture of a picture object that has none of its own: the error sign,
// a red disc with a white cross, on white.
TPxBitmap PlaceholderPicture() {
  TPxBitmap picture(kPlaceholderSize, kPlaceholderSize, pxpf24RGB);
  picture.Fill(clWhite);
  TPlatformCanvas canvas(picture);
  const std::unique_ptr<TPlatformGraphics> graphics = TPlatformGraphics::Create(canvas);
  graphics->FillEllipse(CreateSolidFill(0xFFD0312D), 4, 4, 55, 55);
  TGraphicsPen cross = *CreateGraphicsPen(0xFFFFFFFF, 7);
  graphics->DrawLine(cross, 21, 21, 42, 42);
  graphics->DrawLine(cross, 42, 21, 21, 42);
  return picture;
}

}  // namespace

// The template keeps the window font's size but changes the face to Arial. Its pen colour is the
// font colour because text objects take their text colour from PenColor. The placeholder becomes
// the template's picture, so a picture object added from the template starts with the error sign.
TPxVectView::TPxVectView() {
  const TPxFont font = InheritedFont();
  template_.Font = font.LogFont;
  template_.Font->SetFace("Arial");
  template_.PenColor = font.Color;
  template_.Picture = pictures_.Add(PlaceholderPicture(), shareBitmaps_);
}

TPxVectView::~TPxVectView() {
  // The drag-preview timer is stopped only when it is running and a host still exists.
  if (dragPreviewTimer_ && Host() != nullptr) Host()->StopTimer(kDragPreviewTimer);
  // The text goes back to its object, which is freed with the rest.
  EndTextEditing(true);
}

void TPxVectView::RaiseSelectObject() {
  if (OnSelectObject) OnSelectObject(this);
}

void TPxVectView::RaiseVectorialChanged() {
  if (OnVectorialChanged) OnVectorialChanged(this);
}

// --- handles ------------------------------------------------------------------

int TPxVectView::SlotOf(int hobj) const {
  // kLastAdded resolves to the highest slot. Freed slots hold null, so a freed handle gives -1, as
  // does any handle on an empty easel. For example, with slots [A, null, C], handle 1 gives -1 and
  // kLastAdded gives 2.
  const int slot = hobj == kLastAdded ? static_cast<int>(slots_.size()) - 1 : hobj;
  if (slot < 0 || slot >= static_cast<int>(slots_.size()) || !slots_[slot]) return -1;
  return slot;
}

const TPxVObject* TPxVectView::Object(int hobj) const {
  // kTemplate names the template record, not a slot, so setters called with it change what
  // AddObject copies next.
  if (hobj == kTemplate) return &template_;
  const int slot = SlotOf(hobj);
  return slot >= 0 ? slots_[slot].get() : nullptr;
}

TPxVObject* TPxVectView::Object(int hobj) {
  // The non-const overload reuses the const lookup, so both resolve handles the same way.
  return const_cast<TPxVObject*>(static_cast<const TPxVectView*>(this)->Object(hobj));
}

int TPxVectView::ObjectAt(int index) const {
  // The index is a position in zOrder_, with 0 the backmost object. An index out of range gives 0,
  // not -1.
  if (index < 0 || index >= ObjectsCount()) return 0;
  return zOrder_[index];
}

// --- adding and removing --------------------------------------------------------

TPxVObject TPxVectView::CopyForNewObject(const TPxVObject& source) {
  // A copy must not point at the source's store entry. The index is reset first, and only picture
  // objects take a new user of the same entry.
  TPxVObject copy = source;  // the record's members are values: nothing is shared
  copy.Picture = -1;
  if (copy.Kind == pxvkPicture)
    copy.Picture = pictures_.AddUser(source.Picture, shareBitmaps_);
  else
    copy.Crop.reset();
  // Objects that are not text keep no text, font or character formats.
  if (copy.Kind != pxvkText) {
    copy.Text.reset();
    copy.Font.reset();
    copy.CharFormatIndices.clear();
    copy.CharFormats.clear();
  }
  // Lines and curves keep their corner order, which gives their direction. Other frames are
  // ordered so that X1 <= X2 and Y1 <= Y2.
  if (copy.Kind != pxvkLine && copy.Kind != pxvkCurve) copy.Frame = Normalized(copy.Frame);
  if (copy.Kind != pxvkCurve) copy.CurvePoints.clear();
  // Screen points are always dropped because they describe how an object was last drawn, not what
  // it is.
  copy.CurveScreenPoints.clear();
  return copy;
}

int TPxVectView::AddObject() {
  // The handle is the new slot's index. The object goes to the end of zOrder_, which is the front.
  // No OnVectorialChanged is raised here.
  const int handle = static_cast<int>(slots_.size());
  slots_.push_back(std::make_unique<TPxVObject>(CopyForNewObject(template_)));
  zOrder_.push_back(handle);
  Redraw();
  return handle;
}

void TPxVectView::RemoveObject(int hobj) {
  const int slot = SlotOf(hobj);
  if (slot < 0) return;
  // Ending the edit runs OnDeactivateTextEdit and OnVectorialChanged, whose handlers may remove
  // this very object, so the slot is checked again afterwards.
  EndTextEdit();
  if (SlotOf(slot) != slot) return;  // an event handler removed it
  const TPxVObject* object = slots_[slot].get();
  // The object leaves the selection and OnSelectObject runs while the object still exists.
  if (const auto selected = std::find(selection_.begin(), selection_.end(), slot); selected != selection_.end()) {
    selection_.erase(selected);
    RaiseSelectObject();
    // The handler may have removed the object itself.
    if (SlotOf(slot) != slot || slots_[slot].get() != object) return;
  }
  // Crop mode on this object is dropped before the object goes.
  if (slot == cropping_) DropCropMode();
  pictures_.Release(slots_[slot]->Picture);
  // The slot becomes a null hole so other handles keep their meaning. Only a last slot is popped.
  // For example, [A, null, C] minus C gives [A, null], and the next AddObject reuses handle 2.
  slots_[slot].reset();
  std::erase(zOrder_, slot);
  if (slot == static_cast<int>(slots_.size()) - 1) slots_.pop_back();
  RaiseVectorialChanged();
  Redraw();
}

void TPxVectView::RemoveAllObjects() {
  // Only OnVectorialChanged is raised, even though the selection is emptied.
  EndTextEdit();
  DropCropMode();
  slots_.clear();
  zOrder_.clear();
  selection_.clear();
  // Every store entry except the template's goes, and ClearExcept returns the template's new
  // index.
  template_.Picture = pictures_.ClearExcept(template_.Picture);
  RaiseVectorialChanged();
  Redraw();
}

void TPxVectView::RestoreObjects(const TPxVObject& templ, std::vector<TRestoredObject> objects,
                                 const std::vector<std::shared_ptr<const TPxBitmap>>& pictures,
                                 const std::vector<int>& selection) {
  // Index -1 means no picture. Any other index must name a non-null entry of `pictures`.
  const auto validPicture = [&](int index) {
    return index == -1 || (index >= 0 && index < static_cast<int>(pictures.size()) && pictures[index]);
  };
  // All checks run before anything changes, so a throw leaves the easel as it was. For example,
  // handles {3, 0} give highest 3 and four slots, with slots 1 and 2 left null.
  int highest = -1;
  std::vector<bool> seen;
  for (const TRestoredObject& object : objects) {
    // Handles are capped at 1 << 20, which bounds the sizes of `seen` and slots_.
    if (object.Handle < 0 || object.Handle >= (1 << 20)) throw std::invalid_argument("object handle out of range");
    if (static_cast<size_t>(object.Handle) >= seen.size()) seen.resize(static_cast<size_t>(object.Handle) + 1);
    if (seen[object.Handle]) throw std::invalid_argument("object handle repeated");
    seen[object.Handle] = true;
    highest = std::max(highest, object.Handle);
    if (!validPicture(object.Record.Picture)) throw std::invalid_argument("picture index out of range");
  }
  if (!validPicture(templ.Picture)) throw std::invalid_argument("picture index out of range");

  EndTextEdit();
  DropCropMode();
  slots_.clear();
  zOrder_.clear();
  selection_.clear();
  // With -1 nothing is kept: the store starts empty.
  pictures_.ClearExcept(-1);
  // Each picture enters the store once, with its first user; the others share it.
  const auto enter = [&](int index) { return index < 0 ? -1 : pictures_.AdoptShared(pictures[index]); };
  // Picture indices in the records point into `pictures`. enter() turns them into store indices.
  template_ = templ;
  template_.Picture = enter(templ.Picture);
  template_.CurveScreenPoints.clear();
  slots_.resize(static_cast<size_t>(highest + 1));
  for (TRestoredObject& object : objects) {
    object.Record.Picture = enter(object.Record.Picture);
    object.Record.CurveScreenPoints.clear();
    slots_[object.Handle] = std::make_unique<TPxVObject>(std::move(object.Record));
    // The order of `objects` becomes the z-order, from back to front.
    zOrder_.push_back(object.Handle);
  }
  // Only live, unrepeated, selectable handles are selected. No OnSelectObject is raised for this
  // selection.
  for (int hobj : selection)
    if (SlotOf(hobj) >= 0 && !IsSelectedObject(hobj) && (slots_[hobj]->Style & pxvsSelectable) != 0)
      selection_.push_back(hobj);
  RaiseVectorialChanged();
  Redraw();
}

// --- object states ----------------------------------------------------------------

std::optional<TPxVectView::TObjectState> TPxVectView::ObjectState(int hobj) const {
  const int slot = SlotOf(hobj);
  if (slot < 0) return std::nullopt;
  const TPxVObject& object = *slots_[slot];
  // The state holds a copy of the record and a shared pointer to its picture, so it stays valid
  // after the object or its store entry is gone.
  TObjectState state{object, pictures_.Shared(object.Picture)};
  // Only what the object is, not how it was last drawn or dragged.
  TPxVObject& r = state.Record;
  // The store index has no meaning outside this store, and the fields cleared below only record
  // the last drawing or drag.
  r.Picture = -1;
  r.CurveScreenPoints.clear();
  r.SavedFrame = TPxVFrame{};
  r.DrawnBounds = TRect{};
  r.DrawnMargin = 0;
  return state;
}

void TPxVectView::SetObjectState(int handle, const std::optional<TObjectState>& state) {
  // Without a state, the object at this handle is removed. With one, the object is replaced in
  // place or recreated at this exact handle.
  if (handle < 0 || handle >= (1 << 20)) throw std::invalid_argument("object handle out of range");
  EndTextEdit();
  CancelCreation();
  if (handle == cropping_) DropCropMode();
  const int slot = SlotOf(handle);
  if (!state) {
    if (slot < 0) return;
    std::erase(selection_, slot);
    pictures_.Release(slots_[slot]->Picture);
    slots_[slot].reset();
    std::erase(zOrder_, slot);
    while (!slots_.empty() && !slots_.back()) slots_.pop_back();
    Redraw();
    return;
  }
  auto object = std::make_unique<TPxVObject>(state->Record);
  object->Picture = pictures_.AdoptShared(state->Picture);
  if (slot >= 0) {
    pictures_.Release(slots_[slot]->Picture);
    // A replaced object keeps its place in the z-order and its selection.
    slots_[slot] = std::move(object);
  } else {
    if (static_cast<size_t>(handle) >= slots_.size()) slots_.resize(static_cast<size_t>(handle) + 1);
    slots_[handle] = std::move(object);
    // A recreated object goes to the front and starts unselected.
    zOrder_.push_back(handle);
  }
  Redraw();
}

// Listed handles come first, in the given order, skipping dead or repeated handles. Unlisted
// handles follow in their old order, so they end up in front. For example, zOrder_ [0,1,2] with
// order [2,0] becomes [2,0,1].
void TPxVectView::SetZOrder(const std::vector<int>& order) {
  std::vector<int> placed;
  placed.reserve(zOrder_.size());
  for (int h : order)
    if (SlotOf(h) == h && std::find(placed.begin(), placed.end(), h) == placed.end()) placed.push_back(h);
  for (int h : zOrder_)
    if (std::find(placed.begin(), placed.end(), h) == placed.end()) placed.push_back(h);
  zOrder_ = std::move(placed);
  Redraw();
}

// The new selection uses the same filter as RestoreObjects, and OnSelectObject is raised once.
void TPxVectView::SetSelection(const std::vector<int>& handles) {
  selection_.clear();
  for (int h : handles)
    if (SlotOf(h) == h && !IsSelectedObject(h) && (slots_[h]->Style & pxvsSelectable) != 0) selection_.push_back(h);
  RaiseSelectObject();
  Redraw();
}

// --- selection -------------------------------------------------------------------

bool TPxVectView::IsSelectedObject(int hobj) const {
  const int slot = SlotOf(hobj);
  return slot >= 0 && std::find(selection_.begin(), selection_.end(), slot) != selection_.end();
}

void TPxVectView::SelectObject(int hobj) {
  const int slot = SlotOf(hobj);
  // A handle that is not selectable is left out, but OnSelectObject and the redraw still happen.
  if (slot < 0 || IsSelectedObject(slot)) return;
  if ((slots_[slot]->Style & pxvsSelectable) != 0) selection_.push_back(slot);
  RaiseSelectObject();
  Redraw();
}

// Raises OnSelectObject on every call, selected or not: the window
// resynchronises its controls from it.
void TPxVectView::DeselectObject(int hobj) {
  const int slot = SlotOf(hobj);
  const auto selected = std::find(selection_.begin(), selection_.end(), slot);
  const bool wasSelected = slot >= 0 && selected != selection_.end();
  if (wasSelected) selection_.erase(selected);
  RaiseSelectObject();
  if (wasSelected) Redraw();
}

void TPxVectView::DeselectAllObjects() {
  selection_.clear();
  RaiseSelectObject();
  Redraw();
}

int TPxVectView::SelObjects(int index) const {
  // The index is a position in the selection, in the order objects were selected. Out of range
  // gives 0.
  if (index < 0 || index >= SelObjectsCount()) return 0;
  return selection_[index];
}

}  // namespace quill
