#pragma once
// TPxMultiView: the scrolling grid of thumbnails used for both palettes of
// the main window (the pictures the user added, and the finished pages).
//
// Each entry holds one full-size image, kept in the palette's ImageStore (a
// temporary file), and three captions. The palette lays its entries out in
// cells, draws each cell with a thumbnail rendered once from the full image
// and cached in the ThumbnailStore, lets the user select one or several
// entries with the mouse and the keys, scrolls, and lends the full image of
// an entry to whoever prints, saves or places it.
//
// The class is written in several files, by concern:
//   pxmultiview.cpp            construction, properties, captions, MultiIO
//   pxmultiview_entries.cpp    adding, storing, lending and removing entries
//   pxmultiview_selection.cpp  the selection and StepSelection
//   pxmultiview_layout.cpp     layout, scroll limits and bars, scrolling
//   pxmultiview_paint.cpp      composing the client area and its cells
//   pxmultiview_input.cpp      hit test, mouse and keys
//   pxmultiview_save.cpp       writing an entry as an image file
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/geometry.h"
#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "common/pxdrawstyles.h"
#include "common/pxresample.h"
#include "common/pxfont.h"
#include "common/pxioparams.h"
#include "common/pxsoftshadow.h"
#include "palettes/pxoriginalfile.h"
#include "palettes/pxvirtualimagelist.h"
#include "platform/control/pxbackground.h"
#include "platform/control/pxview.h"
#include "platform/control/wheelaccumulator.h"
#include "platform/gui/platformbitmap.h"

namespace quill {

class TPxMultiView;
class TPxMultiIO;
class TPlatformCanvas;

enum TPxMultiViewDisplayMode { mdGrid, mdSingle };
// pxtNormal entries keep their full images.
enum TPxStoreType { pxtNormal, pxtThumb };
enum TPxMultiViewStyle { pxmsFlat, pxmsACD };
enum TPxSelectionStyle { pxssAround, pxssACD };

// Options of the multi-selection.
using TPxMultiSelectionOptions = uint32_t;
constexpr TPxMultiSelectionOptions pxmoRegion = 1;            // Shift ranges take the rectangle of cells
constexpr TPxMultiSelectionOptions pxmoSelectOnMouseUp = 2;
constexpr TPxMultiSelectionOptions pxmoLeaveOneSelected = 4;  // the last selected entry cannot be toggled off

// What the mouse and the keys do.
using TPxMouseInteract = uint32_t;
constexpr TPxMouseInteract mmiScroll = 1;
constexpr TPxMouseInteract mmiSelect = 2;
using TPxKeyInteract = uint32_t;
constexpr TPxKeyInteract mkiMoveSelected = 1;

// The structural changes a palette reports to its change listeners, with the
// indexes they touched: an insert at i, a delete at i, a move from i to j,
// a swap of i and j. Kind 0 tells only that the current entry changed.
constexpr int pxmcNone = 0;
constexpr int pxmcInsert = 1;
constexpr int pxmcDelete = 2;
constexpr int pxmcMove = 3;
constexpr int pxmcSwap = 4;

// StepSelection directions.
constexpr int pxsdPrevious = 0;
constexpr int pxsdNext = 1;
constexpr int pxsdRowUp = 2;
constexpr int pxsdRowDown = 3;
constexpr int pxsdFirst = 4;
constexpr int pxsdLast = 5;
constexpr int pxsdPageDown = 6;
constexpr int pxsdPageUp = 7;

enum TPxMTextPosition { pxmtpTop, pxmtpBottom, pxmtpInfo };

// TPxMText: one caption of a palette entry. An empty caption is not drawn.
// The text is UTF-8: bytes that are not valid UTF-8 are kept as U+FFFD.
class TPxMText {
 public:
  TPxMText(TPxMultiView& owner, TPxMTextPosition position, const TPxFont& font, TColor background);

  const std::string& Caption() const { return caption_; }
  // Sets the text and makes room for it: a top caption raises the palette's
  // UpperGap, a bottom caption its BottomGap, to the text height plus 2 (plus
  // 4 in the pxmsACD style) when they are smaller. The gaps never shrink.
  void SetCaption(std::string_view text);

