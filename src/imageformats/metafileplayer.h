#pragma once
// TMfPlayer: the drawing state a Windows metafile or enhanced metafile is
// played through (mapping mode, window and viewport, world transform, pens,
// brushes, fonts, current position, path and clipping, saved states), and
// the drawing calls both formats share. Coordinates arrive in logical units;
// the player maps them to device units and then, through the frame
// transform given at construction, to the bitmap's pixels, and hands the
// result to the metafile canvas. The record parsers (pxwmfcodec.cpp,
// pxemfcodec.cpp) check every size and count before they call it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxfont.h"
#include "platform/gui/metafilecanvas.h"

namespace quill {

// How long a metafile may play: at most a million records, and at most two
// seconds plus one second per 100 KB of the file. Playing stops at the
// first record past either, keeping what was drawn: records of costly
// figures could otherwise take any length of time.
class TMfPlayBudget {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr uint64_t kMaxRecords = 1000000;

  // The budget of a file of `fileBytes` bytes, its time taken from `now`
  // (the clock is a parameter for the tests).
  explicit TMfPlayBudget(uint64_t fileBytes, std::function<TClock::time_point()> now = TClock::now);
  // Counts a record about to be played; false once the budget is spent.
  bool Next();
  // When the time runs out.
  TClock::time_point Deadline() const { return deadline_; }

 private:
  std::function<TClock::time_point()> now_;
  TClock::time_point deadline_;
  uint64_t records_ = 0;
};

// An affine transform: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TMfXform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  TMfPoint Map(TMfPoint p) const { return {M11 * p.X + M21 * p.Y + Dx, M12 * p.X + M22 * p.Y + Dy}; }
  // This transform followed by `next`.
  TMfXform Then(const TMfXform& next) const;
  double Determinant() const { return M11 * M22 - M12 * M21; }
  bool IsFinite() const;
};

// Mapping modes.
enum : int { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };

struct TMfPenObject {
  uint32_t Style = 0;  // style, end cap and join bits
  double Width = 0;    // logical units
  TColor Color = clBlack;
  bool Cosmetic = false;
};

struct TMfBrushObject {
  uint32_t Style = 0;  // 0 solid, 1 none, 2 hatched; patterns are drawn solid
  TColor Color = clWhite;
  uint32_t Hatch = 0;
};

struct TMfObject {
  enum TKind : uint8_t { okNone, okPen, okBrush, okFont, okOther } Kind = okNone;
  TMfPenObject Pen;
  TMfBrushObject Brush;
  TPxLogFont Font;  // Height and Width in logical units
  // An object that takes a slot but does not draw (palettes, regions).
  static TMfObject Other() {
    TMfObject o;
    o.Kind = okOther;
    return o;
  }
};

// Takes the eight one-byte fields of a stored font (italic, underline,
// strike-out, character set, output and clip precision, quality, pitch and
// family), which both metafile kinds keep in this order.
inline void TakeFontBytes(const uint8_t* b, TPxLogFont& f) {
  f.Italic = b[0], f.Underline = b[1], f.StrikeOut = b[2], f.CharSet = b[3];
  f.OutPrecision = b[4], f.ClipPrecision = b[5], f.Quality = b[6], f.PitchAndFamily = b[7];
}

enum TMfArcKind : uint8_t { akArc, akArcTo, akChord, akPie };

class TMfPlayer {
 public:
  // `frame` maps device units to the bitmap's pixels; `deviceUnitsPerMm` is
  // what the fixed mapping modes scale by.
  TMfPlayer(TMetafileCanvas& canvas, const TMfXform& frame, double deviceUnitsPerMm);

  // --- state ----------------------------------------------------------------
  void SetMapMode(int mode);
  int MapMode() const { return dc_.MapMode; }
  void SetWindowOrg(double x, double y);
  void SetWindowExt(double x, double y);
  void SetViewportOrg(double x, double y);
  void SetViewportExt(double x, double y);
  void OffsetWindowOrg(double dx, double dy);
  void OffsetViewportOrg(double dx, double dy);
  void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
  void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
  // mode: 1 identity, 2 left multiply, 3 right multiply, 4 set.
  void ModifyWorldTransform(const TMfXform& xform, uint32_t mode);
  void SetBkColor(TColor color) { dc_.BkColor = color; }
  void SetBkMode(uint32_t mode) { dc_.BkOpaque = mode == 2; }
  void SetTextColor(TColor color) { dc_.TextColor = color; }
  void SetTextAlign(uint32_t align) { dc_.TextAlign = align; }
  void SetPolyFillMode(uint32_t mode) { dc_.Winding = mode == 2; }
  void SetArcDirection(uint32_t direction) { dc_.Clockwise = direction == 2; }
  // Mode 4 (halftone) smooths stretched bitmaps; the others repeat pixels.
  void SetStretchBltMode(uint32_t mode) { dc_.SmoothStretch = mode == 4; }
  void SaveDC();
  void RestoreDC(int32_t relative);

