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
#include <optional>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxresample.h"
#include "common/pxfont.h"
#include "common/pxmemoeditcharinfo.h"
#include "common/pxsoftshadow.h"
#include "easel/pximageview.h"
#include "easel/pxpicturestore.h"
#include "easel/pxsmoothpictures.h"
#include "easel/pxtextcontrol.h"
#include "easel/picturecrop.h"
#include "easel/pxvobject.h"
#include "platform/control/keys.h"
#include "platform/control/pxview.h"
#include "platform/control/wheelaccumulator.h"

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

// The easel's mouse tools. Each tool is one bit; VectInteract holds at most
// one of them, or none (0), when clicks on the page do nothing.
using TPxVInteract = uint32_t;
constexpr TPxVInteract pxvNone = 0;
constexpr TPxVInteract pxvPutLine = 4;
constexpr TPxVInteract pxvPutBox = 8;
constexpr TPxVInteract pxvPutEllipse = 16;
constexpr TPxVInteract pxvSelectObjects = 128;
constexpr TPxVInteract pxvPutCurve = 1024;
constexpr TPxVInteract pxvPutText = 4096;

// What lies under a point of the view, as GripAt reports it:
//   1 corner (x1, y1)   2 corner (x2, y2)   3 the body (a move)
//   4 corner (x2, y1)   5 corner (x1, y2)
//   6 left middle   7 right middle   8 top middle   9 bottom middle
// and 0 for nothing. Lines have only 1, 2 and the body.
constexpr int pxgNone = 0;
constexpr int pxgBody = 3;

struct TPxGripHit {
  int Index = -4;  // into the selection; -4 when nothing is hit
  int Grip = pxgNone;
  friend bool operator==(const TPxGripHit&, const TPxGripHit&) = default;
};

