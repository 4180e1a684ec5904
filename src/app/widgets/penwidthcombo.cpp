/*
 * Provides a pen-width drop-down. A shared sample painter draws "k px" and then a bar k pixels
 * thick. The delegate uses it for each open list row, and paintEvent uses it for the closed box.
 * The item's text is the only record of the width, parsed back to a number when drawn.
 */
#include "app/widgets/penwidthcombo.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace quill {

namespace {

// Every row of the open list has this fixed height, so a 6-pixel bar still fits with room around
// it.
constexpr int kItemHeight = 18;

class TPenWidthDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    if (selected) painter->fillRect(option.rect, palette.color(QPalette::Highlight));
    const QColor ink = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // The item's text "3" gives a bar 3 pixels thick.
    PaintPenWidthSample(*painter, option.rect, index.data().toString().toInt(), ink);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only the height is overridden; the width stays the style's own.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
  }
};

}  // namespace

void PaintPenWidthSample(QPainter& painter, const QRect& area, int width, const QColor& colour) {
  // save and restore keep the pen change from leaking to the caller's painter.
  painter.save();
  const QRect inner = area.adjusted(3, 0, -3, 0);
  const QString label = QStringLiteral("%1 px").arg(width);
  painter.setPen(colour);
  painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, label);
  // The bar starts 4 pixels after the label's measured advance.
  const int lineLeft = inner.left() + painter.fontMetrics().horizontalAdvance(label) + 4;
  // This centres the bar vertically: in an 18-high area a 6-pixel bar starts 6 pixels down.
  const int lineTop = area.top() + (area.height() - width) / 2;
  // The bar is skipped when the label leaves no room; otherwise it runs to inner.right inclusive.
  if (lineLeft < inner.right()) painter.fillRect(QRect(lineLeft, lineTop, inner.right() + 1 - lineLeft, width), colour);
  painter.restore();
}

TPenWidthCombo::TPenWidthCombo(const QString& name, const QString& hint, QWidget* parent) : QComboBox(parent) {
  setObjectName(name);
  setToolTip(hint);
  setItemDelegate(new TPenWidthDelegate(this));
  // The items are the texts "1" to "6", so CurrentWidth's toInt yields 1 to 6.
  for (int k = 1; k <= kMaxWidth; ++k) addItem(QString::number(k));
  setCurrentIndex(0);
}

int TPenWidthCombo::CurrentWidth() const { return currentText().toInt(); }

void TPenWidthCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Clearing the text stops the style from drawing it under the sample.
  option.currentText.clear();  // the sample replaces the text
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // A focused, non-editable box shows its field in the highlight colours, like a selected row.
  const bool highlighted = hasFocus() && !isEditable();
  if (highlighted) painter.fillRect(field, palette().color(QPalette::Highlight));
  const QColor ink = palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text);
  PaintPenWidthSample(painter, field, CurrentWidth(), ink);
}

}  // namespace quill
