#pragma once
// TPxImageView: the control that shows one bitmap, the ViewBitmap, scaled
// into its client area.
//
// The view owns the bitmap and keeps the display scale (ZoomPercent). A
// zoomed bitmap smaller than the client area is centred in it, a larger one
// is scrolled with the scroll bars; AutoFit re-fits it to the control on every
// layout. Around the bitmap the view paints its Background colour and a
// wallpaper. Client and bitmap coordinates are converted through tables that
// the renderer samples with, so a client point always maps to exactly the
// bitmap pixel drawn there. Everything is composed into the BackBuffer, which
// the host copies to the screen.
//
// On a dense screen the BackBuffer holds device pixels (TPxView::Device).
// The layout, the conversions above and all input stay in logical pixels;
// the page is drawn with the zoom times the device pixel ratio, through
// tables of its own, from the scroll offset and margin taken to device
// positions. At logical zoom 50 % on a screen of ratio 2 each page pixel is
// one device pixel.
//
// The easel's TPxVectView derives from this class. For a derived view that
// follows the layout and view changes and draws over the page, Update, the
// compose step (Compose), ViewChange and ShiftMousePoints are virtual; a
// Compose override calls the base step first and then draws.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/geometry.h"
#include "common/pxbitmap.h"
#include "common/pxresample.h"
#include "easel/pxcanvas.h"
#include "platform/control/pxbackground.h"
#include "platform/control/pxview.h"
#include "platform/control/wheelaccumulator.h"

namespace quill {

// The kinds of view change reported by OnViewChange and OnViewChanging.
constexpr int pxvcScrolled = 0;
constexpr int pxvcZoomed = 1;

enum TPxMouseWheelAction { pxmwaNone, pxmwaZoom };
enum TPxMouseWheelVariation {
  pxmwvPercentage,  // each notch changes the zoom by Value percent of itself
  pxmwvAbsolute,    // each notch changes the zoom by Value
};

// What the mouse wheel does, once per notch (120 units of rotation, however
// many messages bring them). The zoom is always changed about the view centre.
struct TPxMouseWheelParams {
  TPxMouseWheelAction Action = pxmwaZoom;
  bool Inverse = false;  // swap the directions: away from the user enlarges
  TPxMouseWheelVariation Variation = pxmwvPercentage;
  int Value = 8;
};

// The steps of one scroll bar, in client pixels; -1 (any negative value)
// selects the default: one bitmap pixel for a line, the client size for a page.
struct TPxScrollBarParams {
  int LineStep = -1;
  int PageStep = -1;
  bool Tracking = true;  // follow the thumb while it is dragged
};

class TPxImageView : public TPxView {
 public:
  using TViewChangeEvent = std::function<void(TPxView* sender, int change)>;
  using TZoomEvent = std::function<void(TPxView* sender, double& NewZoom)>;
  using TSetCursorEvent = std::function<void(TPxView* sender, int& cursor)>;
  // Draws the background into `target` instead of the view; set `handled`.
  using TDrawBackgroundEvent = std::function<void(TPxView* sender, TPxBitmap& target, bool& handled)>;
  using TMouseEvent = std::function<void(TPxView* sender, TMouseButton button, TShiftState shift, int x, int y)>;

  // Maps between zoomed positions and bitmap positions along one axis. A
  // zoomed position counts client pixels from the zoomed bitmap's first
  // pixel, so client column x shows zoomed column ScrollX + x - MarginX.
  struct TConversionTable {
    // Zoomed position -> the bitmap position drawn there, clamped to the
    // bitmap; covers the displayed plus the visible size plus two entries.
    std::vector<int> ZoomedToBitmap;
    // Bitmap position -> the first zoomed position showing it.
    std::vector<int> BitmapToZoomed;
    // What the table was built for.
    double Zoom = 0;
    int Visible = -1;
    int BitmapSize = -1;

    // Reads ZoomedToBitmap; positions past its end show the last entry.
    int ToBitmap(int64_t zoomed) const;
  };

  TPxImageView();
  ~TPxImageView() override;

  // --- the bitmap --------------------------------------------------------
  // The displayed bitmap. After changing it, call Update.
  TPxBitmap& ViewBitmap() { return bitmap_; }
  const TPxBitmap& ViewBitmap() const { return bitmap_; }
  // Fills the bitmap with Background, removes its alpha channel and updates.
  void ClearBitmap();
  // Discards the area selection (the view makes none) and updates.
  void ClearRegionSelection();
  // Tells that the bitmap's pixels changed: raises OnImageChange.
  void NotifyImageChange();

