#pragma once
// Bevelled frames: one-pixel lines lighter on two sides and darker on the
// other two, so a rectangle looks raised or sunken.
#include <QColor>
#include <QPainter>
#include <QRect>

namespace quill {

// Draws a one-pixel frame on the edge of `rect`: `topLeft` along the top and
// left edges, `bottomRight` along the bottom and right ones. A raised bevel
// is light above and left; a sunken one is dark there.
inline void DrawBevel(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight) {
  painter.setPen(topLeft);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(bottomRight);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace quill
