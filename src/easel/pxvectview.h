#pragma once
// TPxVectView: the easel. A page view (its ViewBitmap is the page) that
// keeps the vector objects floating above the page until they are flattened
// into it.
//
// Objects live in slots; an object's handle is its slot index and never
// changes while it lives. Removing an object leaves its slot empty, except
// that removing the one in the highest slot gives that slot up, so the next
// new object takes its handle again. A z-order list holds the handles of the
// live objects from bottom to top, a selection list those of the selected
// ones in the order they were selected.
//
// Every per-object operation takes a handle: an object's slot, -1 for the
// template from which new objects are copied, or -2 for the object in the
// highest slot (the one added last). A handle that names no live object is
// ignored, and reading through it gives 0 or none. Changing an object
// redraws the easel; changing the template does not.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxresample.h"
#include "common/pxfont.h"
#include "common/pxsoftshadow.h"
#include "easel/pximageview.h"
#include "easel/pxpicturestore.h"
#include "easel/pxtextcontrol.h"
#include "easel/pxvobject.h"
#include "platform/control/keys.h"
#include "platform/control/pxview.h"

namespace quill {

enum TPxUndoMode { pxumSeparated, pxumShared };

// Events with the sender first.
using TPxObjectEvent = std::function<void(TPxView* sender, int hobj)>;
// Before each drag step; the handler may change the offsets.
using TPxObjectMoveResizeEvent =
    std::function<void(TPxView* sender, int hobj, int grip, int& offsetX, int& offsetY)>;
using TPxTextKeyEvent = std::function<void(TPxView* sender, uint16_t& key, TShiftState shift)>;
// Around the drawing of each object; a handler before it that sets `handled`
// skips the built-in drawing.
using TPxDrawObjectEvent = std::function<void(TPxView* sender, int hobj, TPxBitmap& destination,
                                              const TRect& destRect, bool drawingAlpha, bool& handled)>;

class TPxVectView : public TPxImageView {
 public:
  static constexpr int kTemplate = -1;
  static constexpr int kLastAdded = -2;

  TPxVectView();
  ~TPxVectView() override;

  // --- objects -------------------------------------------------------------
  // Adds a copy of the template on top of the others and returns its handle.
  int AddObject();
  // Deselects (raising OnSelectObject when it was selected) and frees the
  // object, then raises OnVectorialChanged.
  void RemoveObject(int hobj);
  // Frees every object and every picture but the template's, empties the
  // selection without an event, then raises OnVectorialChanged. Both close
  // the text editor first when it holds an object they free.
  void RemoveAllObjects();
  int ObjectsCount() const { return static_cast<int>(zOrder_.size()); }
  // The handle at position `index` of the z-order, 0 at the bottom; 0 for an
  // index out of range.
  int ObjectAt(int index) const;

  // --- selection -----------------------------------------------------------
  // Selects an object that is not selected yet and raises OnSelectObject;
  // an object without pxvsSelectable stays out of the selection, but the
  // event is raised all the same.
  void SelectObject(int hobj);
  // Takes a selected object out of the selection and raises OnSelectObject.
  void DeselectObject(int hobj);
  // Empties the selection and raises OnSelectObject, even when it was empty.
  void DeselectAllObjects();
  bool IsSelectedObject(int hobj) const;
  int SelObjectsCount() const { return static_cast<int>(selection_.size()); }
  // The handle of the index-th selected object; 0 for an index out of range.
  int SelObjects(int index) const;

  // --- per-object properties -------------------------------------------------
  TPxVObjectKind ObjKind(int hobj) const;
  // A text object without a font record gets a copy of the template's.
  void SetObjKind(int hobj, TPxVObjectKind kind);
  // Left and top move the whole frame; width and height move its second corner.
  int32_t ObjLeft(int hobj) const;
  void SetObjLeft(int hobj, int32_t left);
  int32_t ObjTop(int hobj) const;
  void SetObjTop(int hobj, int32_t top);
  int32_t ObjWidth(int hobj) const;
  void SetObjWidth(int hobj, int32_t width);
  int32_t ObjHeight(int hobj) const;
  void SetObjHeight(int hobj, int32_t height);
  TColor ObjPenColor(int hobj) const;
  void SetObjPenColor(int hobj, TColor color);
  int32_t ObjPenWidth(int hobj) const;
  void SetObjPenWidth(int hobj, int32_t width);
  TColor ObjBrushColor(int hobj) const;
  void SetObjBrushColor(int hobj, TColor color);
  TBrushStyle ObjBrushStyle(int hobj) const;
  void SetObjBrushStyle(int hobj, TBrushStyle style);
  bool ObjHighlight(int hobj) const;
  void SetObjHighlight(int hobj, bool on);
  // 0 .. 255, stored as given.
  int32_t ObjTransparency(int hobj) const;
  void SetObjTransparency(int hobj, int32_t transparency);
  bool ObjAspectRatio(int hobj) const;
  void SetObjAspectRatio(int hobj, bool on);
  // The stored picture itself (not a copy), or null.
  TPxBitmap* ObjBitmap(int hobj) const;
  // Stores a copy of `picture` in the picture store, shared with an equal
  // one when ShareBitmaps is on; null releases the object's picture. The
  // caller keeps `picture`.
  void SetObjBitmap(int hobj, const TPxBitmap* picture);
  // Copies the font record into the object and takes the font colour as the
  // pen colour.
  void SetObjFont(int hobj, const TPxFont& font);
  // The object's own settings; callers change them and redraw themselves.
  TPxVSoftShadow* ObjSoftShadow(int hobj);
  void SetObjTextLockFont(int hobj, bool on);
  void SetObjTextCharBrushStyle(int hobj, TBrushStyle style);
  void SetObjTextBorderStyle(int hobj, TPenStyle style);