  // --- layout ------------------------------------------------------------
  // Fits, lays out scroll limits, scroll bars, extents and margins, marks the
  // BackBuffer dirty and invalidates the control. Does nothing while locked.
  virtual void Update();
  // Nestable suppression of layout and painting; UnlockUpdate runs Update
  // when the count returns to zero.
  void LockUpdate() { ++updateLock_; }
  void UnlockUpdate();
  int UpdateLockCount() const { return updateLock_; }

  // --- zoom --------------------------------------------------------------
  // The display scale in percent. Setting it keeps the bitmap point at the
  // middle of the client area in place; 0 or below is ignored. While AutoFit
  // is set, the next layout replaces it with the fit zoom.
  double ZoomPercent() const { return axes_[sbHorizontal].zoom; }
  void SetZoomPercent(double zoom);
  double ZoomX() const { return axes_[sbHorizontal].zoom; }
  double ZoomY() const { return axes_[sbVertical].zoom; }
  // Client pixels per bitmap pixel, and bitmap pixels per client pixel.
  double ZoomFactorX() const { return axes_[sbHorizontal].factor; }
  double ZoomFactorY() const { return axes_[sbVertical].factor; }
  double ZoomInverseX() const { return axes_[sbHorizontal].inverse; }
  double ZoomInverseY() const { return axes_[sbVertical].inverse; }

  // --- scrolling, extents, margins ---------------------------------------
  // The client area's top-left corner inside the zoomed bitmap, in client
  // pixels. Setting one clamps it to 0..MaxScroll and, on a change, repaints,
  // moves the scroll-bar thumb and raises OnViewChange with pxvcScrolled.
  int ScrollX() const { return axes_[sbHorizontal].scroll; }
  int ScrollY() const { return axes_[sbVertical].scroll; }
  void SetScrollX(int x) { SetScroll(sbHorizontal, x); }
  void SetScrollY(int y) { SetScroll(sbVertical, y); }
  int MaxScrollX() const { return axes_[sbHorizontal].limit; }
  int MaxScrollY() const { return axes_[sbVertical].limit; }
  // Where the zoomed bitmap starts in the client area when it is smaller.
  int MarginX() const { return axes_[sbHorizontal].margin; }
  int MarginY() const { return axes_[sbVertical].margin; }
  // The size of the whole zoomed bitmap, and of the part of it in view.
  int DisplayedWidth() const { return axes_[sbHorizontal].displayed; }
  int DisplayedHeight() const { return axes_[sbVertical].displayed; }
  int VisibleWidth() const { return axes_[sbHorizontal].visible; }
  int VisibleHeight() const { return axes_[sbVertical].visible; }
  // The client rectangle that shows the bitmap.
  TRect VisibleBitmapRect() const;

  // --- fit and scroll-bar settings ---------------------------------------
  bool Center() const { return center_; }
  void SetCenter(bool on);
  // The fit settings take effect at the next Update.
  bool AutoFit() const { return autoFit_; }
  void SetAutoFit(bool on) { autoFit_ = on; }
  bool AutoShrink() const { return autoShrink_; }
  void SetAutoShrink(bool on) { autoShrink_ = on; }
  bool AutoStretch() const { return autoStretch_; }
  void SetAutoStretch(bool on) { autoStretch_ = on; }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle bars);
  const TPxScrollBarParams& ScrollBarParams(TScrollBarKind bar) const { return barParams_[bar]; }
  void SetScrollBarParams(TScrollBarKind bar, const TPxScrollBarParams& params) { barParams_[bar] = params; }
  const TPxMouseWheelParams& MouseWheelParams() const { return wheelParams_; }
  void SetMouseWheelParams(const TPxMouseWheelParams& params) { wheelParams_ = params; }

