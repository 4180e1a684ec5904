/*
 * Paints a rounded colour square centred in the widget, converting the program's colours to QColor
 * for Qt.
 */
#include "app/widgets/colorswatch.h"

#include <QPainter>

#include "platform/gui/syscolors.h"

namespace quill {

// The colour is resolved to plain RGB first, then split into its channels.
QColor ToQColor(TColor colour) {
  const TColor rgb = ColorToRGB(colour);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColorSwatch::TColorSwatch(const QString& name, const QString& hint, TColor outline, TColor fill, QWidget* parent)
    : QWidget(parent), outline_(outline), fill_(fill) {
  setObjectName(name);
  setToolTip(hint);
}

void TColorSwatch::SetFill(TColor colour) {
  // Setting the same colour again skips the repaint.
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

QRect TColorSwatch::SquareRect() const {
  const int side = std::min(width(), height());
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the antialiased one-pixel outline on pixel centres inside the
  // control.
  const QRectF square = QRectF(SquareRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = square.width() / 4;
  painter.setPen(QPen(ToQColor(outline_), 1));
  painter.setBrush(ToQColor(fill_));
  painter.drawRoundedRect(square, radius, radius);
}

}  // namespace quill
