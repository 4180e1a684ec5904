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

// Where DrawObjectsTo puts the objects: over the view's BackBuffer, zoomed
// and scrolled like the page (view), or into a bitmap of the page's own
// resolution (page).
enum TPxDrawCoords { pxdcView, pxdcPage };

// The centre RotateObject turns about: the object's own, or the one that
// makes the object follow the page as if the whole page were turned.
enum TPxRotateCenter { rcObject, rcPage };

// The shape of the selection grips.
enum TPxGripShape { pxgsEllipse, pxgsSquare };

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
  // DrawObjectsTo: every object, bottom to top.
  static constexpr int kAllObjects = -3;
  // The host timer that ends the low-quality drawing of a drag.
  static constexpr int kDragPreviewTimer = 2202;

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

  // --- operations (pxvectview_operations.cpp) ------------------------------------
  // Moves the object to the top of the z-order, or directly above `after`.
  void BringObjectToFront(int hobj, int after = -1);
  // Moves the object to the bottom of the z-order, or directly below `before`.
  void SendObjectToBack(int hobj, int before = -1);
  // Turns the object by `angle` degrees, counter-clockwise on screen, about
  // its own centre or, for 90, 180 and 270 degrees, the page's (other
  // angles leave the object as it is with rcPage). A picture is turned in
  // the picture store, so every object sharing it shows it turned.
  void RotateObject(int hobj, TPxRotateCenter center, double angle);
  // Flattens: draws every object into the page bitmap at page resolution,
  // redraws and raises OnImageChange. The objects stay. With `antialias` and
  // no smoothing backend the objects are drawn at twice the size and shrunk.
  void CopyObjectsToBack(bool antialias);

  // --- drawing (pxvectview_draw*.cpp) ----------------------------------------
  // Draws one object, or all of them in z-order for kAllObjects, into
  // `destination`. In view mode the destination is the BackBuffer and the
  // objects appear where the page shows them; objects outside the shown page
  // are skipped. In page mode the destination is page-sized and everything
  // is drawn at page resolution; a bitmap that is not 24-bit is drawn through
  // a 24-bit working copy, and without a smoothing backend an antialiased
  // pass is drawn at twice the size and shrunk. Grips are not drawn here.
  void DrawObjectsTo(TPxBitmap& destination, TPxDrawCoords coords, bool antialias, int hobj = kAllObjects);
  // Low-quality drawing (no smoothing, shadows or layers) while the primary
  // mouse button is held: switched on by a paint with the button down, off
  // by the first tick of the 50 ms timer after the button was released.
  bool DragPreview() const { return dragPreview_; }
  // Set by the mouse handling while objects are dragged: pictures are then
  // stretched without filter.
  bool ObjectDragging() const { return objectDragging_; }
  void SetObjectDragging(bool on) { objectDragging_ = on; }
  // The text object open in the in-place editor, which the editor shows
  // instead of the drawing; -1 for none.
  int EditingObject() const { return editingObject_; }
  void SetEditingObject(int hobj) { editingObject_ = hobj; }
  // Grips: ellipses (or squares) of GripSize pixels around each grip point.
  TPxGripShape ObjGripShape() const { return gripShape_; }
  void SetObjGripShape(TPxGripShape shape);
  // The grip half-size: 5, or half the larger side of ObjGripImage.
  int ObjGripSize() const;
  void TimerTick(int id) override;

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
  // The page and background, then every object, then the grips of the
  // selected objects.
  void Compose(TPxBitmap& target) override;

 private:
  struct TDrawPass;
  // drawing (pxvectview_draw.cpp)
  void DrawPass(TDrawPass& pass, int hobj);
  void DrawPageObjects(TPxBitmap& destination, int hobj, bool smooth, bool supersample);
  void DrawObject(TDrawPass& pass, int hobj);
  void DrawObjectDirect(TDrawPass& pass, int hobj, TPxVObject& object);
  void DrawObjectThroughLayer(TDrawPass& pass, int hobj, TPxVObject& object);
  void DrawGrips(TPxBitmap& target);
  void StartDragPreviewIfButtonDown();
  TPxVFrame DestinationFrame(const TDrawPass& pass, const TPxVObject& object) const;
  TPoint DestinationPoint(const TDrawPass& pass, int32_t x, int32_t y) const;
  int ScaledPenWidth(const TDrawPass& pass, const TPxVObject& object) const;
  // drawing by kind (pxvectview_draw_kinds.cpp)
  void DrawKind(TDrawPass& pass, int hobj, TPxVObject& object, TPxBitmap& target, bool alphaPlane);
  void DrawPicture(TDrawPass& pass, const TPxVObject& object, const TPxVFrame& frame, TPxBitmap& target,
                   bool intoLayer);
  void DrawCurve(TDrawPass& pass, TPxVObject& object, const TPxVFrame& frame, TPxCanvas& canvas);
  void DrawText(TDrawPass& pass, TPxVObject& object, const TPxVFrame& frame, TPxCanvas& canvas,
                bool alphaPlane);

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

  // drawing state
  TPxBitmap layer_;  // colour plane plus alpha channel, the destination's size
  bool dragPreview_ = false;
  bool dragPreviewTimer_ = false;
  bool objectDragging_ = false;
  int editingObject_ = -1;
  TPxGripShape gripShape_ = pxgsEllipse;
  int gripSize_ = 5;
};

}  // namespace quill
