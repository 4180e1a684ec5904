// TPxImageView: construction, properties, the bitmap, cursors, mouse and keys.
// Layout, zoom and scrolling are in pximageview_layout.cpp, coordinate
// conversion in pximageview_convert.cpp and painting in pximageview_paint.cpp.
#include "easel/pximageview.h"

#include <algorithm>

#include "easel/pxcursors.h"
#include "platform/gui/syscolors.h"

namespace quill {

TPxImageView::TPxImageView() : shownCursor_(crCroce3), defaultCursor_(crCroce3) {
  RegisterViewCursors();
  // The control has no size yet; the bitmap takes its format now and its
  // pixels when the program copies a page into it.
  bitmap_.Allocate(0, 0, pxpf24RGB);
}

TPxImageView::~TPxImageView() = default;

// --- the bitmap -------------------------------------------------------------

void TPxImageView::ClearBitmap() {
  bitmap_.Fill(ColorToRGB(Background()));
  bitmap_.RemoveAlphaChannel();
  Update();
}

void TPxImageView::ClearRegionSelection() { Update(); }

void TPxImageView::NotifyImageChange() {
  if (OnImageChange) OnImageChange(this);
}

// --- properties -------------------------------------------------------------

void TPxImageView::SetBackground(TColor color) {
  if (color == Background()) return;
  TPxView::SetBackground(color);
  Update();
}

void TPxImageView::SetCenter(bool on) {
  if (on == center_) return;
  center_ = on;
  Update();
}

void TPxImageView::SetScrollBars(TScrollStyle bars) {
  if (bars == scrollBars_) return;
  scrollBars_ = bars;
  Update();
}

void TPxImageView::SetWallPaper(const TPxBitmap& picture) {
  wallPaper_.SetPicture(picture);
  Invalidate();
}

void TPxImageView::SetDenseWallPaper(int density, const TPxBitmap& picture) {
  wallPaper_.SetDenseCopy(density, picture);
  Invalidate();
}

void TPxImageView::SetWallPaperStyle(TPxWallPaperStyle style) {
  if (style == wallPaperStyle_) return;
  wallPaperStyle_ = style;
  Invalidate();
}

void TPxImageView::SetZoomFilter(TResampleFilter filter) {
  if (filter == zoomFilter_) return;
  zoomFilter_ = filter;
  Invalidate();
}

void TPxImageView::SetEnableAlphaChannel(bool on) {
  if (on == enableAlpha_) return;
  enableAlpha_ = on;
  Invalidate();
}

TRect TPxImageView::VisibleBitmapRect() const {
  return TRect{MarginX(), MarginY(), MarginX() + VisibleWidth(), MarginY() + VisibleHeight()};
}

// --- notifications ----------------------------------------------------------

void TPxImageView::ViewChange(int change) {
  if (OnViewChange) OnViewChange(this, change);
}

void TPxImageView::ViewChanging(int change) {
  if (OnViewChanging) OnViewChanging(this, change);
}

// --- cursors ----------------------------------------------------------------

void TPxImageView::SetCursor(int number) {
  if (OnSetCursor) OnSetCursor(this, number);
  defaultCursor_ = shownCursor_ = number;
  if (Host() != nullptr) Host()->ShowCursor(number);
}

void TPxImageView::ShowCursor(int number) {
  if (OnSetCursor) OnSetCursor(this, number);
  if (Host() == nullptr) return;
  Host()->ShowCursor(number);
  shownCursor_ = number;
}

void TPxImageView::KeyDown(uint16_t&, TShiftState shift) {
  if ((shift & ssShift) != 0 && shownCursor_ == crCroce3) ShowCursor(crCroce3Plus);
}

void TPxImageView::KeyUp(uint16_t&, TShiftState shift) {
  if ((shift & ssShift) == 0) RestoreDefaultCursor();
}

// --- mouse ------------------------------------------------------------------

void TPxImageView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  if (Host() != nullptr && Host()->CanFocus()) Host()->SetFocus();
  // The view's own mouse tools are off: only the left button is recorded.
  if (button != mbLeft) return;
  const TRect shown = VisibleBitmapRect();
  mouseDown_ = TPoint{x, y};
  // max after min, so that an empty bitmap area clamps to its corner.
  mouseDownClamped_ = TPoint{std::max(shown.Left, std::min(x, shown.Right - 1)),
                             std::max(shown.Top, std::min(y, shown.Bottom - 1))};
  mouseDownScroll_ = {ScrollX(), ScrollY()};
}

void TPxImageView::ShiftMousePoints(int dx, int dy) {
  mouseDown_.X -= dx;
  mouseDown_.Y -= dy;
  mouseDownClamped_.X -= dx;
  mouseDownClamped_.Y -= dy;
}

}  // namespace quill
