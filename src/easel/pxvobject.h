#pragma once
// TPxVObject: the record of one vector object of the easel (a line, box,
// ellipse, picture, curve or text box floating above the page), and its kind
// and style flags.
//
// Positions are page pixels. A frame is two corner points with inclusive
// right and bottom coordinates, in any order; for a line they are its ends.
// The record owns everything it points to, so copying it shares nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "common/pxcolor.h"
#include "common/pxdrawstyles.h"
#include "common/pxfont.h"
#include "common/pxsoftshadow.h"
#include "easel/pxcharformat.h"

namespace quill {

enum TPxVObjectKind : uint8_t {
  pxvkNone,     // the template before a tool chose a kind; draws nothing
  pxvkLine,     // from (X1, Y1) to (X2, Y2) in the pen
  pxvkBox,      // rectangle: outline in the pen, fill in the brush
  pxvkEllipse,  // inscribed in the frame
  pxvkPicture,  // a picture of the picture store (or its cropped part) stretched into the frame
  pxvkCurve,    // an open polyline through points scaled into the frame
  pxvkText,     // formatted text laid out in the frame
};

// A set of flags. Every object has all four: no operation changes them.
using TPxVObjectStyle = uint8_t;
constexpr TPxVObjectStyle pxvsSelectable = 1;
constexpr TPxVObjectStyle pxvsMovable = 2;
constexpr TPxVObjectStyle pxvsSizeable = 4;
constexpr TPxVObjectStyle pxvsVisible = 8;
constexpr TPxVObjectStyle pxvsAll = pxvsSelectable | pxvsMovable | pxvsSizeable | pxvsVisible;

struct TPxVFrame {
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  friend bool operator==(const TPxVFrame&, const TPxVFrame&) = default;
};

// The same frame with X1 <= X2 and Y1 <= Y2.
inline TPxVFrame Normalized(const TPxVFrame& f) {
  return TPxVFrame{std::min(f.X1, f.X2), std::min(f.Y1, f.Y2), std::max(f.X1, f.X2), std::max(f.Y1, f.Y2)};
}

// Defaults are those of the easel's template, from which every object is copied.
struct TPxVObject {
  TPxVFrame Frame{0, 0, 63, 63};
  TPxVObjectKind Kind = pxvkNone;
  int32_t Transparency = 255;  // 0 invisible .. 255 opaque: pen, brush, picture and text
  bool AspectRatio = false;    // keep width / height while resizing
  TColor PenColor = clWindowText;  // also the colour of a text object's font
  TPenStyle PenStyle = psSolid;
  int32_t PenWidth = 1;
  TColor BrushColor = clWhite;
  TBrushStyle BrushStyle = bsClear;  // of a text object: the fill of its whole box
  bool Highlight = false;            // a box ANDs the pixels under it with the brush colour
  int32_t Picture = -1;              // entry of the picture store; -1 none
  // The part of the picture the frame shows, in picture pixels (see
  // easel/picturecrop.h); none: the whole picture.
  std::optional<TRect> Crop;

  // --- text --------------------------------------------------------------
  std::optional<std::string> Text;  // Windows-1252
  std::optional<TPxLogFont> Font;   // default format; height in page pixels
  uint8_t TextAlignment = 0;        // default paragraph alignment
  bool TextAutoGrow = false;
  bool TextLockFont = true;         // draw everything in Font, ignoring CharFormats
  bool TextEditable = true;
  std::vector<int32_t> CharFormatIndices;  // one per character, into CharFormats
  std::vector<TPxCharFormat> CharFormats;
  int32_t ExtraLineSpacing = 0;
  TColor TextBorderColor = clWhite;
  TPenStyle TextBorderStyle = psSolid;  // clear: no frame line
  int32_t FixedLineHeight = 0;          // 0: lines as high as their characters
  std::array<double, 4> TextMargins{};  // left, top, right, bottom; percent of width or height
  TBrushStyle TextCharBrushStyle = bsSolid;

  TPxVObjectStyle Style = pxvsAll;

  // --- curve -------------------------------------------------------------
  std::vector<TPoint> CurvePoints;     // page pixels, as recorded
  TPxVFrame CurveReferenceBox;         // bounding box of CurvePoints as recorded
  std::vector<TPoint> CurveScreenPoints;  // the points as last drawn

  // --- working state of drawing and dragging -----------------------------
  TPxVFrame SavedFrame;  // the frame when a drag started
  TRect DrawnBounds;     // what the last drawing pass covered
  int32_t DrawnMargin = 0;

  TPxVSoftShadow SoftShadow;

  // Every field, the working state too.
  friend bool operator==(const TPxVObject&, const TPxVObject&) = default;
};

}  // namespace quill
