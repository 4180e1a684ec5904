#pragma once
// TPlatformCanvas: the plain drawing surface over a bitmap, standing where a
// device context stood. It draws without smoothing and with the geometry of
// that world:
//   - rectangles, ellipses and round rectangles take (left, top, right,
//     bottom) with right and bottom exclusive, in either order; a pen of
//     width 0 or 1 outlines the pixels just inside that frame;
//   - LineTo and Polyline leave out the last pixel of the last segment;
//     Polygon is closed (so a two-point polygon draws both ends) and filled
//     by the alternate (even-odd) rule;
//   - pens of width 0 and 1 are one pixel wide and may be dashed; wider pens
//     are solid with round ends and joins;
//   - the pen mode combines every pixel a shape draws with the pixel below;
//   - hatch brushes leave the pixels between their lines untouched;
//   - text is drawn in the font's colour, on a background of the brush colour
//     when the brush is solid, otherwise transparently; emoji the font lacks
//     come in colour from the colour emoji font when one is installed.
// Colours may name system colours. Text is UTF-8; bytes that are not valid
// UTF-8 are drawn as U+FFFD.
//
// The bitmap must keep its size and pixel format while the canvas lives.
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "common/geometry.h"
#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "common/pxdrawstyles.h"
#include "common/pxfont.h"

namespace quill {

struct TCanvasPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TCanvasBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// Which point of the text the y of TextOut names.
enum TTextAlign { taTop, taBaseline };

struct TTextMetric {
  int Height = 0;           // ascent + descent
  int Ascent = 0;
  int Descent = 0;
  int InternalLeading = 0;  // Height minus the character height
  int AveCharWidth = 0;
};

// Whether shapes and text can be drawn on the bitmap: it is not empty and
// holds 8-bit grey, 24-bit or 32-bit pixels.
bool CanPaintOn(const TPxBitmap& bitmap);

// `font` with its height (and a set average width) times `factor`, rounded
// and at least 1 pixel: the same text drawn with more pixels, as on a dense
// screen. A font of the default size gets the default size times `factor`.
TPxFont ScaledFont(const TPxFont& font, double factor);

class TPlatformCanvas {
 public:
  // A canvas over `target`. On a bitmap that cannot be painted on, drawing
  // calls leave it as it is; text measuring still works.
  explicit TPlatformCanvas(TPxBitmap& target);
  ~TPlatformCanvas();
  TPlatformCanvas(const TPlatformCanvas&) = delete;
  TPlatformCanvas& operator=(const TPlatformCanvas&) = delete;

  TPxBitmap& Target() { return target_; }
  bool CanPaint() const;

  // The pen, brush and font of the next calls; change them in place.
  TCanvasPen& Pen() { return pen_; }
  TCanvasBrush& Brush() { return brush_; }
  TPxFont& Font() { return font_; }
  TTextAlign TextAlign() const { return textAlign_; }
  void SetTextAlign(TTextAlign align) { textAlign_ = align; }
  TPoint PenPos() const { return penPos_; }
  // Limits every later drawing to `rect` until it is reset with nothing;
  // TextRect clips to its rectangle within this one.
  void SetClipRect(const std::optional<TRect>& rect);
  const std::optional<TRect>& ClipRect() const { return clipRect_; }

  // --- shapes ------------------------------------------------------------
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  // Fills the rectangle with the brush; no outline.
  void FillRect(const TRect& rect);
  void Ellipse(int left, int top, int right, int bottom);
  // Corners are quarters of a cornerWidth × cornerHeight ellipse.
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);

  // --- text --------------------------------------------------------------
  int TextWidth(std::string_view text);
  int TextHeight(std::string_view text);
  TTextMetric TextMetrics();
  // Draws at (x, y), turned by the font's escapement, and moves the pen
  // position to the end of the text.
  void TextOut(int x, int y, std::string_view text);
  // Draws spaces one after another from x on, while they start left of
  // `right`, every space as wide as TextWidth(" ") but at least 1 pixel: what
  // TextOut(" ") at each of them draws, and the pen where the last ends.
  void FillWithSpaces(int x, int right, int y);
  // Draws at (x, y) clipped to `rect`; a solid brush fills the whole rect
  // behind the text.
  void TextRect(const TRect& rect, int x, int y, std::string_view text);
  // Whether text is drawn in the font's colour only: colour glyphs (emoji)
  // give their shapes in that colour, as a plane of opacity needs. Off at
  // first.
  void SetTextInOneColour(bool on) { textInOneColour_ = on; }
  bool TextInOneColour() const { return textInOneColour_; }

 private:
  struct Impl;

  TPxBitmap& target_;
  TCanvasPen pen_;
  TCanvasBrush brush_;
  TPxFont font_;
  TTextAlign textAlign_ = taTop;
  TPoint penPos_;
  std::optional<TRect> clipRect_;
  bool textInOneColour_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quill
