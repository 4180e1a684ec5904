#pragma once
// TDeviceScale: from the logical pixels of a layout to the device pixels of
// a dense screen.
//
// The controls lay out, hit-test and take input in logical pixels and
// compose their pictures in device pixels, Ratio of them to a logical pixel
// (1.5 on a screen set to 150 %). Logical position v starts at device
// position Edge(v), v × Ratio rounded with halves up, so two areas that meet
// in logical pixels meet in device pixels too, without a gap or an overlap,
// at any ratio. At ratio 1 every conversion is the identity.
#include <cstdint>

#include "common/geometry.h"

namespace quill {

// A ratio fit for drawing: a finite value from 0.25 to 8; anything else is 1.
double SaneDeviceRatio(double ratio);

struct TDeviceScale {
  double Ratio = 1.0;

  bool IsIdentity() const { return Ratio == 1.0; }
  // The device position where logical position v starts.
  int Edge(int64_t v) const;
  // The device pixels a logical rectangle covers: its edges through Edge.
  TRect Rect(const TRect& r) const { return TRect{Edge(r.Left), Edge(r.Top), Edge(r.Right), Edge(r.Bottom)}; }
  // How many device pixels cover `logical` pixels from position 0 on,
  // rounded up: the size of a device buffer for a logical area.
  int Extent(int logical) const;
  // A length (a pen width, a grip's half-size) in device pixels, rounded
  // with halves up; never below 1 for a length of at least 1.
  int Length(double logical) const;
  // The logical position holding device position d.
  int Logical(int64_t d) const;
  // The logical rectangle that covers device rectangle `r`; an empty one
  // stays empty, at the logical position of its corner.
  TRect LogicalCover(const TRect& r) const;
};

}  // namespace quill
