#pragma once
// TPxVSoftShadow: the settings of a soft shadow, owned by every easel object
// and by each thumbnail palette. The drawing code reads them; changing a
// setting does not redraw anything by itself.
#include <cstdint>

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

}  // namespace quill
