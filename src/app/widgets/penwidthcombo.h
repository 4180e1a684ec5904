#pragma once
// TPenWidthCombo: the drop-down list of pen widths. It holds the items "1"
// to "6"; item k is drawn as "k px" followed by a horizontal line k pixels
// thick, the selected item in the system's highlight colours. The closed
// list shows its current item the same way.
#include <QComboBox>

namespace quill {

// Draws the sample of `width` pixels into `area`: the text, then the line.
void PaintPenWidthSample(QPainter& painter, const QRect& area, int width, const QColor& colour);

class TPenWidthCombo : public QComboBox {
 public:
  static constexpr int kMaxWidth = 6;

  TPenWidthCombo(const QString& name, const QString& hint, QWidget* parent = nullptr);

  // The number of the current item, 1 to 6.
  int CurrentWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quill
