#pragma once
// TSpeedButton: a flat 42 × 42 command button with a picture in five states
// (normal, hot, pressed, disabled, checked). It shows no frame until the
// mouse is over it, is pressed or is checked; its hint is its tooltip. An
// optional caption sits under the picture.
//
// TToolSeparator: the thin raised line between groups of buttons.
#include <QToolButton>

#include "app/artwork.h"

namespace quill {

class TSpeedButton : public QToolButton {
 public:
  static constexpr int kSize = 42;

  // `name` is the control's name, `glyph` the picture under :/glyphs.
  TSpeedButton(const QString& name, const QString& glyph, const QString& hint, QWidget* parent = nullptr);

  // The look the button has now, from its enabled, pressed, checked and
  // hovered state, in that order of precedence.
  TGlyphState CurrentGlyphState() const;

  // A caption under the picture, in bold and `colour`; the button grows to
  // `height`.
  void SetCaption(const QString& caption, const QColor& colour, int height);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintFrame(QPainter& painter, TGlyphState state) const;
  QColor captionColour_;
};

class TToolSeparator : public QWidget {
 public:
  static constexpr int kWidth = 6;
  explicit TToolSeparator(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quill
