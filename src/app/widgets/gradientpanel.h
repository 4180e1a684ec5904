#pragma once
// TGradientPanel: a panel filled with a gradient of a fixed number of
// colour steps, as the window's toolbars and backgrounds are drawn.
#include <QColor>
#include <QWidget>

class QPainter;

namespace quill {

struct TGradient {
  QColor From;
  QColor To;
  int Steps = 100;
  Qt::Orientation Direction = Qt::Vertical;  // Vertical: From at the top
};

// Fills `area` with `gradient`: Steps bands of equal size, the first in From,
// the last in To and the others evenly between.
void PaintGradient(QPainter& painter, const QRect& area, const TGradient& gradient);

class TGradientPanel : public QWidget {
 public:
  explicit TGradientPanel(const TGradient& gradient, QWidget* parent = nullptr);

  const TGradient& Gradient() const { return gradient_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TGradient gradient_;
};

}  // namespace quill
