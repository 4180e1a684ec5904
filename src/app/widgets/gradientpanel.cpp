/*
 * Fills the whole widget with its stored gradient on each paint.
 */
#include "app/widgets/gradientpanel.h"

#include <QPainter>

namespace quill {

TGradientPanel::TGradientPanel(const TGradient& gradient, QWidget* parent) : QWidget(parent), gradient_(gradient) {
  // The gradient covers every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradientPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintGradient(painter, rect(), gradient_);
}

}  // namespace quill
