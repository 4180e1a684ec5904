#pragma once
// Where the align, distribute, same-size and centre commands put objects:
// pure functions on the objects' bounds, in page pixels. An object covers
// the pixels Left .. Left + Width - 1 and Top .. Top + Height - 1, as the
// easel's frames do.
//
// Aligning and distributing work within the bounds of all the objects
// given: "align left" moves every object to the leftmost edge among them,
// "align centre" centres each on the middle of those bounds. Distributing
// keeps the two outermost objects where they are and spaces the others so
// that the gaps between neighbours are equal (to the pixel: the rounding of
// each gap differs by at most one pixel). Same width, height or size takes
// the measure of the first object (the one selected first) and keeps every
// object's top left corner.
#include <cstdint>
#include <vector>

namespace quill {

struct TObjectBounds {
  int64_t Left = 0, Top = 0, Width = 1, Height = 1;
  int64_t Right() const { return Left + Width; }    // one past the last column
  int64_t Bottom() const { return Top + Height; }   // one past the last row
  friend bool operator==(const TObjectBounds&, const TObjectBounds&) = default;
};

enum class TAlignEdge { Left, Centre, Right, Top, Middle, Bottom };
enum class TAxis { Horizontal, Vertical };
enum class TSameMeasure { Width, Height, Size };

// The start that centres a span of `length` on [from, from + room); an odd
// pixel left over goes to the right of a shorter span, to the left of a
// longer one.
int64_t CentredStart(int64_t from, int64_t room, int64_t length);

// The smallest bounds holding all of `objects`; nothing for none.
TObjectBounds UnionOf(const std::vector<TObjectBounds>& objects);

std::vector<TObjectBounds> Aligned(std::vector<TObjectBounds> objects, TAlignEdge edge);
std::vector<TObjectBounds> Distributed(std::vector<TObjectBounds> objects, TAxis axis);
std::vector<TObjectBounds> SameMeasure(std::vector<TObjectBounds> objects, TSameMeasure measure);
// Moves the objects together, keeping their arrangement, so that their
// bounds are centred on a page of pageWidth x pageHeight along the axis
// (both axes when `both`).
std::vector<TObjectBounds> CentredOnPage(std::vector<TObjectBounds> objects, int64_t pageWidth,
                                         int64_t pageHeight, bool horizontally, bool vertically);

}  // namespace quill
