#pragma once
// What the drawing files of TPxVectView share: the parameters of one drawing
// pass and small helpers for rectangles in destination pixels.
#include <algorithm>
#include <cstdint>

#include "common/geometry.h"
#include "easel/pxvectview.h"

namespace quill {

// One pass over the objects. In view coordinates the destination is the
// BackBuffer, in device pixels; ViewFrame alone asks for logical ones.
struct TPxVectView::TDrawPass {
  TPxBitmap* Destination = nullptr;  // 24-bit
  bool Page = false;                 // page coordinates; else the view's
  bool Logical = false;              // the view's logical pixels, not device pixels
  int Scale = 1;                     // 2 in the supersampled pass
  double ShadowScale = 1.0;          // destination pixels per pixel of shadow radius and offset
  bool Smooth = false;               // smoothing of the canvas
  bool Preview = false;              // DragPreview: everything drawn directly
  bool Supersampled = false;         // every object through the double-size layer
  double Zx = 1.0, Zy = 1.0;         // destination pixels per page pixel
  // Where pictures scaled by rfSmooth are kept: the view's own copies for a
  // screen pass, kept for the next; the pass's own for a page pass.
  TPxSmoothPictures* ScaledPictures = nullptr;
};

namespace drawing {

// Drawn bounds before anything was drawn: empty, and any point grows them.
constexpr TRect kNoBounds{2000000000, 2000000000, -2000000000, -2000000000};

inline int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Takes the pixel (x, y) into `bounds` (right and bottom exclusive).
inline void Grow(TRect& bounds, TPoint p) {
  bounds.Left = std::min(bounds.Left, p.X);
  bounds.Top = std::min(bounds.Top, p.Y);
  bounds.Right = std::max(bounds.Right, Saturate(int64_t{p.X} + 1));
  bounds.Bottom = std::max(bounds.Bottom, Saturate(int64_t{p.Y} + 1));
}

inline TRect Widen(const TRect& r, int64_t by) {
  return TRect{Saturate(r.Left - by), Saturate(r.Top - by), Saturate(r.Right + by), Saturate(r.Bottom + by)};
}

}  // namespace drawing
}  // namespace quill