  TPxFont& Font() { return font_; }
  const TPxFont& Font() const { return font_; }
  void SetFont(const TPxFont& font) { font_ = font; }
  TColor Background() const { return background_; }
  void SetBackground(TColor color);
  // bsSolid fills the caption's band first; bsClear writes the text only.
  TBrushStyle BackgroundStyle() const { return backgroundStyle_; }
  void SetBackgroundStyle(TBrushStyle style);
  // A text too wide for the cell loses characters at its start (else at its
  // end), replaced by "...".
  bool CutAtStart() const { return cutAtStart_; }
  void SetCutAtStart(bool on) { cutAtStart_ = on; }

  TPxMTextPosition Position() const { return position_; }
  TPxMultiView& Owner() const { return owner_; }

 private:
  TPxMultiView& owner_;
  TPxMTextPosition position_;
  std::string caption_;
  TPxFont font_;
  TColor background_;
  TBrushStyle backgroundStyle_ = bsSolid;
  bool cutAtStart_ = true;
};

// The caption text `text` (UTF-8) as written in a cell `width` pixels wide
// with the canvas's font: when it is wider, its first characters (with
// `cutAtStart`, else its last) give way to "...", the fewest that make it
// fit, stopping when fewer than two of them would remain. A character is a
// grapheme cluster: an accent or an emoji is never cut off its letter.
std::string FitCaptionText(TPlatformCanvas& canvas, const std::string& text, int width, bool cutAtStart);

class TPxMultiView : public TPxView {
 public:
  using TIndexEvent = std::function<void(TPxView* sender, int index)>;
  using TViewChangeEvent = std::function<void(TPxView* sender, int change)>;
  using TProgressEvent = std::function<void(TPxView* sender, int percent)>;

  static constexpr int kDefaultThumbSize = 100;
  static constexpr int kDefaultBorder = 4;
  static constexpr TColor kDefaultSelectionColor = 16752800;  // red 160, green 160, blue 255

  TPxMultiView();
  ~TPxMultiView() override;

  // --- properties ----------------------------------------------------------
  // Setting a layout property re-lays out; setting a drawing property
  // repaints.
  int ThumbWidth() const { return thumbWidth_; }
  void SetThumbWidth(int width);
  int ThumbHeight() const { return thumbHeight_; }
  void SetThumbHeight(int height);
  int HorizBorder() const { return horizBorder_; }
  void SetHorizBorder(int border);
  int VertBorder() const { return vertBorder_; }
  void SetVertBorder(int border);
  int UpperGap() const { return upperGap_; }
  void SetUpperGap(int gap);
  int BottomGap() const { return bottomGap_; }
  void SetBottomGap(int gap);
  // Cells per row: 0 puts all in one row, -1 as many as fit the client width.
  int GridWidth() const { return gridWidth_; }
  void SetGridWidth(int cells);
  TPxMultiViewDisplayMode DisplayMode() const { return displayMode_; }
  TPxStoreType StoreType() const { return storeType_; }
  TPxMultiViewStyle Style() const { return style_; }
  void SetStyle(TPxMultiViewStyle style);

  TColor ThumbnailsBackground() const { return thumbnailsBackground_; }
  void SetThumbnailsBackground(TColor color);
  TPxBackgroundStyle ThumbnailsBackgroundStyle() const { return thumbnailsBackgroundStyle_; }
  void SetThumbnailsBackgroundStyle(TPxBackgroundStyle style);
  int ThumbnailsBorderWidth() const { return thumbnailsBorderWidth_; }
  void SetThumbnailsBorderWidth(int width);
  TColor ThumbnailsBorderColor() const { return thumbnailsBorderColor_; }
  void SetThumbnailsBorderColor(TColor color);
  bool ThumbnailsInternalBorder() const { return thumbnailsInternalBorder_; }
  void SetThumbnailsInternalBorder(bool on);
  TColor ThumbnailsInternalBorderColor() const { return thumbnailsInternalBorderColor_; }
  void SetThumbnailsInternalBorderColor(TColor color);

