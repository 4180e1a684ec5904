#pragma once
// TAboutBox: the about box, created hidden at start-up and shown modally by
// the "About" button. Its caption and size are set here; its panel, picture
// and texts come with the help and about-box work.
#include <QDialog>

namespace quill {

class TAboutBox : public QDialog {
 public:
  static constexpr int kClientWidth = 369;
  static constexpr int kClientHeight = 206;

  explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace quill
