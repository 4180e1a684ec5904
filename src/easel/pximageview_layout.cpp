// TPxImageView: layout (fit, scroll limits, scroll bars, extents and
// margins), setting the zoom, the mouse wheel and scrolling.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/numbers.h"
#include "easel/pximageview.h"
#include "easel/pximageview_internal.h"

namespace quill {

using imageview::ClampToInt;

namespace {

// A zoomed bitmap may reach this many client pixels per axis. It keeps the
// conversion tables to a few megabytes and every client position well inside
// the range of int however long the wheel is turned.
constexpr int64_t kMaxZoomedExtent = int64_t{1} << 20;

// The zoomed bitmap counts as larger than the client area only beyond this
// many pixels; then it gets one bitmap pixel of room to scroll past its end.
constexpr int kScrollSlack = 10;

// Scroll bars run from 0 to this value whatever the size of the bitmap.
constexpr int kBarRange = 65535;

}  // namespace

// --- Update -----------------------------------------------------------------

void TPxImageView::Update() {
  if (updateLock_ > 0) return;
  if (Fitting() && !bitmap_.IsEmpty()) {
    const double zoom = (bitmap_.Width() == 1 && bitmap_.Height() == 1) ? 100.0 : FitZoom();
    StoreZoom(std::max(zoom, 1.0));
    ViewChange(pxvcZoomed);
  } else if (ZoomX() > MaxZoom() || ZoomY() > MaxZoom()) {
    // The bitmap grew under a large zoom.
    StoreZoom(MaxZoom());
    ViewChange(pxvcZoomed);
  }
  MatchAlphaToBitmap();
  LayOutScrolling();
  ComputeExtents();
  Invalidate();
}

void TPxImageView::UnlockUpdate() {
  if (updateLock_ == 0) return;
  if (--updateLock_ == 0) Update();
}

void TPxImageView::Resized() { Update(); }

// The fit rule: the zoom that makes the bitmap fill the control's outer size
// less the border on one axis and fit inside it on the other. Whether it
// applies depends on the axis where the bitmap is relatively larger: a bitmap
// exceeding the area there shrinks with AutoShrink, a smaller one grows with
// AutoStretch, and AutoFit does both.
double TPxImageView::FitZoom() const {
  const int availableWidth = Width() - 2 * BorderWidth();
  const int availableHeight = Height() - 2 * BorderWidth();
  const int w = bitmap_.Width(), h = bitmap_.Height();
  if (availableWidth <= 0 || availableHeight <= 0 || w <= 0 || h <= 0) return 100.0;
  const double fit = std::min(availableWidth * 100.0 / w, availableHeight * 100.0 / h);
  const bool widthDecides = static_cast<double>(w) / availableWidth > static_cast<double>(h) / availableHeight;
  const bool larger = widthDecides ? w > availableWidth : h > availableHeight;
  const bool applies = larger ? (autoShrink_ || autoFit_) : (autoStretch_ || autoFit_);
  return applies ? fit : 100.0;
}

// The largest zoom at which the zoomed bitmap stays within kMaxZoomedExtent;
// never below 100, which every bitmap can be shown at.
double TPxImageView::MaxZoom() const {
  const int larger = std::max(bitmap_.Width(), bitmap_.Height());
  if (larger <= 0) return 100.0 * kMaxZoomedExtent;
  return std::max(100.0, 100.0 * static_cast<double>(kMaxZoomedExtent) / larger);
}

void TPxImageView::StoreZoom(double zoom) {
  for (TAxisState& axis : axes_) {
    axis.zoom = zoom;
    axis.factor = zoom / 100.0;
    axis.inverse = 100.0 / zoom;
  }
}

// An alpha channel of another size than the bitmap (the bitmap was replaced
// or resized) becomes a fully opaque one of the bitmap's size.
void TPxImageView::MatchAlphaToBitmap() {
  const int w = bitmap_.Width(), h = bitmap_.Height();
  if (w == lastBitmapWidth_ && h == lastBitmapHeight_) return;
  lastBitmapWidth_ = w;
  lastBitmapHeight_ = h;
  if (!bitmap_.HasAlphaChannel()) return;
  TPxBitmap& alpha = bitmap_.AlphaChannel();
  if (alpha.Width() == w && alpha.Height() == h) return;
  alpha.Allocate(w, h, pxpf8Grey);
  if (alpha.ByteSize() > 0) std::memset(alpha.Bits(), 255, alpha.ByteSize());
  alpha.SetFull(true);
}

int TPxImageView::BitmapSize(TScrollBarKind axis) const {
  return axis == sbHorizontal ? bitmap_.Width() : bitmap_.Height();
}

int TPxImageView::ClientSize(TScrollBarKind axis) const {
  return axis == sbHorizontal ? ClientWidth() : ClientHeight();
}

// --- scroll limits and bars -------------------------------------------------

// How far the client area can scroll at the given factors: the zoomed size
// less the client size. A bitmap larger than the client gets one more bitmap
// pixel of room; one that fits the control without scroll bars never scrolls,
// so that bars cannot appear only because of each other.
std::array<int, 2> TPxImageView::ScrollLimits(double factorX, double factorY) const {
  const int w = bitmap_.Width(), h = bitmap_.Height();
  const int clientW = ClientWidth(), clientH = ClientHeight();
  int64_t zoomedW = TruncMul(factorX, w), zoomedH = TruncMul(factorY, h);
  if (scrollBars_ != ssNone && (zoomedW > clientW + kScrollSlack || zoomedH > clientH + kScrollSlack)) {
    zoomedW = TruncMul(factorX, int64_t{w} + 1);
    zoomedH = TruncMul(factorY, int64_t{h} + 1);
  }
  const int innerW = Width() - 2 * BorderWidth(), innerH = Height() - 2 * BorderWidth();
  if (zoomedW <= innerW && zoomedH <= innerH) return {0, 0};
  return {ClampToInt(std::max<int64_t>(zoomedW - clientW, 0)), ClampToInt(std::max<int64_t>(zoomedH - clientH, 0))};
}

// Sets the limits and the bars; when a bar appeared or vanished the client
// size changed, so the limits and bars are laid out again for it. One bar can
// bring the other (a horizontal bar lowers the client area, which may then
// need a vertical one), so this repeats until the client size holds; bars
// only ever appear as the client shrinks and vanish as it grows, which ends
// it within a few rounds.
void TPxImageView::LayOutScrolling() {
  constexpr int kMaxRounds = 4;
  for (int round = 0; round < kMaxRounds; ++round) {
    ApplyScrollLimits();
    if (!UpdateScrollBars()) return;
  }
  ApplyScrollLimits();
}

void TPxImageView::ApplyScrollLimits() {
  const std::array<int, 2> limits = ScrollLimits(ZoomFactorX(), ZoomFactorY());
  bool lowered = false;
  for (TScrollBarKind axis : {sbHorizontal, sbVertical}) {
    TAxisState& state = axes_[axis];
    state.limit = limits[axis];
    if (state.scroll > state.limit) {
      if (!lowered) ViewChanging(pxvcScrolled);
      state.scroll = state.limit;
      lowered = true;
    }
  }
  if (lowered) ViewChange(pxvcScrolled);
}

bool TPxImageView::BarAllowed(TScrollBarKind bar) const {
  return scrollBars_ == ssBoth || scrollBars_ == (bar == sbHorizontal ? ssHorizontal : ssVertical);
}

// A bar spans 0..65535; one unit is (client size + limit - 1) / 65536 client
// pixels, so the page is the client size and the position the offset in units.
TScrollBarState TPxImageView::BarState(TScrollBarKind bar) const {
  const TAxisState& axis = axes_[bar];
  if (!BarAllowed(bar) || axis.limit < 1) return TScrollBarState{};
  const double unit = axis.barUnit;
  return TScrollBarState{true, 0, kBarRange, ClampToInt(Trunc(ClientSize(bar) / unit)),
                         ClampToInt(Trunc(axis.scroll / unit))};
}

// Returns true when showing or hiding a bar changed the client size.
bool TPxImageView::UpdateScrollBars() {
  // Both bars are computed for the client size of this pass before either
  // changes it.
  for (TScrollBarKind bar : {sbHorizontal, sbVertical}) {
    TAxisState& axis = axes_[bar];
    const bool shown = BarAllowed(bar) && axis.limit >= 1;
    axis.barUnit = shown ? (static_cast<double>(ClientSize(bar)) + axis.limit - 1) / (kBarRange + 1) : 0.0;
  }
  const std::array<TScrollBarState, 2> states = {BarState(sbHorizontal), BarState(sbVertical)};
  bool clientChanged = false;
  for (TScrollBarKind bar : {sbHorizontal, sbVertical}) {
    if (ScrollBar(bar) == states[bar]) continue;
    try {
      clientChanged |= SetScrollBar(bar, states[bar]);
    } catch (const std::exception&) {
      // A bar that cannot be updated must not stop the layout.
    }
  }
  return clientChanged;
}

// --- extents and margins ----------------------------------------------------

void TPxImageView::ComputeExtents() {
  for (TScrollBarKind axis : {sbHorizontal, sbVertical}) {
    TAxisState& state = axes_[axis];
    const int client = ClientSize(axis);
    state.displayed = ClampToInt(Round(static_cast<long double>(BitmapSize(axis)) * state.factor));
    state.visible = std::min(state.displayed, client);
    state.margin = (center_ && state.visible < client) ? (client - state.visible) / 2 : 0;
  }
}

// --- zoom -------------------------------------------------------------------

// Keeps the bitmap point at the middle of the client area in place: its
// column is found at the old zoom and scrolled back to the middle at the new.
void TPxImageView::SetZoomPercent(double zoom) {
  if (!(zoom > 0)) return;
  zoom = std::min(zoom, MaxZoom());
  if (zoom == ZoomX() && zoom == ZoomY()) return;
  const double newFactor = zoom / 100.0;
  const std::array<int, 2> newLimits = ScrollLimits(newFactor, newFactor);
  for (TScrollBarKind axis : {sbHorizontal, sbVertical}) {
    TAxisState& state = axes_[axis];
    const int middle = ClientSize(axis) / 2;
    const int64_t position = Round(static_cast<long double>(middle + state.scroll - state.margin) * state.inverse);
    const int64_t scroll = Trunc(static_cast<long double>(position) * newFactor - middle);
    state.scroll = ClampToInt(std::clamp<int64_t>(scroll, 0, newLimits[axis]));
  }
  StoreZoom(zoom);
  Update();
  ViewChange(pxvcZoomed);
}

// Each notch of the wheel changes the zoom by about 8 % of itself: towards
// the user it enlarges, away from the user it reduces. The messages are
// collected per view and step once per 120 units, so that the many small
// messages of a touchpad zoom as far as the same turn of a notched wheel.
// Nothing happens while the bitmap is fitted.
bool TPxImageView::MouseWheel(TShiftState, int delta, int, int) {
  if (autoFit_ || wheelParams_.Action == pxmwaNone) {
    wheel_.Reset();
    return false;
  }
  const int notches = wheel_.Add(delta);
  // A message of many notches steps a few times at most: the zoom has long
  // reached its limit by then.
  constexpr int kMaxStepsPerMessage = 16;
  const int steps = std::min(std::abs(notches), kMaxStepsPerMessage);
  int direction = notches > 0 ? -1 : 1;
  if (wheelParams_.Inverse) direction = -direction;
  for (int i = 0; i < steps; ++i) {
    const double current = ZoomPercent();
    const double step =
        wheelParams_.Variation == pxmwvPercentage
            ? static_cast<double>(std::max<int64_t>(1, Round(static_cast<long double>(wheelParams_.Value) * current / 100)))
            : wheelParams_.Value;
    double newZoom = current + direction * step;
    if (newZoom > current) {
      if (OnZoomIn) OnZoomIn(this, newZoom);
    } else if (newZoom < current) {
      if (OnZoomOut) OnZoomOut(this, newZoom);
    }
    SetZoomPercent(newZoom);
  }
  return true;
}

// --- scrolling --------------------------------------------------------------

void TPxImageView::SetScroll(TScrollBarKind axis, int64_t offset) {
  TAxisState& state = axes_[axis];
  const int clamped = ClampToInt(std::clamp<int64_t>(offset, 0, state.limit));
  if (clamped == state.scroll) return;
  state.scroll = clamped;
  if (ScrollBar(axis).Visible) {
    TScrollBarState bar = ScrollBar(axis);
    bar.Position = BarState(axis).Position;
    SetScrollBar(axis, bar);
  }
  Invalidate();
  ViewChange(pxvcScrolled);
}

void TPxImageView::Scroll(TScrollBarKind bar, TScrollCode code, int position) {
  const TAxisState& axis = axes_[bar];
  const TPxScrollBarParams& params = barParams_[bar];
  const int64_t line = params.LineStep < 0 ? std::max<int64_t>(Trunc(axis.factor), 1) : params.LineStep;
  const int64_t page = params.PageStep < 0 ? ClientSize(bar) : params.PageStep;
  const int64_t atThumb = Trunc(static_cast<long double>(position) * axis.barUnit);
  switch (code) {
    case scLineUp: SetScroll(bar, axis.scroll - line); break;
    case scLineDown: SetScroll(bar, axis.scroll + line); break;
    case scPageUp: SetScroll(bar, axis.scroll - page); break;
    case scPageDown: SetScroll(bar, axis.scroll + page); break;
    case scTop: SetScroll(bar, 0); break;
    case scBottom: SetScroll(bar, axis.limit); break;
    case scPosition: SetScroll(bar, atThumb); break;
    case scTrack:
      if (params.Tracking) SetScroll(bar, atThumb);
      break;
    case scEndScroll: break;
  }
}

}  // namespace quill