  // --- the in-place text editor -----------------------------------------------
  // The easel's one editor; hidden and holding nothing while no object is open.
  TPxTextControl& TextEditor() { return *editor_; }
  // The handle of the object open in the editor, or -1 (the template is
  // never edited). Its text is lent to the editor: drawing skips it.
  int EditedObject() const { return edited_; }
  // Lends a text object's text, index array and formats to the editor with
  // the object's settings at the view's zoom, prepares the text and shows
  // the editor, raising OnActivateTextEdit. The part of opening that moves
  // the text; placing, focusing and hooking the keys come with it.
  void OpenTextEditor(int hobj);
  // Removes unused formats, gives the text back to the object, hides the
  // editor and raises OnDeactivateTextEdit; nothing when none is open.
  void CloseTextEditor();
  // The typing format of the open editor; a default record when none is open.
  TPxMemoEditCharInfo CurrentCharInfo() const;
  // Applies the record to the open editor (see TPxTextControl); nothing
  // when none is open.
  void ApplyCharInfo(const TPxMemoEditCharInfo& info);

  // The record behind a handle, or null: for the code that draws, edits and
  // turns objects.
  TPxVObject* Object(int hobj);
  const TPxVObject* Object(int hobj) const;
  const TPxPictureStore& PictureStore() const { return pictures_; }

  // --- published properties --------------------------------------------------
  bool ShareBitmaps() const { return shareBitmaps_; }
  void SetShareBitmaps(bool on) { shareBitmaps_ = on; }
  // Smoothing of all object drawing; redraws when it changes.
  bool ObjAntialias() const { return objAntialias_; }
  void SetObjAntialias(bool on);
  // Pen widths follow the zoom.
  bool ZoomObjectsWidth() const { return zoomObjectsWidth_; }
  void SetZoomObjectsWidth(bool on);
  // The filter pictures are stretched with; redraws.
  TResampleFilter BitmapResampleFilter() const { return bitmapResampleFilter_; }
  void SetBitmapResampleFilter(TResampleFilter filter);
  bool SelectOnMouseDown() const { return selectOnMouseDown_; }
  void SetSelectOnMouseDown(bool on) { selectOnMouseDown_ = on; }
  // Drawn at each grip instead of the grip ellipse when not empty.
  const TPxBitmap& ObjGripImage() const { return gripImage_; }
  void SetObjGripImage(const TPxBitmap& image);
  // Undo settings. With ObjAutoUndo off, as here, no undo snapshot is taken.
  int ObjUndoLimit() const { return undoLimit_; }
  void SetObjUndoLimit(int limit) { undoLimit_ = limit; }
  bool ObjAutoUndo() const { return autoUndo_; }
  void SetObjAutoUndo(bool on) { autoUndo_ = on; }
  TPxUndoMode ObjUndoMode() const { return undoMode_; }
  void SetObjUndoMode(TPxUndoMode mode) { undoMode_ = mode; }

  // --- events ---------------------------------------------------------------
  TNotifyEvent OnSelectObject;  // after every change of the selection
  TPxObjectEvent OnUserSelectObject;
  TPxObjectEvent OnUserDeselectObject;
  TPxObjectEvent OnNewObject;  // a mouse tool created an object
  TPxObjectMoveResizeEvent OnObjectMoveResize;
  TPxObjectEvent OnObjectClick;
  TPxObjectEvent OnObjectDblClick;
  TPxObjectEvent OnObjectOver;
  TNotifyEvent OnVectorialChanged;  // after objects were removed
  TNotifyEvent OnActivateTextEdit;
  TNotifyEvent OnDeactivateTextEdit;
  TPxTextKeyEvent OnTextKeyDown;
  TPxDrawObjectEvent OnBeforeDrawObject;
  TPxDrawObjectEvent OnAfterDrawObject;

 protected:
  // Lays the view out and asks for everything to be drawn again.
  void Redraw() { Update(); }

 private:
  // The slot of a live object named by `hobj`, or -1.
  int SlotOf(int hobj) const;
  // A copy of `source` for a new object: it shares nothing with the source
  // and keeps only what its kind uses.
  TPxVObject CopyForNewObject(const TPxVObject& source);
  // Applies `change` to the object and redraws unless it is the template.
  template <typename Change>
  void ChangeObject(int hobj, Change change);
  void RaiseSelectObject();
  void RaiseVectorialChanged();

  std::vector<std::unique_ptr<TPxVObject>> slots_;  // null: a removed object
  std::vector<int> zOrder_;
  std::vector<int> selection_;
  TPxVObject template_;
  TPxPictureStore pictures_;
  std::unique_ptr<TPxTextControl> editor_ = std::make_unique<TPxTextControl>();
  int edited_ = -1;  // slot of the object open in the editor

  bool shareBitmaps_ = true;
  bool objAntialias_ = true;
  bool zoomObjectsWidth_ = true;
  TResampleFilter bitmapResampleFilter_ = rfNone;
  bool selectOnMouseDown_ = true;
  TPxBitmap gripImage_;
  int undoLimit_ = 1;
  bool autoUndo_ = false;
  TPxUndoMode undoMode_ = pxumSeparated;
};

}  // namespace quill
