/*
 * Draws a caption strip: a gradient panel with a grey line along its top edge, a small icon and a
 * bold caption. The side passed in decides whether the icon sits at the left with the text after
 * it, or at the right end with the text right-aligned before it. The constructor fixes the height
 * and font, and paintEvent lays out the icon and text on each repaint.
 */
#include "app/widgets/captionstrip.h"

#include <QPainter>

#include "app/artwork.h"

namespace quill {

namespace {
constexpr int kMargin = 5;
constexpr int kGap = 5;
const TGradient kStripGradient{QColor(255, 255, 255), QColor(222, 222, 224), 24, Qt::Vertical};
const QColor kCaptionGrey(114, 114, 114);
}  // namespace

TCaptionStrip::TCaptionStrip(const QString& name, const QString& caption, const QIcon& icon, Qt::Alignment side,
                             QWidget* parent)
    : TGradientPanel(kStripGradient, parent), caption_(caption), icon_(icon), side_(side) {
  setObjectName(name);
  setFixedHeight(kHeight);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
}

void TCaptionStrip::paintEvent(QPaintEvent* event) {
  TGradientPanel::paintEvent(event);
  QPainter painter(this);
  // The one-pixel line is drawn over the gradient, so it must follow the base class's paint.
  painter.setPen(QColor(190, 190, 194));
  painter.drawLine(0, 0, width() - 1, 0);

  // The icon is centred vertically in the strip's height.
  const int iconTop = (height() - kSmallIconSize) / 2;
  const bool right = side_ & Qt::AlignRight;
  const int iconLeft = right ? width() - kMargin - kSmallIconSize : kMargin;
  icon_.paint(&painter, QRect(iconLeft, iconTop, kSmallIconSize, kSmallIconSize));
  // On the right side the text ends kGap before the icon. On the left side it starts kGap after
  // the icon and runs to the full width, with no right margin.
  const QRect text = right ? QRect(kMargin, 0, iconLeft - kGap - kMargin, height())
                           : QRect(iconLeft + kSmallIconSize + kGap, 0, width(), height());
  painter.setPen(kCaptionGrey);
  painter.drawText(text, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, caption_);
}

}  // namespace quill
