// TPxVectView: drawing a text object through a temporary text control, which
// is lent the object's formatted text for one pass and gives it back.
#include "easel/pxtextcontrol.h"
#include "easel/pxvectview.h"
#include "easel/pxvectview_draw_internal.h"
#include "platform/gui/syscolors.h"

namespace quill {

using drawing::Grow;

void TPxVectView::DrawText(TDrawPass& pass, TPxVObject& object, const TPxVFrame& frame, TPxCanvas& canvas,
                           bool alphaPlane) {
  // In the alpha pass every colour is the grey of the object's transparency.
  const auto colour = [&](TColor c) { return alphaPlane ? canvas.Pen().Color() : c; };
  TPxTextControl text;
  text.SetText(std::move(object.Text));
  text.SetCharFormatIndices(std::move(object.CharFormatIndices));
  text.SetCharFormats(std::move(object.CharFormats));
  text.SetZoom(pass.Zy);
  text.SetMargins(object.TextMargins);
  TPxFont font;
  if (object.Font) font.LogFont = *object.Font;
  font.Color = colour(object.PenColor);
  text.SetFont(font);
  text.SetCharBrush({colour(object.BrushColor), object.TextCharBrushStyle});
  text.SetAlignment(object.TextAlignment);
  text.SetBoxBrush({colour(object.BrushColor), object.BrushStyle});
  text.SetDrawingAlpha(alphaPlane);
  text.SetLockFont(object.TextLockFont);
  text.SetAutoGrow(object.TextAutoGrow);
  text.SetExtraLineSpacing(object.ExtraLineSpacing);
  text.SetBorderPen({colour(object.TextBorderColor), object.TextBorderStyle});
  text.SetFixedLineHeight(object.FixedLineHeight);
  text.PrepareText();
  const TPxVFrame page = Normalized(object.Frame);
  const auto extent = [](int32_t a, int32_t b) {
    return static_cast<int>(std::min<int64_t>(int64_t{b} - a + 1, INT32_MAX));
  };
  text.LayoutAndPaint(canvas, frame.X1, frame.Y1, extent(page.X1, page.X2), extent(page.Y1, page.Y2));
  object.Text = text.TakeText();
  object.CharFormatIndices = text.TakeCharFormatIndices();
  object.CharFormats = text.TakeCharFormats();
  Grow(object.DrawnBounds, TPoint{frame.X1, frame.Y1});
  Grow(object.DrawnBounds, TPoint{frame.X2, frame.Y2});
}

}  // namespace quill