  // --- objects --------------------------------------------------------------
  // The table grows on demand up to this many slots.
  static constexpr uint32_t kMaxObjects = 65536;
  // Stores an object in slot `index` (false when out of range).
  bool SetObject(uint32_t index, const TMfObject& object);
  // The lowest free slot below `limit`, or -1.
  int64_t FreeSlot(uint32_t limit) const;
  void SelectObject(uint32_t index);
  void SelectStockObject(uint32_t stock);
  void DeleteObject(uint32_t index);

  // --- drawing, in logical units ----------------------------------------------
  void MoveTo(TMfPoint p);
  void LineTo(TMfPoint p);
  void Polyline(std::span<const TMfPoint> points, bool fromCurrent);
  void Polygon(std::span<const TMfPoint> points);
  void PolyPolygon(std::span<const TMfPoint> points, std::span<const uint32_t> counts);
  void PolyPolyline(std::span<const TMfPoint> points, std::span<const uint32_t> counts);
  void PolyBezier(std::span<const TMfPoint> points, bool fromCurrent);
  // types: 6 move, 2 line, 4 Bézier, with 1 to close the figure.
  void PolyDraw(std::span<const TMfPoint> points, std::span<const uint8_t> types);
  void Rectangle(double left, double top, double right, double bottom);
  void RoundRect(double left, double top, double right, double bottom, double cornerW, double cornerH);
  void Ellipse(double left, double top, double right, double bottom);
  void Arc(double left, double top, double right, double bottom, TMfPoint start, TMfPoint end, TMfArcKind kind);
  void AngleArc(TMfPoint centre, double radius, double startDeg, double sweepDeg);
  // Fills a rectangle with the brush (a pattern block transfer).
  void FillRectangle(double left, double top, double right, double bottom, std::optional<TColor> color = {});
  // fOptions: 2 opaque, 4 clipped.
  void TextOut(TMfPoint reference, std::u16string text, std::span<const int32_t> dx, uint32_t options,
               const double* rect /* left, top, right, bottom or null */);
  // Draws `source` of a decoded device-independent bitmap into the logical
  // rectangle (x, y, width, height).
  void StretchBitmap(const TPxBitmap& image, const TRect& source, double x, double y, double width, double height);

  // --- paths and clipping -------------------------------------------------------
  void BeginPath();
  void EndPath() { inPath_ = false; }
  void AbortPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  // mode: 1 and, 2 or, 3 xor, 4 diff, 5 copy.
  void SelectClipPath(uint32_t mode);
  void IntersectClipRect(double left, double top, double right, double bottom);
  void ExcludeClipRect(double left, double top, double right, double bottom);
  // A region of device-unit rectangles (left, top, right, bottom each); no
  // rectangles with mode 5 removes clipping.
  void SelectClipRegion(std::span<const int32_t> rects, uint32_t mode);

  // The device-unit → pixel transform of the current state (for callers
  // that place device-unit data, such as region rectangles).
  const TMfXform& Frame() const { return frame_; }

 private:
  struct TDcState {
    int MapMode = MM_TEXT;
    double WinOrgX = 0, WinOrgY = 0, WinExtX = 1, WinExtY = 1;
    double VpOrgX = 0, VpOrgY = 0, VpExtX = 1, VpExtY = 1;
    TMfXform World;
    TMfPenObject Pen{0, 0, clBlack, true};
    TMfBrushObject Brush{0, clWhite, 0};
    TPxLogFont Font;
    TColor TextColor = clBlack;
    TColor BkColor = clWhite;
    bool BkOpaque = true;
    bool Winding = false;
    bool Clockwise = false;
    bool SmoothStretch = false;
    uint32_t TextAlign = 0;
    TMfPoint Current;
  };

  // Logical units to pixels.
  const TMfXform& ToPixels();
  TMfPoint Px(TMfPoint p) { return ToPixels().Map(p); }
  void Invalidate() { xformValid_ = false; }
  // Adds the path to the open path or draws it with the pen and/or brush.
  void Emit(const TMfPath& path, bool fill, bool stroke);
  bool PenVisible() const;
  bool BrushVisible() const;
  TMfStroke StrokeOf();
  TMfFill FillOf() const;
  // Appends the arc of the ellipse in the box from angle `start` over
  // `sweep` (radians, logical space, y down) to `path` in pixels.
  void AppendArc(TMfPath& path, double cx, double cy, double rx, double ry, double start, double sweep, bool move);
  TMfPath RectPath(double left, double top, double right, double bottom);

  TMetafileCanvas& canvas_;
  TMfXform frame_;
  double unitsPerMm_;
  TDcState dc_;
  std::vector<TDcState> saved_;
  std::vector<TMfObject> objects_;
  TMfXform xform_;
  bool xformValid_ = false;
  bool inPath_ = false;
  TMfPath path_;
};

// Decodes a packed device-independent bitmap (information header, colour
// table, pixels) into `image`; false when it is damaged or too large.
bool DecodeDib(std::span<const uint8_t> dib, TPxBitmap& image);

// The mean colour of a picture, for brushes that would repeat it.
TColor MeanColor(const TPxBitmap& image);

// The size, in pixels, a metafile of `width` × `height` pixels is played at:
// reduced in proportion when a side exceeds 8000 pixels (and further when
// the bitmap would exceed the decoders' pixel limit).
void FitMetafileSize(double width, double height, int& outWidth, int& outHeight);

}  // namespace quill