  TPxSelectionStyle SelectionStyle() const { return selectionStyle_; }
  // Width of the selection frame while the palette has the focus.
  int SelectionWidth() const { return selectionWidth_; }
  void SetSelectionWidth(int width);
  // Width of the frame while it lacks the focus.
  int SelectionWidthNoFocus() const { return selectionWidthNoFocus_; }
  void SetSelectionWidthNoFocus(int width);
  TColor SelectionColor() const { return selectionColor_; }
  void SetSelectionColor(TColor color);
  bool VisibleSelection() const { return visibleSelection_; }
  void SetVisibleSelection(bool on);
  // Draw the frame antialiased with rounded corners.
  bool SmoothSelection() const { return smoothSelection_; }
  void SetSmoothSelection(bool on);
  bool EnableMultiSelect() const { return enableMultiSelect_; }
  void SetEnableMultiSelect(bool on);
  TPxMultiSelectionOptions MultiSelectionOptions() const { return multiSelectionOptions_; }
  void SetMultiSelectionOptions(TPxMultiSelectionOptions options) { multiSelectionOptions_ = options; }
  TPxMouseInteract MouseInteract() const { return mouseInteract_; }
  void SetMouseInteract(TPxMouseInteract interact) { mouseInteract_ = interact; }
  TPxKeyInteract KeyInteract() const { return keyInteract_; }
  void SetKeyInteract(TPxKeyInteract interact) { keyInteract_ = interact; }
  // The user moves the selected entries: by dragging one of them (a press
  // on a selected entry, then the pointer beyond DragDistance;
  // a line shows where they will go) and with Alt+Up and Alt+Down (Alt+Left
  // and Alt+Right in a grid of several columns). OnEntriesMoved follows.
  bool UserMovesEntries() const { return userMoves_; }
  void SetUserMovesEntries(bool on) { userMoves_ = on; }
  // While the selected entries are dragged: the place they would go to
  // (before that entry; EntryCount() for the end), else -1.
  int DropPlace() const { return moving_ ? dropPlace_ : -1; }
  // How far the pointer travels with the button held before a press on a
  // selected entry becomes a move: the system's setting, in pixels.
  int DragDistance() const { return dragDistance_; }
  void SetDragDistance(int pixels) { dragDistance_ = std::max(pixels, 1); }

  // Full images the ImageStore keeps in memory before unmapping older ones.
  int ImageCacheSize() const { return imageCacheSize_; }
  void SetImageCacheSize(int size);
  bool EnableAlphaChannel() const { return enableAlpha_; }
  void SetEnableAlphaChannel(bool on);
  // Fill each cell with its entry's background colour instead.
  bool DrawImageBackground() const { return drawImageBackground_; }
  void SetDrawImageBackground(bool on);
  // Paint each cell's background.
  bool FillThumbnailCells() const { return fillThumbnailCells_; }
  void SetFillThumbnailCells(bool on);
  // Scale thumbnails of images smaller than the cell up to it.
  bool EnlargeSmallImages() const { return enlargeSmallImages_; }
  void SetEnlargeSmallImages(bool on);
  // How thumbnails are reduced from their images: rfNone (the default)
  // takes the nearest pixel, a bilevel image its box means (rfFastLinear);
  // rfSmooth reduces every image with a low-pass filter, so that thin lines
  // stay whole. Enlarged thumbnails keep the nearest pixel either way.
  // Changing it renders the thumbnails again.
  TResampleFilter ThumbnailFilter() const { return thumbnailFilter_; }
  void SetThumbnailFilter(TResampleFilter filter);
  // Keep each rendered thumbnail in the ThumbnailStore.
  bool CacheThumbnails() const { return cacheThumbnails_; }
  void SetCacheThumbnails(bool on);
  // Draw the three captions and reserve their rows.
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool on);

