#pragma once
// TColorSwatch: a rounded square that shows a colour, drawn with an outline
// of its own colour. It takes no input; its hint is its tooltip.
#include <QWidget>

#include "common/pxcolor.h"

namespace quill {

class TColorSwatch : public QWidget {
 public:
  TColorSwatch(const QString& name, const QString& hint, TColor outline, TColor fill, QWidget* parent = nullptr);

  TColor Fill() const { return fill_; }
  void SetFill(TColor colour);
  TColor Outline() const { return outline_; }

  // The square, centred in the control: as wide as the control's smaller side.
  QRect SquareRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor outline_;
  TColor fill_;
};

// A colour of the program (0x00BBGGRR, system colours resolved) for Qt.
QColor ToQColor(TColor colour);

}  // namespace quill