  // --- background --------------------------------------------------------
  void SetBackground(TColor color) override;
  // The picture painted over the background colour; empty for none. It is
  // kept as 24-bit colour, with its alpha channel when it has one; the
  // fourth channel of a 32-bit picture is not taken as transparency.
  const TPxBitmap& WallPaper() const { return wallPaper_.Picture(); }
  void SetWallPaper(const TPxBitmap& picture);
  // The same wallpaper drawn at `density` (2, 3) device pixels per logical
  // pixel, for dense screens (see TPxWallPaper).
  void SetDenseWallPaper(int density, const TPxBitmap& picture);
  TPxWallPaperStyle WallPaperStyle() const { return wallPaperStyle_; }
  void SetWallPaperStyle(TPxWallPaperStyle style);
  // How the bitmap is drawn when zoomed: rfNone takes each client pixel from
  // one bitmap pixel; any other filter resamples the part in view.
  TResampleFilter ZoomFilter() const { return zoomFilter_; }
  void SetZoomFilter(TResampleFilter filter);
  // Blend the bitmap's alpha channel over the background.
  bool EnableAlphaChannel() const { return enableAlpha_; }
  void SetEnableAlphaChannel(bool on);

  // --- coordinate conversion ---------------------------------------------
  int ScreenToBitmapX(int x) const { return ScreenToBitmap(sbHorizontal, x); }
  int ScreenToBitmapY(int y) const { return ScreenToBitmap(sbVertical, y); }
  int BitmapToScreenX(int x) const { return BitmapToScreen(sbHorizontal, x); }
  int BitmapToScreenY(int y) const { return BitmapToScreen(sbVertical, y); }
  // The table of an axis (sbHorizontal for x), rebuilt when the zoom, the
  // visible extent or the bitmap size changed since it was built.
  const TConversionTable& ConversionTable(TScrollBarKind axis) const;

  // --- device pixels -----------------------------------------------------
  // The same mapping in the device pixels of the BackBuffer: the device
  // column where a bitmap column starts, the device pixels per bitmap pixel,
  // the device rectangle showing the bitmap, and the tables the page is
  // drawn with. At ratio 1 they equal the logical ones.
  int BitmapToDeviceX(int x) const { return BitmapToDevice(sbHorizontal, x); }
  int BitmapToDeviceY(int y) const { return BitmapToDevice(sbVertical, y); }
  double DeviceZoomFactorX() const { return ZoomFactorX() * DevicePixelRatio(); }
  double DeviceZoomFactorY() const { return ZoomFactorY() * DevicePixelRatio(); }
  TRect DeviceVisibleBitmapRect() const;
  const TConversionTable& DeviceConversionTable(TScrollBarKind axis) const;

  // --- cursors (numbers of easel/pxcursors.h) ----------------------------
  // The cursor shown at the moment.
  int Cursor() const { return shownCursor_; }
  int DefaultCursor() const { return defaultCursor_; }
  // Raises OnSetCursor, makes the number the default and shows it.
  void SetCursor(int number);
  // Raises OnSetCursor and, with a host, shows the number at once, leaving
  // the default unchanged.
  void ShowCursor(int number);
  void RestoreDefaultCursor() { ShowCursor(defaultCursor_); }

  // --- the last press of the left button ---------------------------------
  // The point as given (it may lie beside the bitmap), the point clamped into
  // VisibleBitmapRect, and the scroll offsets at that moment.
  TPoint MouseDownPoint() const { return mouseDown_; }
  TPoint MouseDownClampedPoint() const { return mouseDownClamped_; }
  int MouseDownScrollX() const { return mouseDownScroll_[sbHorizontal]; }
  int MouseDownScrollY() const { return mouseDownScroll_[sbVertical]; }
  // Subtracts (dx, dy) from the stored points, so that they stay on the same
  // bitmap points when the view scrolls under a drag.
  virtual void ShiftMousePoints(int dx, int dy);

  // --- input and painting (called by the host) ---------------------------
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void Scroll(TScrollBarKind bar, TScrollCode code, int position) override;
  void Paint(const TRect& area) override;

  // --- events ------------------------------------------------------------
  TViewChangeEvent OnViewChange;
  TViewChangeEvent OnViewChanging;
  TZoomEvent OnZoomIn;
  TZoomEvent OnZoomOut;
  TNotifyEvent OnImageChange;
  TNotifyEvent OnDrawBackBuffer;
  TDrawBackgroundEvent OnDrawBackground;
  TSetCursorEvent OnSetCursor;
  TMouseEvent OnMouseDown;

 protected:
  // Raises OnViewChange; a derived view also follows the change.
  virtual void ViewChange(int change);
  void ViewChanging(int change);

