#pragma once
// TMetafileCanvas: the drawing surface a metafile is played on. The player
// works out every coordinate itself; this canvas takes figures, text and
// pictures already in the bitmap's pixels (the centre of pixel (i, j) is the
// point (i + 0.5, j + 0.5)) and draws them smoothed, with a clipping area
// that can be narrowed, widened, saved and restored.
//
// The bitmap must keep its size and pixel format while the canvas lives.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "common/pxfont.h"

namespace quill {

struct TMfPoint {
  double X = 0;
  double Y = 0;
};

// A figure of straight lines and cubic Bézier curves, in pixels.
class TMfPath {
 public:
  enum TSegment : uint8_t { sgMove, sgLine, sgCubic, sgClose };

  void MoveTo(TMfPoint p);
  void LineTo(TMfPoint p);
  void CubicTo(TMfPoint c1, TMfPoint c2, TMfPoint end);
  void Close();
  void Append(const TMfPath& other);
  void Clear();
  bool Empty() const { return segments_.empty(); }
  // The point the next segment starts from (the origin when empty).
  TMfPoint Current() const;

  std::span<const TSegment> Segments() const { return segments_; }
  // One point per move and line, three per cubic, none per close.
  std::span<const TMfPoint> Points() const { return points_; }

 private:
  std::vector<TSegment> segments_;
  std::vector<TMfPoint> points_;
  TMfPoint start_;  // of the open figure, where Close returns to
};

enum TMfDash : uint8_t { mdSolid, mdDash, mdDot, mdDashDot, mdDashDotDot };
enum TMfCap : uint8_t { mcRound, mcSquare, mcFlat };
enum TMfJoin : uint8_t { mjRound, mjBevel, mjMiter };

struct TMfStroke {
  TColor Color = clBlack;
  double Width = 0;  // pixels; 0 draws the thinnest line
  TMfDash Dash = mdSolid;
  TMfCap Cap = mcRound;
  TMfJoin Join = mjRound;
};

struct TMfFill {
  TColor Color = clWhite;
  int Hatch = -1;                   // -1 solid; 0 to 5 the six hatches
  std::optional<TColor> HatchBack;  // between the hatch lines; none leaves them
  bool Winding = false;             // nonzero rule; otherwise even-odd
};

// Where the reference point of a line of text lies on it.
enum TMfTextHAlign : uint8_t { thLeft, thCenter, thRight };
enum TMfTextVAlign : uint8_t { tvTop, tvBaseline, tvBottom };

struct TMfText {
  std::u16string Text;
  TMfPoint Reference;       // pixels
  TPxLogFont Font;          // Height and Width already in pixels
  TColor Color = clBlack;
  TMfTextHAlign HAlign = thLeft;
  TMfTextVAlign VAlign = tvTop;
  // The advance of each character in pixels along the line; empty for the
  // font's own advances.
  std::vector<double> Advances;
  std::optional<TColor> Background;  // fills the text's cell behind it
  // A quadrilateral (pixels) filled with Background before the text, and one
  // the text is clipped to.
  std::optional<TMfPath> OpaqueArea;
  std::optional<TMfPath> ClipArea;
};

enum TMfClipMode : uint8_t { cmAnd, cmOr, cmXor, cmDiff, cmCopy };

class TMetafileCanvas {
 public:
  // A canvas over a 24-bit or 32-bit bitmap; on others nothing is drawn.
  explicit TMetafileCanvas(TPxBitmap& target);
  ~TMetafileCanvas();
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

  bool CanPaint() const;

  // Fills and/or outlines the path; either may be null.
  void Draw(const TMfPath& path, const TMfFill* fill, const TMfStroke* stroke);
  // Draws a line of text. Without a running Qt application (no fonts) it
  // draws nothing and returns false.
  bool DrawText(const TMfText& text);
  // Draws `source` of `image` (1-bit, palette, grey, 24-bit or 32-bit) into
  // the parallelogram with corner `origin` and sides `xSide` (along the
  // image's rows) and `ySide` (down its columns); `smooth` interpolates
  // between the pixels, otherwise each is repeated.
  void DrawImage(const TPxBitmap& image, const TRect& source, TMfPoint origin, TMfPoint xSide, TMfPoint ySide,
                 bool smooth);

  // Combines the clipping area with the path (null: the whole bitmap); with
  // cmCopy the path replaces it.
  void Clip(const TMfPath* path, TMfClipMode mode);
  void ResetClip();
  // Saves and restores the clipping area; a Restore without a Save does
  // nothing.
  void Save();
  void Restore();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quill
