#pragma once
// TAboutBox: the modal "About" box with the program's picture, name and
// version.
#include <QDialog>

class QPushButton;

namespace quill {

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QPushButton* OKButton() const { return okButton_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* okButton_;
};

}  // namespace quill
