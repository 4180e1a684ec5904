#pragma once
// TGradientPanel: a panel filled with a gradient of a fixed number of
// colour steps, as the window's toolbars and backgrounds are drawn.
#include <QWidget>

#include "platform/widgets/gradient.h"

namespace quill {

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
