#pragma once
// Helpers for the text control's tests: formats, a control holding a text,
// and a layout drawn onto a white bitmap.
#include <string>
#include <vector>

#include "easel/pxcanvas.h"
#include "easel/pxtextcontrol.h"
#include "pixeltesting.h"

namespace quill::testing {

inline TPxCharFormat Format(int32_t height, uint8_t style = 0, TColor color = clBlack, uint8_t alignment = 0,
                            const std::string& face = "Liberation Sans") {
  TPxCharFormat f{};
  SetFaceName(f, face);
  f.Height = height;
  f.Style = style;
  f.Color = color;
  f.BackColor = clWhite;
  f.BackBrushStyle = bsClear;
  f.Alignment = alignment;
  return f;
}

inline TPxFont ControlFont(int32_t height = -12, TColor color = clBlack) {
  TPxFont font;
  font.LogFont.SetFace("Liberation Sans");
  font.LogFont.Height = height;
  font.Color = color;
  return font;
}

// Lends `text` with one format per character (formats[k] for characters
// whose entry in `which` is k; all 0 when `which` is empty) and prepares it.
inline void Lend(TPxTextControl& c, const std::string& text, const std::vector<TPxCharFormat>& formats,
                 std::vector<int32_t> which = {}) {
  c.SetFont(ControlFont());
  c.SetCharBrush({clWhite, bsClear});
  c.SetText(text);
  if (which.empty()) which.assign(text.size(), 0);
  c.SetCharFormatIndices(std::move(which));
  c.SetCharFormats(formats);
  c.PrepareText();
}

// Lays the text out in a box of width × height page pixels at (x0, y0) of a
// white bitmap big enough for the zoomed box and the offsets.
inline TPxBitmap Draw(TPxTextControl& c, int width, int height, int x0 = 0, int y0 = 0) {
  const int bw = x0 + static_cast<int>(width * c.Zoom()) + 2, bh = y0 + static_cast<int>(height * c.Zoom()) + 2;
  TPxBitmap bitmap = Filled(std::max(bw, 4), std::max(bh, 4), clWhite);
  TPlatformCanvas plain(bitmap);
  TPxCanvas canvas(plain, false, false);
  c.LayoutAndPaint(canvas, x0, y0, width, height);
  return bitmap;
}

}  // namespace quill::testing
