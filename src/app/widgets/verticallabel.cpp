#include "app/widgets/verticallabel.h"

#include <QPainter>

namespace quill {

TVerticalLabel::TVerticalLabel(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
  setObjectName(name);
  setAutoFillBackground(true);
}

void TVerticalLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  // Turned a quarter to the left, the text runs from the bottom upwards.
  painter.translate(0, height());
  painter.rotate(-90);
  painter.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, caption_);
}

}  // namespace quill
