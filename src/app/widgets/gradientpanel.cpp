#include "app/widgets/gradientpanel.h"

#include <QPainter>

namespace quill {

namespace {

QColor StepColour(const TGradient& g, int step) {
  if (g.Steps <= 1) return g.From;
  auto channel = [&](int from, int to) { return from + (to - from) * step / (g.Steps - 1); };
  return QColor(channel(g.From.red(), g.To.red()), channel(g.From.green(), g.To.green()),
                channel(g.From.blue(), g.To.blue()));
}

}  // namespace

void PaintGradient(QPainter& painter, const QRect& area, const TGradient& gradient) {
  const bool vertical = gradient.Direction == Qt::Vertical;
  const int length = vertical ? area.height() : area.width();
  const int steps = std::max(gradient.Steps, 1);
  for (int step = 0; step < steps; ++step) {
    const int begin = length * step / steps, end = length * (step + 1) / steps;
    if (end <= begin) continue;
    const QRect band = vertical ? QRect(area.left(), area.top() + begin, area.width(), end - begin)
                                : QRect(area.left() + begin, area.top(), end - begin, area.height());
    painter.fillRect(band, StepColour(gradient, step));
  }
}

TGradientPanel::TGradientPanel(const TGradient& gradient, QWidget* parent) : QWidget(parent), gradient_(gradient) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradientPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintGradient(painter, rect(), gradient_);
}

}  // namespace quill