  void Resized() override;
  // Composes the BackBuffer through Compose, then raises OnDrawBackBuffer.
  void ComposeBackBuffer() final;
  // The compose step: the background where the bitmap does not cover
  // `target`, then the visible part of the bitmap. A derived view draws
  // over it after calling this.
  virtual void Compose(TPxBitmap& target);

 private:
  // Everything the view keeps per axis; indexed by TScrollBarKind, so
  // sbHorizontal is the x axis.
  struct TAxisState {
    double zoom = 100.0;
    double factor = 1.0;   // zoom / 100
    double inverse = 1.0;  // 100 / zoom
    int scroll = 0;
    int limit = 0;
    int margin = 0;
    int displayed = 0;    // Round(bitmap size × factor)
    int visible = 0;      // min(displayed, client size)
    double barUnit = 0;   // client pixels per scroll-bar unit; 0 while hidden
  };
  // The bitmap positions in view along one axis.
  struct TVisibleSpan {
    int first = 0;
    int count = 0;
  };

  // layout (pximageview_layout.cpp)
  bool Fitting() const { return autoFit_ || autoShrink_ || autoStretch_; }
  double FitZoom() const;
  double MaxZoom() const;
  void StoreZoom(double zoom);
  void MatchAlphaToBitmap();
  std::array<int, 2> ScrollLimits(double factorX, double factorY) const;
  void LayOutScrolling();
  void ApplyScrollLimits();
  bool UpdateScrollBars();
  TScrollBarState BarState(TScrollBarKind bar) const;
  bool BarAllowed(TScrollBarKind bar) const;
  void ComputeExtents();
  void SetScroll(TScrollBarKind axis, int64_t offset);
  int BitmapSize(TScrollBarKind axis) const;
  int ClientSize(TScrollBarKind axis) const;

  // conversion (pximageview_convert.cpp); each works on the logical or the
  // device state of an axis with its table
  static TVisibleSpan VisibleSpan(const TAxisState& state, int bitmapSize);
  static int ToBitmap(const TAxisState& state, const TConversionTable& table, int bitmapSize, int client);
  static int ToClient(const TAxisState& state, const TConversionTable& table, int bitmapSize, int position);
  int ScreenToBitmap(TScrollBarKind axis, int client) const;
  int BitmapToScreen(TScrollBarKind axis, int position) const;
  int BitmapToDevice(TScrollBarKind axis, int position) const;
  // The axis in device pixels: zoom times the ratio; scroll offset, margin
  // and visible extent at the device positions of their logical edges.
  TAxisState DeviceAxis(TScrollBarKind axis) const;

  // painting (pximageview_paint.cpp)
  bool BlendsAlpha() const;
  bool BitmapCovers(const TPxBitmap& target) const;
  void DrawBackground(TPxBitmap& target);
  void DrawVisibleBitmap(TPxBitmap& target);
  void DrawFilteredBitmap(TPxBitmap& target, const TAxisState& columnAxis, const TAxisState& rowAxis, int width,
                          int height);

  // Every view is a user of the smoothing library while it lives.
  TPxCanvasLibraryUse canvasLibrary_;
  TPxBitmap bitmap_;
  std::array<TAxisState, 2> axes_;
  mutable std::array<TConversionTable, 2> tables_;
  mutable std::array<TConversionTable, 2> deviceTables_;
  bool center_ = true;
  bool autoFit_ = false;
  bool autoShrink_ = false;
  bool autoStretch_ = false;
  TScrollStyle scrollBars_ = ssBoth;
  std::array<TPxScrollBarParams, 2> barParams_;
  TPxMouseWheelParams wheelParams_;
  TWheelAccumulator wheel_;
  TPxWallPaper wallPaper_;
  TPxWallPaperStyle wallPaperStyle_ = pxwoNormal;
  bool enableAlpha_ = true;
  TResampleFilter zoomFilter_ = rfNone;
  int updateLock_ = 0;
  int lastBitmapWidth_ = 0;
  int lastBitmapHeight_ = 0;

  int shownCursor_;
  int defaultCursor_;
  bool cursorAssigned_ = false;  // the first paint with a host assigns Cursor

  TPoint mouseDown_;
  TPoint mouseDownClamped_;
  std::array<int, 2> mouseDownScroll_ = {0, 0};

  // Scratch of the renderer, kept between frames.
  std::vector<uint32_t> columnOffsets_;
  std::vector<uint8_t> convertedRow_;
};

}  // namespace quill