  TPxBackgroundStyle BackgroundStyle() const { return backgroundStyle_; }
  void SetBackgroundStyle(TPxBackgroundStyle style);
  void SetBackground(TColor color) override;
  // The picture over the background colour, fixed to the control (it does
  // not scroll); kept as 24-bit colour with its alpha channel when it has one.
  const TPxBitmap& WallPaper() const { return wallPaper_.Picture(); }
  void SetWallPaper(const TPxBitmap& picture);
  // The same wallpaper drawn at `density` (2, 3) device pixels per logical
  // pixel, for dense screens (see TPxWallPaper).
  void SetDenseWallPaper(int density, const TPxBitmap& picture);
  TPxWallPaperStyle WallPaperStyle() const { return wallPaperStyle_; }
  void SetWallPaperStyle(TPxWallPaperStyle style);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle bars);
  // The platform's flat scroll bars; the host draws its own either way.
  bool FlatScrollBars() const { return flatScrollBars_; }
  void SetFlatScrollBars(bool on) { flatScrollBars_ = on; }

  // The fonts copied into the captions of new entries.
  TPxFont& TopCaptionFont() { return topCaptionFont_; }
  void SetTopCaptionFont(const TPxFont& font) { topCaptionFont_ = font; }
  TPxFont& BottomCaptionFont() { return bottomCaptionFont_; }
  void SetBottomCaptionFont(const TPxFont& font) { bottomCaptionFont_ = font; }
  TPxFont& InfoCaptionFont() { return infoCaptionFont_; }
  void SetInfoCaptionFont(const TPxFont& font) { infoCaptionFont_ = font; }

  // The soft shadow behind each thumbnail; change it, then call Update.
  TPxVSoftShadow& ThumbnailShadow() { return thumbnailShadow_; }
  const TPxVSoftShadow& ThumbnailShadow() const { return thumbnailShadow_; }

  // --- entries -------------------------------------------------------------
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  // Appends an empty entry, makes it the only selected one, re-lays out.
  int AddEntry();
  // Inserts an empty entry at `index` (appends at or past the end). The
  // selection keeps its index values: they are not shifted.
  void InsertEntry(int index);
  // AddEntry, then StoreBitmap into it.
  int AddEntryFromBitmap(const TPxBitmap& bitmap);
  int AddEntryFromBitmap(TPxBitmap&& bitmap, TPxEncodedImage encoded);
  // Stores a copy of `bitmap` as the entry's full image, replacing the old
  // one and its thumbnail.
  void StoreBitmap(int index, const TPxBitmap& bitmap);
  // The same, taking the bitmap over: the store writes it to its file in
  // the background while the caller goes on (reading the next picture).
  void StoreBitmap(int index, TPxBitmap&& bitmap);
  // The same for a picture that `encoded` decodes to: the store keeps the
  // encoded bytes instead of the pixels (see TPxVirtualImageList).
  void StoreBitmap(int index, TPxBitmap&& bitmap, TPxEncodedImage encoded);
  // The same for a platform bitmap, read in place without an extra copy.
  void StoreVclBitmap(int index, const TPlatformBitmap& bitmap);
  // Removes one entry and selects again (see the .cpp for which).
  void RemoveEntry(int index);
  void RemoveSelectedEntries();
  // Removes every entry and starts both stores afresh (new temporary files).
  void RemoveAllEntries();

 private:
  struct TEntry;

 public:
  // An entry taken out of the palette whole, to be put back later (by an
  // undo): its image stays in the store, and its captions, background,
  // delay and MultiIO record go with it. Destroying it frees the image,
  // unless the store is gone by then (the palette emptied or destroyed).
  class TTakenEntry {
   public:
    ~TTakenEntry();
    TTakenEntry(const TTakenEntry&) = delete;
    TTakenEntry& operator=(const TTakenEntry&) = delete;
    // The entry's identity in its palette (EntryId).
    uint64_t Id() const;
    // The bytes of its image, as the store keeps them.
    uint64_t ImageBytes() const { return imageBytes_; }

   private:
    friend class TPxMultiView;
    TTakenEntry();
    std::unique_ptr<TEntry> entry_;
    std::weak_ptr<TPxVirtualImageList> store_;
    std::optional<TIOParamsVals> params_;
    uint64_t imageBytes_ = 0;
  };
  // Takes the entry at `index` out, selecting again as RemoveEntry does;
  // null for an index out of range.
  std::unique_ptr<TTakenEntry> TakeEntry(int index);
  // Puts a taken entry back at `index` (at the end when past it), with its
  // MultiIO record; the selection keeps its index values. An entry taken
  // from another palette, or whose store is gone, is dropped.
  void PutEntry(int index, std::unique_ptr<TTakenEntry> taken);
  // A number naming the entry for as long as it lives, taken out and put
  // back included; never given twice by one palette. 0 out of range.
  uint64_t EntryId(int index) const;
  // The index of the entry named `id`, or -1.
  int EntryIndex(uint64_t id) const;
  // Moves the entry at `from` to `to` (both in range), the others closing
  // up; the selection follows the entries it names. Reports the move to the
  // change listeners.
  void MoveEntry(int from, int to);
  // Moves the entries at `indexes`, in their order, as one block to stand
  // before the entry now at `before` (EntryCount(): at the end). False when
  // nothing moved.
  bool MoveEntries(std::vector<int> indexes, int before);
  // Whatever the palette's owner keeps with an entry (the Pages Palette:
  // the objects a page was made from); it goes where the entry goes. Null
  // out of range or when none was set.
  std::shared_ptr<const void> EntryData(int index) const;
  void SetEntryData(int index, std::shared_ptr<const void> data);
  // The file the entry's image was read from, as it was then; null once the
  // image has changed (another serial), out of range, or when none was set.
  std::shared_ptr<const TPxOriginalFile> EntryOriginal(int index) const;
  // Records it for the entry's image as it is now.
  void SetEntryOriginal(int index, std::shared_ptr<const TPxOriginalFile> original);

  // Lends the entry's full image (null for an index out of range or an entry
  // without image); CheckInBitmap gives it back, writing changes into the
  // store and dropping the thumbnail.
  TPxBitmap* CheckOutBitmap(int index);
  // Lends it as a platform bitmap over the lent bitmap's own rows, valid until
  // the loan ends. Images of other depths than 1, 24 and 32 bits are turned
  // into 24-bit colour first (and stored so when checked in).
  TPlatformBitmap CheckOutVclBitmap(int index);
  void CheckInBitmap(int index);
  // Copies the full image into `bitmap` without a loan; an entry without an
  // image leaves it unchanged.
  void CopyEntryBitmap(int index, TPxBitmap& bitmap);
  // The full image as it is now, shared without a copy for reading on any
  // thread (TPxVirtualImageList::ShareImage); it stays as it is whatever
  // becomes of the entry. Null when the store cannot share it: the caller
  // then copies it.
  std::shared_ptr<const TPxBitmap> ShareEntryBitmap(int index);
  // Takes entry `index` out of the palette: its full image, read from the
  // store once, becomes the caller's, and the entry is removed. A picture
  // of any size is then held once: the copy the store wrote from is let go
  // before the image is read back. Null (and nothing removed) for an index
  // out of range or an entry without image.
  std::unique_ptr<TPxBitmap> TakeEntryBitmap(int index);
  // Writes the entry's full image to `fileName` in the format its extension
  // selects, with the entry's own record of MultiIO (output/pximagewriter.h).
  // The image is lent for the time of writing and given back unchanged, its
  // thumbnail kept. False when nothing was written: an index out of range,
  // an entry without image, or an extension no writer claims. Write errors
  // raise EInOutError ("Cannot create file ..."). Lives in
  // pxmultiview_save.cpp.
  bool SaveEntryToFile(int index, const std::string& fileName);
  // A number that names the entry's image as it is now: it changes whenever
  // the image is stored or written back, and is never given twice by one
  // palette. 0 out of range or without image.
  uint64_t EntryImageSerial(int index) const;
  // Size of the stored image; 0 out of range or without image.
  int EntryWidth(int index);
  int EntryHeight(int index);
  // The captions; null for an index out of range.
  TPxMText* TopCaption(int index);
  TPxMText* BottomCaption(int index);
  TPxMText* InfoCaption(int index);
  // Frees the cached thumbnail, so that the next paint renders it again.
  void DropThumbnail(int index);
  bool HasThumbnail(int index) const;

  // The entry's background colour (starts as the palette's Background) and
  // frame delay in milliseconds (100).
  TColor EntryBackground(int index) const;
  void SetEntryBackground(int index, TColor color);
  int EntryDelay(int index) const;
  void SetEntryDelay(int index, int milliseconds);
  // The cell's top-left corner in the virtual area, and its grid place.
  TPoint EntryPosition(int index) const;
  int EntryRow(int index) const;
  int EntryColumn(int index) const;
  // The part of the last rendered thumbnail that shows the image itself.
  TRect EntryImageRect(int index) const;

  TPxVirtualImageList& ImageStore() { return *imageStore_; }
  TPxVirtualImageList& ThumbnailStore() { return *thumbnailStore_; }
  // The store records of an entry; null when it has none.
  const TPxImageRecord* EntryImage(int index) const;
  const TPxImageRecord* EntryThumbnail(int index) const;

  // The attached multi-image input/output object, made on first use.
  TPxMultiIO& MultiIO();

  // --- selection -------------------------------------------------------------
  int SelectedIndex() const { return selectedIndex_; }
  // Makes a valid index other than the current one the only selected entry.
  void SetSelectedIndex(int index);
  void ClearSelection();
  // Moves the current entry (pxsd... directions) and scrolls it into view.
  void StepSelection(int direction);
  bool IsEntrySelected(int index) const;
  // Selects `entries` in the given order (indexes out of range and repeats
  // are skipped; without multi-selection only the last counts) and makes
  // `current` the current entry (-1 for none), as they were recorded.
  void SetSelection(const std::vector<int>& entries, int current);
  // The multi-selection in the order its entries were selected.
  const std::vector<int>& MultiSelectedEntries() const { return multiSelection_; }
  // The entry Shift-clicks range from; -1 for none.
  int Anchor() const { return anchor_; }

  // --- layout and scrolling ----------------------------------------------------
  // Drops every cached thumbnail, re-lays out and repaints.
  void Update();
  void LockUpdate() { ++updateLock_; }
  // Unlocking to zero runs Update.
  void UnlockUpdate();
  int UpdateLockCount() const { return updateLock_; }
  // Lays the grid out, clamps the offsets, sets the scroll bars, reports the
  // pending change and repaints; nothing while locked.
  void LayOut();
  int ViewX() const { return offset_[sbHorizontal]; }
  int ViewY() const { return offset_[sbVertical]; }
  // Scroll offsets, clamped to 0..limit.
  void SetViewX(int x) { SetOffset(sbHorizontal, x); }
  void SetViewY(int y) { SetOffset(sbVertical, y); }
  int MaxViewX() const { return limit_[sbHorizontal]; }
  int MaxViewY() const { return limit_[sbVertical]; }
  int VirtualWidth() const { return virtual_[sbHorizontal]; }
  int VirtualHeight() const { return virtual_[sbVertical]; }
  // Cells per row as laid out for the current client width.
  int Columns() const;
  // The entry whose cell holds client point (x, y), or -1.
  int HitTest(int x, int y) const;

  // --- input and painting (called by the host) ---------------------------------
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick(TMouseButton button, TShiftState shift, int x, int y) override;
  bool MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Scroll(TScrollBarKind bar, TScrollCode code, int position) override;
  void FocusIn() override;
  void FocusOut() override;
  void Paint(const TRect& area) override;

  // --- events ------------------------------------------------------------------
  TIndexEvent OnImageSelect;
  TIndexEvent OnImageDeselect;
  TViewChangeEvent OnViewChange;
  // After the user moved entries by dragging them or with the keys.
  TNotifyEvent OnEntriesMoved;
  // A double-click with the left button on an entry.
  TIndexEvent OnEntryDblClick;
  // After the palette's content changed: an entry added, inserted, removed,
  // stored or written back, a caption, background or delay set, or the
  // selection changed. Not raised while the palette is destroyed.
  TNotifyEvent OnContentChange;
  // Raised through the MultiIO while it reads files.
  TProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;

 protected:
  void Resized() override;
  void ComposeBackBuffer() override;
  void DevicePixelRatioChanged() override;

 private:
  friend class TPxMText;

  struct TEntry {
    uint64_t id = 0;
    TPxImageRecord* image = nullptr;
    TPxImageRecord* thumbnail = nullptr;
    uint64_t imageSerial = 0;
    int x = 0, y = 0;
    int row = 0, column = 0;
    TColor background = clBtnFace;
    int delay = 100;
    std::shared_ptr<const void> data;
    std::shared_ptr<const TPxOriginalFile> original;
    uint64_t originalSerial = 0;  // the image serial `original` was read as
    std::unique_ptr<TPxMText> top, bottom, info;
    // The thumbnail's logical size, and the part of it that shows the
    // picture: logical, and in the thumbnail's own device pixels.
    TPoint thumbnailSize;
    TRect imageRect;
    TRect deviceImageRect;
  };

  // construction (pxmultiview.cpp)
  void CreateStores();
  std::unique_ptr<TEntry> NewEntry();
  void CaptionChanged(const TPxMText& caption);
  void ContentChanged();
  void Repaint();

  // entries (pxmultiview_entries.cpp)
  TEntry* Entry(int index) const;
  void FreeEntryImage(TEntry& entry);
  void FreeThumbnail(TEntry& entry);
  // After the entry at `index` left (removed or taken out): listeners told,
  // the selection (`selected` before) mended, the entries laid out again.
  void EntryLeft(int index, int selected);
  void DropAllThumbnails();
  // AddEntry, then `store` into it; the entry goes again when that fails.
  int AddEntryStoring(const std::function<void(int index)>& store);
  // Stores the image `add` puts into the image store (`width` × `height`)
  // as the entry's full image.
  void StoreInEntry(int index, int width, int height,
                    const std::function<TPxImageRecord*(TPxVirtualImageList&)>& add);

  // selection (pxmultiview_selection.cpp)
  // A selection request for `index`; `multi` with Ctrl or Shift held and
  // multi-selection on; `range` while extending a range.
  void SelectEntry(int index, bool multi, bool range);
  void DeselectAll();
  void SelectRange(int from, int to);
  // StepSelection; with `add` the new entry joins the selection.
  void StepSelectionEx(int direction, bool add);
  bool CellFullyVisible(int index) const;
  void ScrollIntoView(int index, int direction);

  // layout (pxmultiview_layout.cpp)
  void PlaceEntries();
  void ApplyLimits();
  bool UpdateScrollBars();
  TScrollBarState BarState(TScrollBarKind bar) const;
  bool BarAllowed(TScrollBarKind bar) const;
  void SetOffset(TScrollBarKind axis, int64_t offset);
  int ClientSize(TScrollBarKind axis) const;
  int RowStep() const { return thumbHeight_ + vertBorder_; }
  int ColumnStep() const { return thumbWidth_ + horizBorder_; }

  // painting (pxmultiview_paint.cpp)
  void DrawCell(TPxBitmap& target, int index, int x, int y, bool selected);
  void MakeShownThumbnails(const std::function<bool(const TEntry&)>& shown);
  void TryRenderThumbnail(TEntry& entry, const TPxBitmap* decoded);
  // The rows of a cell left to its picture under the captions.
  int ImageAreaHeight(int infoHeight) const;
  bool RenderThumbnail(TEntry& entry, int areaHeight, TPxBitmap& thumbnail, const TPxBitmap* decoded = nullptr);
  void ReadNearestRows(const TPxImageRecord* record, int height, TPxBitmap& rows);
  void DrawCaptions(TPlatformCanvas& canvas, TEntry& entry, int x, int y, int infoHeight);
  void DrawSelectionFrame(TPlatformCanvas& canvas, int x, int y);
  void DrawRings(TPlatformCanvas& canvas, TColor color, const TRect& cell, int count) const;
  int InfoHeight(TEntry& entry);

  // input (pxmultiview_input.cpp)
  bool ShiftMulti(TShiftState shift) const;
  // The selected entries in index order.
  std::vector<int> SelectedInOrder() const;
  // The place between cells nearest to a client point.
  int PlaceAt(int x, int y) const;
  void MoveByKey(bool forward);
  void DrawDropMarker(TPxBitmap& target);

  // Properties.
  int thumbWidth_ = kDefaultThumbSize;
  int thumbHeight_ = kDefaultThumbSize;
  int horizBorder_ = kDefaultBorder;
  int vertBorder_ = kDefaultBorder;
  int upperGap_ = 0;
  int bottomGap_ = 0;
  int gridWidth_ = 0;
  TPxMultiViewDisplayMode displayMode_ = mdGrid;
  TPxStoreType storeType_ = pxtNormal;
  TPxMultiViewStyle style_ = pxmsACD;
  TColor thumbnailsBackground_ = clBtnFace;
  TPxBackgroundStyle thumbnailsBackgroundStyle_ = pxbsSolid;
  int thumbnailsBorderWidth_ = 0;
  TColor thumbnailsBorderColor_ = clBtnFace;
  bool thumbnailsInternalBorder_ = false;
  TColor thumbnailsInternalBorderColor_ = clBlack;
  TPxSelectionStyle selectionStyle_ = pxssAround;
  int selectionWidth_ = 2;
  int selectionWidthNoFocus_ = 1;
  TColor selectionColor_ = kDefaultSelectionColor;
  bool visibleSelection_ = true;
  bool smoothSelection_ = true;
  bool enableMultiSelect_ = false;
  TPxMultiSelectionOptions multiSelectionOptions_ = 0;
  TPxMouseInteract mouseInteract_ = mmiSelect;
  TPxKeyInteract keyInteract_ = mkiMoveSelected;
  int imageCacheSize_ = TPxVirtualImageList::kDefaultCacheLimit;
  bool enableAlpha_ = true;
  bool drawImageBackground_ = false;
  bool fillThumbnailCells_ = true;
  bool enlargeSmallImages_ = true;
  TResampleFilter thumbnailFilter_ = rfNone;
  bool cacheThumbnails_ = true;
  bool showCaptions_ = true;
  TPxBackgroundStyle backgroundStyle_ = pxbsSolid;
  TPxWallPaper wallPaper_;
  TPxWallPaperStyle wallPaperStyle_ = pxwoNormal;
  // Background and wallpaper as composed for the client size; empty when
  // they must be composed again.
  TPxBitmap backgroundCache_;
  TScrollStyle scrollBars_ = ssBoth;
  bool flatScrollBars_ = false;
  TPxFont topCaptionFont_;
  TPxFont bottomCaptionFont_;
  TPxFont infoCaptionFont_;
  TPxVSoftShadow thumbnailShadow_;

  // Entries and stores. The lock guards them against a loader thread.
  std::recursive_mutex lock_;
  std::vector<std::unique_ptr<TEntry>> entries_;
  // Shared with the entries taken out, which free their images in it.
  std::shared_ptr<TPxVirtualImageList> imageStore_;
  std::unique_ptr<TPxVirtualImageList> thumbnailStore_;
  std::unique_ptr<TPxMultiIO> multiIO_;
  uint64_t lastImageSerial_ = 0;
  uint64_t lastEntryId_ = 0;

  // Selection.
  int selectedIndex_ = -1;
  std::vector<int> multiSelection_;
  int anchor_ = 0;
  bool destroying_ = false;

  // Layout and scrolling, per axis (sbHorizontal is x).
  int updateLock_ = 0;
  bool layingOut_ = false;
  int offset_[2] = {0, 0};
  int limit_[2] = {0, 0};
  int virtual_[2] = {0, 0};
  double barUnit_[2] = {0, 0};
  TWheelAccumulator wheel_;

  // Mouse.
  bool pressed_ = false;
  int pressIndex_ = -1;
  bool pressChanged_ = false;  // the press (or a drag) changed the selection
  int dragIndex_ = -1;         // the entry a drag last ranged to
  bool userMoves_ = false;
  bool moveArmed_ = false;     // pressed on a selected entry: a drag would move
  bool moving_ = false;        // the selected entries are being dragged
  TPoint pressPoint_;
  int dropPlace_ = -1;
  int dragDistance_ = 10;
  bool focused_ = false;
};

}  // namespace quill
