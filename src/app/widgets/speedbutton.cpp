/*
 * Paints flat tool buttons and separators. paintEvent first takes the button's state from
 * CurrentGlyphState, then draws a frame for that state, the glyph pixmap for that state, and an
 * optional bold caption. The glyph and caption are centred as one block. The separator is a
 * two-line raised mark.
 */
#include "app/widgets/speedbutton.h"

#include <QLinearGradient>
#include <QPainter>

namespace quill {

namespace {

// A frame is a vertical gradient from Top to Bottom, outlined in Border.
struct FrameLook {
  QColor Top, Bottom, Border;
};

// Blue-grey frames that sit well on the grey-to-white toolbars.
constexpr FrameLook kHotFrame{QColor(253, 254, 255), QColor(216, 230, 248), QColor(138, 168, 207)};
constexpr FrameLook kPressedFrame{QColor(184, 206, 236), QColor(214, 228, 246), QColor(79, 118, 173)};
constexpr FrameLook kCheckedFrame{QColor(226, 236, 249), QColor(198, 217, 242), QColor(79, 118, 173)};

}  // namespace

TSpeedButton::TSpeedButton(const QString& name, const QString& glyph, const QString& hint, QWidget* parent)
    : QToolButton(parent) {
  setObjectName(name);
  setToolTip(hint);
  setIcon(ButtonGlyph(glyph));
  setIconSize(QSize(kGlyphSize, kGlyphSize));
  setAutoRaise(true);
  // NoFocus keeps a click on the button from taking the keyboard away from the current control.
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kSize, kSize);
}

TGlyphState TSpeedButton::CurrentGlyphState() const {
  if (!isEnabled()) return gsDisabled;
  if (isDown()) return gsPressed;
  if (isChecked()) return gsChecked;
  if (underMouse()) return gsHot;
  return gsNormal;
}

// The caption needs a taller button, so the fixed height is replaced while the width stays kSize.
void TSpeedButton::SetCaption(const QString& caption, const QColor& colour, int height) {
  setText(caption);
  captionColour_ = colour;
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  setFixedSize(kSize, height);
}

// Normal and disabled buttons get no frame. A checked button under the mouse takes the hot
// gradient, and a faint inner line keeps it looking pressed.
void TSpeedButton::PaintFrame(QPainter& painter, TGlyphState state) const {
  const FrameLook* look = nullptr;
  if (state == gsPressed) look = &kPressedFrame;
  else if (state == gsChecked) look = underMouse() ? &kHotFrame : &kCheckedFrame;
  else if (state == gsHot) look = &kHotFrame;
  if (look == nullptr) return;
  // The half-pixel inset keeps the antialiased border on pixel centres.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
  fill.setColorAt(0, look->Top);
  fill.setColorAt(1, look->Bottom);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(look->Border);
  painter.setBrush(fill);
  painter.drawRoundedRect(frame, 3, 3);
  if (state == gsChecked) {
    // A checked button keeps a slightly sunken look while hovered too.
    painter.setPen(QColor(79, 118, 173, 90));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 2, 2);
  }
}

void TSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TGlyphState state = CurrentGlyphState();
  PaintFrame(painter, state);

  // The pixmap is requested at the device pixel ratio, so it stays sharp on dense screens.
  const QPixmap glyph = icon().pixmap(iconSize(), devicePixelRatioF(), GlyphMode(state), GlyphIconState(state));
  const bool captioned = !text().isEmpty();
  // The caption row is the font's height plus 2 pixels.
  const int captionHeight = captioned ? fontMetrics().height() + 2 : 0;
  const QSize glyphSize = glyph.deviceIndependentSize().toSize();
  // The glyph and caption are centred together. For example, with a height of 60, a caption row of
  // 16 and a 24-pixel glyph, the glyph's top is (60-16-24)/2 = 10.
  const int glyphTop = (height() - captionHeight - glyphSize.height()) / 2;
  painter.drawPixmap((width() - glyphSize.width()) / 2, glyphTop, glyph);
  if (captioned) {
    // A disabled button draws its caption in the palette's disabled button-text colour.
    painter.setPen(isEnabled() ? captionColour_ : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRect(0, glyphTop + glyphSize.height(), width(), captionHeight), Qt::AlignCenter, text());
  }
}

TToolSeparator::TToolSeparator(QWidget* parent) : QWidget(parent) { setFixedWidth(kWidth); }

void TToolSeparator::paintEvent(QPaintEvent*) {
  // A raised line: a shadow with a highlight to its right.
  QPainter painter(this);
  // At the width of 6 the shadow is at x 2 and the highlight at x 3, running from 5 pixels below
  // the top to 6 above the bottom.
  const int x = width() / 2 - 1, top = 5, bottom = height() - 6;
  painter.setPen(QColor(160, 160, 164));
  painter.drawLine(x, top, x, bottom);
  painter.setPen(Qt::white);
  painter.drawLine(x + 1, top, x + 1, bottom);
}

}  // namespace quill
