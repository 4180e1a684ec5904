/*
 * Defines integer points and half-open rectangles, with intersection and union that treat any
 * rectangle without area as empty.
 */
#pragma once
// Points and rectangles in pixels. A rectangle's right and bottom edges are
// exclusive, so its width is Right - Left.
#include <algorithm>

namespace quill {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // A rectangle with zero or negative width or height counts as empty.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // A rectangle with no area is normalised to the all-zero rectangle. {0,0,10,10} and {10,0,20,10}
  // only touch, so their intersection is empty.
  if (r.IsEmpty()) return TRect{};
  return r;
}

inline TRect Union(const TRect& a, const TRect& b) {
  // An empty operand is ignored, so a union with a default rectangle is not stretched to the
  // origin.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

}  // namespace quill
