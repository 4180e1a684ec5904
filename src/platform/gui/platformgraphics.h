#pragma once
// TPlatformGraphics: the smoothing drawing surface, standing where the
// antialiasing 2D library stood. It draws on the bitmap of a plain canvas
// with colours that carry alpha (0xAARRGGBB), fractional pen widths, dash
// styles, line joins and hatch brushes, and with smoothing on or off.
//
// Coordinates are doubles in which the centre of pixel (i, j) is the point
// (i, j). So a rectangle at (x, y, w, h) outlined with a 1-pixel pen covers
// the pixels x .. x + w, and a line from (x1, y) to (x2, y) runs from the
// centre of one pixel to the centre of the other (ends are flat).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "common/geometry.h"
#include "common/pxdrawstyles.h"

namespace quill {

class TPlatformCanvas;

enum TGraphicsDash : uint8_t { gdSolid, gdDash, gdDot, gdDashDot, gdDashDotDot };

struct TGraphicsPen {
  uint32_t Argb = 0xFF000000;
  double Width = 1.0;  // pixels; 0 draws the thinnest line
  TGraphicsDash Dash = gdSolid;
  TPxLineJoin Join = ljMiter;
};

// The six hatches, by number.
enum THatchStyle : uint8_t {
  hsHorizontal,
  hsVertical,
  hsForwardDiagonal,
  hsBackwardDiagonal,
  hsCross,
  hsDiagonalCross,
};
constexpr int kHatchStyleCount = 6;

struct TGraphicsBrush {
  uint32_t Argb = 0xFF000000;
  std::optional<THatchStyle> Hatch;  // none: a solid fill
  uint32_t HatchBackArgb = 0;        // between the hatch lines
};

// A pen of the given colour and width; none when the width is negative or
// not a finite number.
std::optional<TGraphicsPen> CreateGraphicsPen(uint32_t argb, double width);
// A hatch brush; none when `hatch` is not one of the six hatches.
std::optional<TGraphicsBrush> CreateHatchBrush(int hatch, uint32_t foreArgb, uint32_t backArgb);
TGraphicsBrush CreateSolidFill(uint32_t argb);

// A quarter (or any part) of the ellipse inscribed in (X, Y, Width, Height),
// from StartAngle over SweepAngle degrees, measured clockwise on screen from
// the positive x axis.
struct TGraphicsArc {
  double X = 0, Y = 0, Width = 0, Height = 0;
  double StartAngle = 0, SweepAngle = 0;
};

class TPlatformGraphics {
 public:
  // Graphics over the canvas's bitmap, with smoothing on. None when the
  // bitmap is not empty but holds pixels that cannot be painted on. On an
  // empty bitmap every call draws nothing.
  static std::unique_ptr<TPlatformGraphics> Create(TPlatformCanvas& canvas);

  struct Impl;
  // Made by Create only: the key cannot be named outside.
  class TKey {
    friend class TPlatformGraphics;
    TKey() = default;
  };
  TPlatformGraphics(TKey, std::unique_ptr<Impl> impl);
  ~TPlatformGraphics();
  TPlatformGraphics(const TPlatformGraphics&) = delete;
  TPlatformGraphics& operator=(const TPlatformGraphics&) = delete;

  bool Antialias() const { return antialias_; }
  void SetAntialias(bool on);

  void DrawLine(const TGraphicsPen& pen, double x1, double y1, double x2, double y2);
  // Connected segments through the points.
  void DrawLines(const TGraphicsPen& pen, std::span<const TPoint> points);
  void DrawRectangle(const TGraphicsPen& pen, double x, double y, double width, double height);
  void FillRectangle(const TGraphicsBrush& brush, double x, double y, double width, double height);
  void DrawEllipse(const TGraphicsPen& pen, double x, double y, double width, double height);
  void FillEllipse(const TGraphicsBrush& brush, double x, double y, double width, double height);
  void DrawPolygon(const TGraphicsPen& pen, std::span<const TPoint> points);
  // Fills by the alternate (even-odd) rule.
  void FillPolygon(const TGraphicsBrush& brush, std::span<const TPoint> points);
  // The closed figure through the arcs in order, each joined to the next by
  // a straight line.
  void DrawClosedArcs(const TGraphicsPen& pen, std::span<const TGraphicsArc> arcs);
  void FillClosedArcs(const TGraphicsBrush& brush, std::span<const TGraphicsArc> arcs);

 private:
  std::unique_ptr<Impl> impl_;
  bool antialias_ = true;
};

}  // namespace quill
