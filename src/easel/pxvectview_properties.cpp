// TPxVectView: the per-object properties and the published settings.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "easel/pxvectview.h"

namespace quill {

namespace {

// Frames stay within 32-bit coordinates: a move or size that would leave
// them stops at the edge instead of wrapping round.
int32_t Saturated(int64_t value) {
  // The value is clamped in 64 bits before narrowing, so a sum past the int32 range stops at its
  // edge.
  constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t highest = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(value, lowest, highest));
}

// Moves the span [a, b] so that it starts at `start`, keeping b − a.
void MoveSpan(int32_t& a, int32_t& b, int32_t start) {
  // The length b - a is kept. For example, a=10, b=30, start=100 gives a=100, b=120. Near the
  // int32 limit, b saturates and the span shrinks instead.
  b = Saturated(int64_t{b} + start - a);
  a = start;
}

// Both ends count, and order does not matter. For example, 10..19 and 19..10 both give 10.
int32_t Extent(int32_t a, int32_t b) { return Saturated(std::llabs(int64_t{b} - a) + 1); }

}  // namespace

template <typename Change>
void TPxVectView::ChangeObject(int hobj, Change change) {
  // Changes to the template do not redraw because the template is never drawn. No
  // OnVectorialChanged is raised for any change.
  TPxVObject* object = Object(hobj);
  if (object == nullptr) return;
  change(*object);
  if (hobj != kTemplate) Redraw();
}

// A field of the object behind a handle; its zero value without one.
template <typename T>
T Read(const TPxVObject* object, T TPxVObject::*field) {
  // An unknown handle reads as T{}, so ObjLeft and ObjTop give 0, and ObjKind gives the kind whose
  // value is zero.
  return object != nullptr ? object->*field : T{};
}

TPxVObjectKind TPxVectView::ObjKind(int hobj) const { return Read(Object(hobj), &TPxVObject::Kind); }
TColor TPxVectView::ObjPenColor(int hobj) const { return Read(Object(hobj), &TPxVObject::PenColor); }
int32_t TPxVectView::ObjPenWidth(int hobj) const { return Read(Object(hobj), &TPxVObject::PenWidth); }
TColor TPxVectView::ObjBrushColor(int hobj) const { return Read(Object(hobj), &TPxVObject::BrushColor); }
TBrushStyle TPxVectView::ObjBrushStyle(int hobj) const { return Read(Object(hobj), &TPxVObject::BrushStyle); }
bool TPxVectView::ObjHighlight(int hobj) const { return Read(Object(hobj), &TPxVObject::Highlight); }
int32_t TPxVectView::ObjTransparency(int hobj) const { return Read(Object(hobj), &TPxVObject::Transparency); }
bool TPxVectView::ObjAspectRatio(int hobj) const { return Read(Object(hobj), &TPxVObject::AspectRatio); }

int32_t TPxVectView::ObjLeft(int hobj) const { return Read(Object(hobj), &TPxVObject::Frame).X1; }
int32_t TPxVectView::ObjTop(int hobj) const { return Read(Object(hobj), &TPxVObject::Frame).Y1; }

int32_t TPxVectView::ObjWidth(int hobj) const {
  const TPxVObject* object = Object(hobj);
  // A missing object gives 0, while any frame that exists measures at least 1.
  return object != nullptr ? Extent(object->Frame.X1, object->Frame.X2) : 0;
}

int32_t TPxVectView::ObjHeight(int hobj) const {
  const TPxVObject* object = Object(hobj);
  return object != nullptr ? Extent(object->Frame.Y1, object->Frame.Y2) : 0;
}

void TPxVectView::SetObjKind(int hobj, TPxVObjectKind kind) {
  ChangeObject(hobj, [&](TPxVObject& o) {
    o.Kind = kind;
    // Copies of objects that are not text carry no font, so an object turned into text takes the
    // template's font.
    if (kind == pxvkText && !o.Font) o.Font = template_.Font;
  });
}

void TPxVectView::SetObjLeft(int hobj, int32_t left) {
  ChangeObject(hobj, [&](TPxVObject& o) { MoveSpan(o.Frame.X1, o.Frame.X2, left); });
}

void TPxVectView::SetObjTop(int hobj, int32_t top) {
  ChangeObject(hobj, [&](TPxVObject& o) { MoveSpan(o.Frame.Y1, o.Frame.Y2, top); });
}

void TPxVectView::SetObjWidth(int hobj, int32_t width) {
  // X1 stays put. For example, X1=10 with width 5 gives X2=14.
  ChangeObject(hobj, [&](TPxVObject& o) { o.Frame.X2 = Saturated(int64_t{o.Frame.X1} + width - 1); });
}

