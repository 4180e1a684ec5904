#pragma once
// Page layouts for a set of pictures: pure functions from the pictures'
// proportions and the page's measures (all in page pixels) to one frame per
// picture, in the pictures' order.
//
// The collage puts the pictures in rows at their own proportions, nothing
// cropped: every picture of a row has the row's height, the row is
// justified to the width inside the margins, and the breaks between rows
// are chosen so that the rows together come as close as they can to the
// height inside the margins (of all the ways to break the sequence into
// rows, the one covering most of the page). Rows taller than the room are
// scaled down together and centred across; rows shorter than it are
// centred down the page.
//
// Frames are whole pixels. Within a row the gaps are exactly `gap` and a
// justified row starts and ends exactly at the margins; each picture is as
// high as its width asks, rounded (its proportions kept within half a
// pixel), the pictures of a row aligned at their tops; the next row starts
// exactly `gap` below the tallest picture of the row above.
#include <cstdint>
#include <vector>

#include "easel/objectarrange.h"

namespace quill {

struct TPageArea {
  int64_t PageWidth = 0, PageHeight = 0;
  int64_t Margin = 0;  // on all four sides
  int64_t Gap = 0;     // between pictures, across and down
  int64_t InnerWidth() const { return PageWidth - 2 * Margin; }
  int64_t InnerHeight() const { return PageHeight - 2 * Margin; }
};

// Each aspect is a picture's width / height (positive). Nothing when there
// are no pictures or no room inside the margins.
std::vector<TObjectBounds> CollageLayout(const std::vector<double>& aspects, const TPageArea& area);

// The rows of a collage layout: how many pictures each row holds.
std::vector<int> CollageRows(const std::vector<double>& aspects, const TPageArea& area);

// The share of the room the collage's frames cover: their area over the
// area inside the margins less the gaps between rows (the full inner
// width) and between the pictures of each row (the row's height).
double CollageCoverage(const std::vector<TObjectBounds>& frames, const std::vector<int>& rows,
                       const TPageArea& area);

// A grid of rows x columns cells filling the area inside the margins, the
// cells separated by exactly `gap`, row by row; the odd pixels of the
// division go to the first cells.
std::vector<TObjectBounds> GridCells(int rows, int columns, const TPageArea& area);

// The grid for `count` pictures: the fewest cells, then the shape whose
// cells are closest to the pictures' typical proportion `aspect`.
struct TGridShape {
  int Rows = 0, Columns = 0;
};
TGridShape AutomaticGrid(int count, double aspect, const TPageArea& area);

// A picture of `aspect` fitted whole in `cell`, centred (its proportions
// kept within half a pixel).
TObjectBounds FittedInCell(double aspect, const TObjectBounds& cell);

}  // namespace quill
