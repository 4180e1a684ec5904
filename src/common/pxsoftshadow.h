#pragma once
// TPxVSoftShadow: the settings of a soft shadow, owned by every easel object
// and by each thumbnail palette. The drawing code reads them; changing a
// setting does not redraw anything by itself.
#include <cstdint>

#include "common/geometry.h"
#include "common/pxbitmap.h"

namespace quill {

class TPxVSoftShadow {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  // Blur radius in destination pixels.
  double Radius() const { return radius_; }
  void SetRadius(double radius) { radius_ = radius; }
  int32_t OffsetX() const { return offsetX_; }
  void SetOffsetX(int32_t offset) { offsetX_ = offset; }
  int32_t OffsetY() const { return offsetY_; }
  void SetOffsetY(int32_t offset) { offsetY_ = offset; }
  // 0 .. 100; the drawing clamps values outside.
  int32_t Intensity() const { return intensity_; }
  void SetIntensity(int32_t intensity) { intensity_ = intensity; }
  TRGB ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TRGB color) { shadowColor_ = color; }

  friend bool operator==(const TPxVSoftShadow&, const TPxVSoftShadow&) = default;

 private:
  bool enabled_ = false;
  double radius_ = 3.0;
  int32_t offsetX_ = 0;
  int32_t offsetY_ = 0;
  int32_t intensity_ = 100;
  TRGB shadowColor_{};  // black
};

// The same shadow drawn with `factor` times the pixels (a supersampled pass,
// a dense screen): radius times the factor, offsets times the factor
// rounded.
TPxVSoftShadow ScaledShadow(const TPxVSoftShadow& shadow, double factor);

// The margin M a shadow needs around the bounds of what casts it:
// max(2 × max(|OffsetX|, |OffsetY|) + Trunc(5 × Radius), 1). With the
// defaults (radius 3, no offsets) M = 15.
int SoftShadowMargin(const TPxVSoftShadow& shadow);

// Gives the coverage drawn into `layer` a soft shadow. `layer` is 24-bit
// with an alpha channel holding the coverage; `bounds` (right and bottom
// exclusive) encloses everything drawn. The alpha plane is blurred with a
// Gaussian of the shadow's radius within M div 2 pixels around the bounds,
// moved by the offsets, and each pixel up to M around the bounds is then
// combined: covered pixels keep their colour (partly covered ones are mixed
// with the shadow colour under them), uncovered pixels take the shadow colour
// with the blurred coverage as alpha, divided by 1, 2 or 3 for Intensity 100,
// 50 or 0. Radius and offsets are in pixels of `layer`. Returns M.
int ApplySoftShadow(TPxBitmap& layer, TRect bounds, const TPxVSoftShadow& shadow);


}  // namespace quill
