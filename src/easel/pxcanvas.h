#pragma once
// TPxCanvas: the drawing object the easel and the palettes draw shapes with.
//
// It lies over a plain canvas. While the smoothing library is available and
// the caller asks for it, every shape goes through the smoothing graphics,
// with alpha in pens and brushes and smoothing on or off; otherwise the same
// calls fall through to the plain canvas, where alpha has no effect. Text
// always goes through the plain canvas.
//
// Smoothed shapes put the centre of a pixel on whole coordinates and take
// rectangles as (left, top, width − 1, height − 1) of the normalised frame,
// so a one-pixel outline of Rectangle(l, t, r, b) covers columns l .. r − 1,
// as on the plain canvas.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/geometry.h"
#include "common/pxcolor.h"
#include "common/pxdrawstyles.h"
#include "common/pxfont.h"
#include "platform/gui/platformcanvas.h"
#include "platform/gui/platformgraphics.h"

namespace quill {

// The process-wide state of the smoothing library: a switch, on by default,
// and a count of its users. Each TPxImageView is a user while it lives; the
// library counts as available while the switch is on and it has a user.
// Used on the user-interface thread only.
class TPxCanvasLibrary {
 public:
  static void AddUser();
  static void RemoveUser();
  static int UseCount();
  static bool Enabled();
  static void SetEnabled(bool on);
  static bool Available();
};

// One use of the smoothing library for as long as this object lives.
class TPxCanvasLibraryUse {
 public:
  TPxCanvasLibraryUse() { TPxCanvasLibrary::AddUser(); }
  ~TPxCanvasLibraryUse() { TPxCanvasLibrary::RemoveUser(); }
  TPxCanvasLibraryUse(const TPxCanvasLibraryUse&) = delete;
  TPxCanvasLibraryUse& operator=(const TPxCanvasLibraryUse&) = delete;
};

// A colour of the smoothing library: system colours resolved, then
// alpha << 24 | red << 16 | green << 8 | blue.
uint32_t ArgbColor(TColor color, uint8_t alpha);

// The pen of a TPxCanvas: it keeps the plain canvas pen and, while the canvas
// draws smoothed, the smoothing pen in step.
class TPxPen {
 public:
  // Takes colour, width, style and mode from the canvas pen. With
  // `smoothing` it makes the smoothing pen, raising "Cannot create TPxPen.
  // GdipCreatePen1 failed." when the canvas pen's width is negative.
  TPxPen(TPlatformCanvas& canvas, bool smoothing);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // 0 (invisible) .. 255 (opaque); values outside are clamped. Smoothed
  // drawing only.
  int Alpha() const { return alpha_; }
  void SetAlpha(int alpha);
  // The plain pen takes the width truncated. A negative or non-finite width
  // leaves the smoothing pen's width as it was.
  double Width() const { return width_; }
  void SetWidth(double width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  // Plain drawing only.
  TPenMode Mode() const { return canvas_.Pen().Mode; }
  void SetMode(TPenMode mode) { canvas_.Pen().Mode = mode; }
  // Smoothed drawing only; round at first.
  TPxLineJoin LineJoin() const { return join_; }
  void SetLineJoin(TPxLineJoin join);

  // The smoothing pen; only while the canvas draws smoothed.
  const TGraphicsPen& GraphicsPen() const { return *graphics_; }

 private:
  void UpdateGraphicsColor();

  TPlatformCanvas& canvas_;
  TColor color_;
  int alpha_ = 255;
  double width_;
  TPenStyle style_;
  TPxLineJoin join_ = ljRound;
  std::optional<TGraphicsPen> graphics_;
};

// The brush of a TPxCanvas, kept in step like the pen. Every change makes the
// smoothing brush anew: solid and clear are solid fills (clear with alpha 0,
// while the plain brush keeps its colour), the six hatches hatch brushes
// whose background is transparent.
class TPxBrush {
 public:
  // Raises "Cannot create TPxBrush. GdipCreateHatchBrush failed." when the
  // style names no brush; so do the setters.
  TPxBrush(TPlatformCanvas& canvas, bool smoothing);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Alpha() const { return alpha_; }
  void SetAlpha(int alpha);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

  const TGraphicsBrush& GraphicsBrush() const { return *graphics_; }

 private:
  void MakeGraphicsBrush();

  TPlatformCanvas& canvas_;
  bool smoothing_;
  TColor color_;
  int alpha_ = 255;
  TBrushStyle style_;
  std::optional<TGraphicsBrush> graphics_;
};

class TPxCanvas {
 public:
  // Draws smoothed when `useLibrary` is set and the library is available,
  // with smoothing on when `antialias` is set. Raises "Cannot create
  // TPxCanvas. GdipCreateFromHDC failed." when the bitmap under the canvas
  // cannot take smoothed drawing.
  TPxCanvas(TPlatformCanvas& canvas, bool useLibrary, bool antialias);
  ~TPxCanvas();
  TPxCanvas(const TPxCanvas&) = delete;
  TPxCanvas& operator=(const TPxCanvas&) = delete;

  TPlatformCanvas& Canvas() { return canvas_; }
  // Whether shapes go through the smoothing library.
  bool UsesLibrary() const { return graphics_ != nullptr; }
  TPxPen& Pen() { return pen_; }
  TPxBrush& Brush() { return brush_; }
  TPxFont& Font() { return canvas_.Font(); }
  TPoint PenPos() const { return penPos_; }

  // --- shapes ------------------------------------------------------------
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // A line with both end points drawn.
  void Line(int x1, int y1, int x2, int y2);
  void FillRect(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  // Closed; smoothed, the outline is drawn first and the fill (alternate
  // rule) over it.
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);

  // --- text, always on the plain canvas -------------------------------------
  int TextWidth(std::string_view text) { return canvas_.TextWidth(text); }
  int TextHeight(std::string_view text) { return canvas_.TextHeight(text); }
  void TextOut(int x, int y, std::string_view text) { canvas_.TextOut(x, y, text); }
  void TextRect(const TRect& rect, int x, int y, std::string_view text) { canvas_.TextRect(rect, x, y, text); }

 private:
  TPlatformCanvas& canvas_;
  bool smoothing_;
  TPxPen pen_;
  TPxBrush brush_;
  std::unique_ptr<TPlatformGraphics> graphics_;
  TPoint penPos_;
};

}  // namespace quill
