#pragma once
// Tftext: the text style dialog that accompanies text editing on the easel.
// It is created hidden at start-up; its caption, window kind and size are set
// here, its controls come with the text editing work.
#include <QDialog>

namespace quill {

class Tftext : public QDialog {
 public:
  static constexpr int kClientWidth = 442;
  static constexpr int kClientHeight = 51;

  explicit Tftext(QWidget* parent = nullptr);
};

}  // namespace quill
