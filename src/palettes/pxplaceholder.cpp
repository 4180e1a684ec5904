/*
 * Draws the placeholder into a bitmap: a white 24-bit picture with a bold Arial "?" scaled to the
 * height and centred, its grey shadow drawn before the blue mark so the mark lies on top.
 */
#include "palettes/pxplaceholder.h"

#include <algorithm>

#include "platform/gui/platformcanvas.h"

namespace quill {

void DrawPlaceholder(TPxBitmap& bitmap, int width, int height) {
  bitmap.RemoveAlphaChannel();
  // A zero or negative size still gives a 1×1 picture.
  bitmap.Allocate(std::max(width, 1), std::max(height, 1), pxpf24RGB);
  bitmap.Fill(clWhite);
  TPlatformCanvas canvas(bitmap);
  TPxLogFont& font = canvas.Font().LogFont;
  font.SetFace("Arial");
  font.Weight = fwBold;
  // A height of `height` points, at 96 pixels per inch.
  font.Height = -(height * 96 + 36) / 72;
  canvas.Brush().Style = bsClear;
  const int textWidth = canvas.TextWidth("?"), textHeight = canvas.TextHeight("?");
  const int x = (bitmap.Width() - textWidth) / 2, y = (bitmap.Height() - textHeight) / 2;
  canvas.Font().Color = RGBColor(128, 128, 128);
  canvas.TextOut(x + 3, y + 3, "?");
  canvas.Font().Color = clBlue;
  canvas.TextOut(x, y, "?");
}

}  // namespace quill