void TPxVectView::SetObjHeight(int hobj, int32_t height) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.Frame.Y2 = Saturated(int64_t{o.Frame.Y1} + height - 1); });
}

void TPxVectView::SetObjPenColor(int hobj, TColor color) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.PenColor = color; });
}

void TPxVectView::SetObjPenWidth(int hobj, int32_t width) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.PenWidth = width; });
}

void TPxVectView::SetObjBrushColor(int hobj, TColor color) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.BrushColor = color; });
}

void TPxVectView::SetObjBrushStyle(int hobj, TBrushStyle style) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.BrushStyle = style; });
}

void TPxVectView::SetObjHighlight(int hobj, bool on) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.Highlight = on; });
}

void TPxVectView::SetObjTransparency(int hobj, int32_t transparency) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.Transparency = transparency; });
}

void TPxVectView::SetObjAspectRatio(int hobj, bool on) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.AspectRatio = on; });
}

// The pointer leads into the picture store. Pixels changed through it can be reported by passing
// the same pointer to SetObjBitmap.
TPxBitmap* TPxVectView::ObjBitmap(int hobj) const {
  const TPxVObject* object = Object(hobj);
  return object != nullptr ? pictures_.Picture(object->Picture) : nullptr;
}

void TPxVectView::SetObjBitmap(int hobj, const TPxBitmap* picture) {
  ChangeObject(hobj, [&](TPxVObject& o) {
    // An object handed its own stored picture keeps it (releasing the entry
    // first could free the very bitmap about to be stored); its pixels may
    // have been changed in place.
    if (picture != nullptr && picture == pictures_.Picture(o.Picture)) {
      pictures_.Changed(o.Picture);
      return;
    }
    pictures_.Release(o.Picture);
    // The old crop belonged to the old picture, so it is cleared.
    o.Picture = picture != nullptr ? pictures_.Add(*picture, shareBitmaps_) : -1;
    o.Crop.reset();
  });
}

void TPxVectView::AdoptObjBitmap(int hobj, std::unique_ptr<TPxBitmap> picture) {
  ChangeObject(hobj, [&](TPxVObject& o) {
    pictures_.Release(o.Picture);
    // The store takes ownership of the bitmap, with no copy.
    o.Picture = pictures_.Adopt(std::move(picture));
    o.Crop.reset();
  });
}

std::optional<TRect> TPxVectView::ObjCrop(int hobj) const {
  const TPxVObject* object = Object(hobj);
  return object != nullptr ? object->Crop : std::nullopt;
}

void TPxVectView::SetObjCrop(int hobj, const std::optional<TRect>& crop) {
  // The crop is stored as given, without checks against the picture's size.
  ChangeObject(hobj, [&](TPxVObject& o) { o.Crop = crop; });
}

void TPxVectView::SetObjFont(int hobj, const TPxFont& font) {
  ChangeObject(hobj, [&](TPxVObject& o) {
    o.Font = font.LogFont;
    // Text colour lives in PenColor, the same field that OpenTextEditor reads back.
    o.PenColor = font.Color;
  });
}

TPxVSoftShadow* TPxVectView::ObjSoftShadow(int hobj) {
  // Changes made through the returned pointer do not trigger a redraw.
  TPxVObject* object = Object(hobj);
  return object != nullptr ? &object->SoftShadow : nullptr;
}

void TPxVectView::SetObjTextLockFont(int hobj, bool on) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.TextLockFont = on; });
}

void TPxVectView::SetObjTextCharBrushStyle(int hobj, TBrushStyle style) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.TextCharBrushStyle = style; });
}

void TPxVectView::SetObjTextBorderStyle(int hobj, TPenStyle style) {
  ChangeObject(hobj, [&](TPxVObject& o) { o.TextBorderStyle = style; });
}

// --- published settings --------------------------------------------------------------

void TPxVectView::SetObjAntialias(bool on) {
  // Only this setting skips a redraw when the value is unchanged.
  if (on == objAntialias_) return;
  objAntialias_ = on;
  Redraw();
}

void TPxVectView::SetZoomObjectsWidth(bool on) {
  zoomObjectsWidth_ = on;
  Redraw();
}

void TPxVectView::SetBitmapResampleFilter(TResampleFilter filter) {
  bitmapResampleFilter_ = filter;
  Redraw();
}

void TPxVectView::SetObjGripImage(const TPxBitmap& image) {
  gripImage_ = image;
  // The device copy of the grip is dropped so it is made again from the new image.
  deviceGripImage_.Free();
  Redraw();
}

}  // namespace quill
