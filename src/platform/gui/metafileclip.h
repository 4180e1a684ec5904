#pragma once
// Cutting a metafile's figures down to the part of the plane that can show.
//
// A figure may reach any distance from the bitmap (a flipped byte makes a
// coordinate of hundreds of millions), and the painter's stroker and dasher
// work along the whole of it before anything is clipped: a dashed line
// hundreds of millions of pixels long costs seconds. Cut to a rectangle
// around the bitmap first, the figure draws the same pixels at the cost of
// its visible part.
#include "platform/gui/metafilecanvas.h"

namespace quill {

struct TMfRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Whether every point of the figure, control points included, lies within
// `reach` (then it can be drawn as it is).
bool FigureWithin(const TMfPath& path, const TMfRect& reach);

// The figure cut to `reach`. Curves are first turned into lines: those whose
// control points all lie outside `reach` into their chord (the curve, the
// chord and what lies between lie outside it too), the others into lines
// within a tenth of a pixel of them.
struct TMfCutFigure {
  // Each figure of the path closed and cut to `reach`: filled by either
  // rule, it covers the same pixels inside `reach` as the path does.
  TMfPath Fill;
  // The lines of the path (a closed figure's closing line among them) where
  // they run inside `reach`, as open runs; a closed figure wholly inside
  // stays closed.
  TMfPath Outline;
};
TMfCutFigure CutFigure(const TMfPath& path, const TMfRect& reach);

}  // namespace quill
