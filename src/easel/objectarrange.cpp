/*
 * Computes where the align, distribute, same-size and centre-on-page commands put objects. Each
 * function takes the bounds by value and returns the changed copy, keeping no state, so the calls
 * may come in any order. Aligned and CentredOnPage measure against UnionOf. Distributed reaches
 * one axis through SpanOf's member pointers, so the same code serves rows and columns.
 */
#include "easel/objectarrange.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quill {

namespace {

// Member pointers to the start and length fields of one axis, applied as o.*start and o.*length.
struct TSpanAccess {
  int64_t TObjectBounds::*start;
  int64_t TObjectBounds::*length;
};

TSpanAccess SpanOf(TAxis axis) {
  return axis == TAxis::Horizontal ? TSpanAccess{&TObjectBounds::Left, &TObjectBounds::Width}
                                   : TSpanAccess{&TObjectBounds::Top, &TObjectBounds::Height};
}

}  // namespace

int64_t CentredStart(int64_t from, int64_t room, int64_t length) {
  // Halved toward zero: a shorter span loses the half pixel to the left, a
  // longer one to the right, so that centring a span and centring it back
  // (a quarter turn and the turn back) restores it exactly.
  return from + (room - length) / 2;
}

TObjectBounds UnionOf(const std::vector<TObjectBounds>& objects) {
  // An empty list gives default-constructed bounds.
  if (objects.empty()) return {};
  int64_t left = objects[0].Left, top = objects[0].Top, right = objects[0].Right(), bottom = objects[0].Bottom();
  for (const TObjectBounds& o : objects) {
    left = std::min(left, o.Left);
    top = std::min(top, o.Top);
    right = std::max(right, o.Right());
    bottom = std::max(bottom, o.Bottom());
  }
  return {left, top, right - left, bottom - top};
}

std::vector<TObjectBounds> Aligned(std::vector<TObjectBounds> objects, TAlignEdge edge) {
  const TObjectBounds all = UnionOf(objects);
  for (TObjectBounds& o : objects) {
    switch (edge) {
      case TAlignEdge::Left: o.Left = all.Left; break;
      // For example, bounds at 10 with width 100 and an object of width 31 give 10 + 69 / 2 = 44.
      case TAlignEdge::Centre: o.Left = CentredStart(all.Left, all.Width, o.Width); break;
      case TAlignEdge::Right: o.Left = all.Right() - o.Width; break;
      case TAlignEdge::Top: o.Top = all.Top; break;
      case TAlignEdge::Middle: o.Top = CentredStart(all.Top, all.Height, o.Height); break;
      case TAlignEdge::Bottom: o.Top = all.Bottom() - o.Height; break;
    }
  }
  return objects;
}

std::vector<TObjectBounds> Distributed(std::vector<TObjectBounds> objects, TAxis axis) {
  const size_t n = objects.size();
  // With fewer than three objects there is no object between the outer two, so nothing moves.
  if (n < 3) return objects;
  const TSpanAccess span = SpanOf(axis);
  // Left to right (top to bottom) by start, the selection order settling ties.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return objects[a].*span.start < objects[b].*span.start; });
  const TObjectBounds& first = objects[order.front()];
  const TObjectBounds& last = objects[order.back()];
  // The free stretch runs from the end of the earliest-starting object to the start of the
  // latest-starting one. Both stay put, since only the inner objects are written.
  const int64_t from = first.*span.start + first.*span.length;
  const int64_t to = last.*span.start;
  int64_t inner = 0;  // the lengths of the objects between the outermost two
  for (size_t i = 1; i + 1 < n; ++i) inner += objects[order[i]].*span.length;
  const int64_t gaps = to - from - inner;
  // Each object starts after i equal gaps, rounded from the exact position.
  int64_t lengthsBefore = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    TObjectBounds& o = objects[order[i]];
    // The cumulative gap is rounded rather than each gap, so rounding error does not build up. For
    // example, with first at 0 width 10, a middle object of width 20 and last at 100: gaps = 70,
    // and the middle starts at 10 + llround(35) = 45, leaving 35 on each side.
    const int64_t start = from + lengthsBefore + static_cast<int64_t>(std::llround(
                                                     static_cast<long double>(gaps) * static_cast<long double>(i) /
                                                     static_cast<long double>(n - 1)));
    o.*span.start = start;
    lengthsBefore += o.*span.length;
  }
  return objects;
}

std::vector<TObjectBounds> SameMeasure(std::vector<TObjectBounds> objects, TSameMeasure measure) {
  if (objects.empty()) return objects;
  // This is a copy, so resizing the front object in the loop does not change the model.
  const TObjectBounds model = objects.front();
  for (TObjectBounds& o : objects) {
    if (measure != TSameMeasure::Height) o.Width = model.Width;
    if (measure != TSameMeasure::Width) o.Height = model.Height;
  }
  return objects;
}

std::vector<TObjectBounds> CentredOnPage(std::vector<TObjectBounds> objects, int64_t pageWidth,
                                         int64_t pageHeight, bool horizontally, bool vertically) {
  if (objects.empty()) return objects;
  const TObjectBounds all = UnionOf(objects);
  // One shift for all objects keeps their arrangement. For example, on a page 100 wide, bounds at
  // 30 with width 20 centre at 40, so dx = 10.
  const int64_t dx = horizontally ? CentredStart(0, pageWidth, all.Width) - all.Left : 0;
  const int64_t dy = vertically ? CentredStart(0, pageHeight, all.Height) - all.Top : 0;
  for (TObjectBounds& o : objects) {
    o.Left += dx;
    o.Top += dy;
  }
  return objects;
}

}  // namespace quill
