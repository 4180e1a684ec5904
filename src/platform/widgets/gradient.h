#pragma once
// Stepped gradients: an area filled with a fixed number of colour bands, as
// the window's background, its toolbars and its dialogs are drawn.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <algorithm>

namespace quill {

struct TGradient {
  QColor From;
  QColor To;
  int Steps = 100;
  Qt::Orientation Direction = Qt::Vertical;  // Vertical: From at the top
};

// The background of the main window and of the dialogs drawn like it: white
// to medium grey, top to bottom, in 200 steps.
inline const TGradient kWindowGradient{QColor(255, 255, 255), QColor(160, 160, 164), 200, Qt::Vertical};

// The colour of band `step` of `gradient`: From for the first, To for the
// last and the others evenly between.
inline QColor GradientStepColour(const TGradient& gradient, int step) {
  if (gradient.Steps <= 1) return gradient.From;
  auto channel = [&](int from, int to) { return from + (to - from) * step / (gradient.Steps - 1); };
  return QColor(channel(gradient.From.red(), gradient.To.red()), channel(gradient.From.green(), gradient.To.green()),
                channel(gradient.From.blue(), gradient.To.blue()));
}

// Fills `area` with `gradient`: Steps bands of equal size, the first in From,
// the last in To and the others evenly between.
inline void PaintGradient(QPainter& painter, const QRect& area, const TGradient& gradient) {
  const bool vertical = gradient.Direction == Qt::Vertical;
  const int length = vertical ? area.height() : area.width();
  const int steps = std::max(gradient.Steps, 1);
  for (int step = 0; step < steps; ++step) {
    const int begin = length * step / steps, end = length * (step + 1) / steps;
    if (end <= begin) continue;
    const QRect band = vertical ? QRect(area.left(), area.top() + begin, area.width(), end - begin)
                                : QRect(area.left() + begin, area.top(), end - begin, area.height());
    painter.fillRect(band, GradientStepColour(gradient, step));
  }
}

}  // namespace quill
