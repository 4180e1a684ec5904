#pragma once
// TAboutBox: the modal "About" box with the program's picture, name and
// version.
#include <QDialog>

class QLabel;
class QPushButton;

namespace quill {

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QPushButton* OKButton() const { return okButton_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Renders the picture for the density of the box's screen.
  void ShowProgramPicture();

  QLabel* picture_;
  QPushButton* okButton_;
};

}  // namespace quill