struct TPxObjectHit {
  int Handle = -3;  // -3 when no object qualifies
  double Distance = 0;
};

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
  // Puts back objects recorded earlier, replacing every object, the
  // selection, the template and the picture store. `objects` are given
  // bottom to top, each with the handle it had; `pictures` are taken by
  // reference, without copies, and each record's Picture (the template's
  // too) names an index into them or -1, so that pictures shared before are
  // shared again.
  // Pictures no record names are dropped. Handles that repeat, are
  // negative or above 2^20, and picture indexes out of range, raise std::invalid_argument
  // before anything changes. Raises OnVectorialChanged and redraws.
  struct TRestoredObject {
    int Handle = 0;
    TPxVObject Record;
  };
  void RestoreObjects(const TPxVObject& templ, std::vector<TRestoredObject> objects,
                      const std::vector<std::shared_ptr<const TPxBitmap>>& pictures, const std::vector<int>& selection);
  // The handle at position `index` of the z-order, 0 at the bottom; 0 for an
  // index out of range.
  int ObjectAt(int index) const;

  // --- object states (for an undo history) ------------------------------------
  // An object as a history keeps it: its record, without the working state
  // of drawing and dragging and with Picture -1, and the picture it shows
  // held by reference (null for none), so that the picture outlives the
  // object without a copy.
  struct TObjectState {
    TPxVObject Record;
    std::shared_ptr<const TPxBitmap> Picture;
    friend bool operator==(const TObjectState&, const TObjectState&) = default;
  };
  // The state of a live object; nothing for the template or a handle that
  // names no object. The text of the object open in the editor is lent to
  // it: the record then holds none.
  std::optional<TObjectState> ObjectState(int hobj) const;
  // Makes the object in slot `handle` (0 .. 2^20 - 1) what `state` says:
  // replaced when it lives, made in that slot (on top of the z-order) when
  // not, removed (out of the z-order and the selection) for nothing. A
  // picture comes back by reference, sharing the entry that holds the very
  // same bitmap. Closes the editor first; raises no event; redraws.
  void SetObjectState(int handle, const std::optional<TObjectState>& state);
  // The handles of the live objects, bottom to top.
  const std::vector<int>& ZOrder() const { return zOrder_; }
  // Puts the objects in `order` (bottom to top); handles of no live object
  // are skipped, and live objects it leaves out stay on top in their order.
  // Redraws.
  void SetZOrder(const std::vector<int>& order);
  // The selection, in the order of selection.
  const std::vector<int>& Selection() const { return selection_; }
  // Selects exactly `handles` in that order (skipping those of no live
  // selectable object and repeats) and raises OnSelectObject; redraws.
  void SetSelection(const std::vector<int>& handles);

  // --- selection -----------------------------------------------------------
  // Selects an object that is not selected yet and raises OnSelectObject;
  // an object without pxvsSelectable stays out of the selection, but the
  // event is raised all the same.
  void SelectObject(int hobj);
  // Takes the object out of the selection if it is there, and raises
  // OnSelectObject either way.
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
  // The stored picture itself (not a copy), or null. A caller that changes
  // its pixels hands it back with SetObjBitmap so that they show.
  TPxBitmap* ObjBitmap(int hobj) const;
  // Stores a copy of `picture` in the picture store, shared with an equal
  // one when ShareBitmaps is on; null releases the object's picture. The
  // caller keeps `picture`. The object's own stored picture is kept as it
  // is, its pixels taken as changed.
  void SetObjBitmap(int hobj, const TPxBitmap* picture);
  // Gives the object `picture` itself, without a copy or a search for an
  // equal one; its earlier picture is released. Null releases it.
  void AdoptObjBitmap(int hobj, std::unique_ptr<TPxBitmap> picture);
  // The part of its picture a picture object shows, in picture pixels (see
  // easel/picturecrop.h); none: the whole picture, as a new picture shows.
  std::optional<TRect> ObjCrop(int hobj) const;
  void SetObjCrop(int hobj, const std::optional<TRect>& crop);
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
  // Opens the editor on an editable text object: lends it the text, gives it
  // the object's settings at the view's zoom and the BackBuffer as the page
  // under it, lays it over the object as a child window, focuses it, routes
  // its keys through OnTextKeyDown (Esc closes) and raises
  // OnActivateTextEdit. Any other handle is ignored.
  void StartTextEdit(int hobj);
  // Closes the editor: unused formats go, an auto-grow box takes the
  // editor's height, the text goes back to the object, the editor is hidden,
  // OnDeactivateTextEdit is raised, the easel takes the focus back and
  // OnVectorialChanged is raised. Nothing when no editor is open.
  void EndTextEdit();
  // The lending part of StartTextEdit and EndTextEdit alone: the text moves
  // to the editor and back, without window, focus or events.
  void OpenTextEditor(int hobj);
  void CloseTextEditor();
  // The character format at the editor's caret, or a default record when no
  // editor is open; applying one changes the editor's selection and typing
  // format, then redraws and focuses it (nothing without an open editor).
  TPxMemoEditCharInfo CurrentCharInfo() const;
  void ApplyCharInfo(const TPxMemoEditCharInfo& info);

  // --- mouse interaction (pxvectview_mouse*.cpp) -------------------------------
  // The mouse tool. Setting it closes the editor and cancels a creation in
  // progress (a curve being built stays as it is, without OnNewObject).
  TPxVInteract VectInteract() const { return interact_; }
  void SetVectInteract(TPxVInteract tool);
  // The grip or body of a selected object under a client point.
  TPxGripHit GripAt(int x, int y) const;
  // The nearest visible object to a page point (selectable ones only when
  // asked), among those shown in the view; the topmost wins a tie.
  TPxObjectHit FindObjectAt(int x, int y, bool selectableOnly) const;
  // Distance in page pixels from a page point to the object; -1 for an
  // object of no kind.
  double ObjectDistance(int hobj, int x, int y) const;
  // Settings of the interaction.
  bool RubberBandSelection() const { return rubberBandSelection_; }
  void SetRubberBandSelection(bool on) { rubberBandSelection_ = on; }
  bool MoveBeyondPage() const { return moveBeyondPage_; }
  void SetMoveBeyondPage(bool on) { moveBeyondPage_ = on; }
  bool EditNewText() const { return editNewText_; }
  void SetEditNewText(bool on) { editNewText_ = on; }
  // A click without drag places the template-sized object with its top-left
  // corner at the click (on), or centred on it (off).
  bool PlaceAtClickCorner() const { return placeAtClickCorner_; }
  void SetPlaceAtClickCorner(bool on) { placeAtClickCorner_ = on; }
  // Objects farther than this from a click are not picked; negative: no limit.
  double MaxSelectionDistance() const { return maxSelectionDistance_; }
  void SetMaxSelectionDistance(double distance) { maxSelectionDistance_ = distance; }
  // The curve being built by the curve tool, or -1.
  int CurveInProgress() const { return creating_ == pxvkCurve ? curve_ : -1; }
  // Counts the presses of the left button on the page: what one press and
  // its drag change shares the count.
  uint64_t PressSerial() const { return pressSerial_; }

  // --- the keyboard (pxvectview_keys.cpp) -----------------------------------------
  // Page pixels an arrow moves the selected objects with Shift (1 mm) and
  // with Ctrl (5 mm), and Shift+Ctrl+arrows resize them; a plain arrow
  // moves them by one.
  static constexpr int kKeyMoveMediumStep = 10;
  static constexpr int kKeyMoveLargeStep = 50;
  static constexpr int kKeyResizeStep = 10;
  // Makes the current tool's object as a click in the middle of the shown
  // page would.
  void CreateByKey();
  // Selects the object above (below) the one selected last in z-order, the
  // bottom (top) one when none is selected; past the end empties the
  // selection and returns false.
  bool SelectNextInZOrder(bool forward);
  // Moves the movable selected objects by page pixels, as a drag by the
  // body does; raises OnVectorialChanged.
  void MoveSelectionBy(int dx, int dy);
  // Moves the right (dx) or bottom (dy) edge of the sizeable selected
  // objects, a line's or curve's second end; a box keeps at least one page
  // pixel, and its proportions when ObjAspectRatio is set. Raises
  // OnVectorialChanged.
  void ResizeSelectionBy(int dx, int dy);
  // A run of arrow presses that moved (or resized) the selection without
  // any other input between them shares one number, counted from 1. While
  // OnVectorialChanged is raised for such a press, this is the run's
  // number, else 0: a history makes the run one step.
  uint64_t KeyRun() const { return raisingKeyChange_ ? keyRun_ : 0; }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick(TMouseButton button, TShiftState shift, int x, int y) override;
  // The keys of pxvectview_keys.cpp; arrows go to the selected objects
  // before any shortcut of the window.
  void KeyDown(uint16_t& key, TShiftState shift) override;
  bool ClaimsKey(uint16_t key, TShiftState shift) const override;
  // In crop mode over the picture's frame: zooms the picture (see below);
  // elsewhere the view's zoom.
  bool MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void FocusIn() override;
  void Update() override;
  void ShiftMousePoints(int dx, int dy) override;

  // --- crop mode (pxvectview_crop.cpp) ---------------------------------------------
  // One picture at a time may be in crop mode, in which the mouse chooses
  // the part of the picture its frame shows: the frame is drawn with a
  // broken line of its own (and a dotted one where the whole picture lies)
  // instead of grips; dragging inside it pans the picture, the wheel over it
  // zooms the picture about the pointer; Enter, Esc or a press outside the
  // frame end the mode. The crop moves without events; the end raises
  // OnVectorialChanged once when the crop changed. A handle of anything
  // but a picture object with a picture is ignored.
  void StartCropMode(int hobj);
  void EndCropMode();
  // The picture in crop mode, or -1.
  int CropModeObject() const;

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
  // The filter pictures are stretched with while no object is dragged;
  // redraws. rfSmooth reduces them with a low-pass filter (enlarged
  // pictures keep the nearest pixel), keeping each scaled copy between
  // redraws until the picture or its frame changes.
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
  // Grips: ellipses (or squares) of GripSize pixels around each grip point.
  TPxGripShape ObjGripShape() const { return gripShape_; }
  void SetObjGripShape(TPxGripShape shape);
  // The grip half-size: 5, or half the larger side of ObjGripImage.
  int ObjGripSize() const;
  void TimerTick(int id) override;

  // --- events ---------------------------------------------------------------
  TNotifyEvent OnSelectObject;  // after every change of the selection, and every DeselectObject
  TPxObjectEvent OnUserSelectObject;
  TPxObjectEvent OnUserDeselectObject;
  TPxObjectEvent OnNewObject;  // a mouse tool created an object
  TPxObjectMoveResizeEvent OnObjectMoveResize;
  TPxObjectEvent OnObjectClick;
  TPxObjectEvent OnObjectDblClick;
  TPxObjectEvent OnObjectOver;
  TNotifyEvent OnVectorialChanged;  // after objects changed
  TNotifyEvent OnObjectsDragged;    // after each step of a drag that moved or resized objects
  TNotifyEvent OnActivateTextEdit;
  TNotifyEvent OnDeactivateTextEdit;
  TPxTextKeyEvent OnTextKeyDown;
  TPxDrawObjectEvent OnBeforeDrawObject;
  TPxDrawObjectEvent OnAfterDrawObject;

 protected:
  // A full Update after a change of the objects: the view is laid out again
  // (a fitted page is fitted anew and OnViewChange raised) and everything is
  // composed and painted again.
  void Redraw() { Update(); }
  // The page and background, then every object, then the grips of the
  // selected objects.
  void Compose(TPxBitmap& target) override;
  void ViewChange(int change) override;
  void Resized() override;
  void DevicePixelRatioChanged() override;

 private:
  struct TDrawPass;
  // drawing (pxvectview_draw.cpp)
  void DrawPass(TDrawPass& pass, int hobj);
  void DrawPageObjects(TPxBitmap& destination, int hobj, bool smooth, bool supersample);
  void DrawObject(TDrawPass& pass, int hobj);
  void DrawObjectDirect(TDrawPass& pass, int hobj, TPxVObject& object);
  void DrawObjectThroughLayer(TDrawPass& pass, int hobj, TPxVObject& object);
  void DrawGrips(TPxBitmap& target);
  const TPxBitmap& DeviceGripImage();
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

  // Before the picture in store entry `entry` turns by `angle` degrees, the
  // crops of the objects showing it follow it.
  void TurnCrops(int entry, int pictureWidth, int pictureHeight, double angle);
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
  // The object's frame in client pixels, as the grips are drawn around it.
  TPxVFrame ViewFrame(const TPxVObject& object) const;

  // A rubber band drawn with the inverting pen straight into the BackBuffer.
  enum TXorKind : uint8_t { xkLine, xkRectangle, xkEllipse };
  struct TXorShape {
    TXorKind Kind = xkRectangle;
    TPoint A, B;
  };
  // mouse interaction (pxvectview_mouse*.cpp)
  void CancelCreation();
  void BeginCreation(TShiftState shift, int x, int y, bool doubleClick);
  void MoveCreating(TShiftState shift, int x, int y);
  void FinishCreation();
  void AddCurvePoint(TPoint client);
  void ClickSelection(TShiftState shift, bool atMouseDown);
  void BeginSelectClick(TShiftState shift, int x, int y);
  void SelectDoubleClick(int x, int y);
  void MoveRubberBand(TShiftState shift, int x, int y);
  void DragGrip(TShiftState shift, int x, int y);
  // The frame the grips of a selected object stand on, in client pixels:
  // sorted for every kind but lines and curves.
  TPxVFrame GripFrame(const TPxVObject& object) const;
  // The same frame in the destination pixels of a drawing pass.
  TPxVFrame GripFrame(const TDrawPass& pass, const TPxVObject& object) const;
  // Before the first step of a drag: the selected objects whose grips stand
  // on their sorted frame are resized through it.
  void SortFramesForResize();
  void ResizeByGrip(TPxVObject& object, int grip, int dx, int dy, bool keepAspect);
  void FinishDrag();
  // After a key moved (kind pxgBody) or resized (pxgNone) the selection:
  // opens a run of such presses or goes on with the one open, redraws and
  // raises OnVectorialChanged.
  void KeyChanged(int kind);
  void HoverMove(TShiftState shift, int x, int y);
  void AutoScroll(int x, int y);
  TPoint ClampToShown(int x, int y) const;
  TPoint PagePoint(TPoint client) const { return TPoint{ScreenToBitmapX(client.X), ScreenToBitmapY(client.Y)}; }
  void ShowXor(const TXorShape& shape);
  void HideXor();
  void DrawXor(const TXorShape& shape);
  // crop mode (pxvectview_crop.cpp): each input handler returns whether it
  // took the input.
  void DropCropMode();  // leaves the mode without events
  TRect CurrentCrop(const TPxVObject& object) const;
  bool InCropFrame(int x, int y) const;
  bool CropMouseDown(TMouseButton button, int x, int y);
  bool CropMouseMove(TShiftState shift, int x, int y);
  bool CropMouseUp(TMouseButton button);
  bool CropKeyDown(uint16_t& key);
  void DrawCropFrame(TPxBitmap& target);
  // the editor as a child window (pxvectview_mouse_textedit.cpp)
  void PlaceTextEditor();
  void EndTextEditing(bool destroying);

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
  TPxBitmap deviceGripImage_;  // gripImage_ at the BackBuffer's density
  int undoLimit_ = 1;
  bool autoUndo_ = false;
  TPxUndoMode undoMode_ = pxumSeparated;

  // drawing state
  TPxBitmap layer_;  // colour plane plus alpha channel, the destination's size
  TPxSmoothPictures smoothPictures_;  // pictures scaled by rfSmooth, kept between screen passes
  bool dragPreview_ = false;
  bool dragPreviewTimer_ = false;
  bool objectDragging_ = false;

  // mouse interaction state
  TPxVInteract interact_ = pxvNone;
  bool rubberBandSelection_ = true;
  bool moveBeyondPage_ = true;
  bool editNewText_ = true;
  bool placeAtClickCorner_ = true;
  double maxSelectionDistance_ = -1;
  bool pressed_ = false;          // a left press on the page is being handled
  uint64_t pressSerial_ = 0;
  uint64_t keyRun_ = 0;
  bool keyRunOpen_ = false;
  bool raisingKeyChange_ = false;
  int keyRunKind_ = pxgNone;
  bool doubleClicked_ = false;    // the next move with the button held is ignored
  bool selectOnMouseUp_ = false;  // the clicked object was selected already
  TPxVObjectKind creating_ = pxvkNone;
  int curve_ = -1;                // the curve being built
  TPoint curveLast_;              // its last point, client pixels
  int grip_ = pxgNone;            // grabbed at mouse-down
  bool rubberBand_ = false;
  TPoint applied_;                // page-pixel offset of the drag already applied
  TPoint current_;                // the current point, client pixels
  TPoint lastSeen_;               // the last point a move reported
  bool xorShown_ = false;
  TXorShape xor_;
  TPxGripShape gripShape_ = pxgsEllipse;
  int gripSize_ = 5;

  // crop mode state
  int cropping_ = -1;                  // slot of the picture in crop mode
  std::optional<TRect> cropBefore_;    // its crop when the mode started
  TCropPlace cropPlace_;               // its crop exactly, as the mouse moved it
  bool cropPanning_ = false;           // a drag inside its frame is on
  TCropPlace cropPanPlace_;            // the crop when the drag started
  TPoint cropPanStart_;                // where the drag started, client pixels
  TWheelAccumulator cropWheel_;
};

}  // namespace quill
