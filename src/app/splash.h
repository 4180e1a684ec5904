#pragma once
// TSplashForm: the window shown while the program starts. Borderless,
// 400 × 400, always on top, deaf to input, centred on the desktop; it shows
// the splash photograph inside a raised frame bevel.
#include <QImage>
#include <QWidget>

namespace quill {

class TSplashForm : public QWidget {
 public:
  static constexpr int kSize = 400;

  TSplashForm();

  // Shows the window centred and paints it at once. Because start-up then
  // holds the thread without processing messages, this waits (briefly) for
  // the window system to put the window on screen first.
  void ShowAndPaint();

  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace quill
