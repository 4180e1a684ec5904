#pragma once
// TVerticalLabel: a caption written upwards (turned a quarter to the left),
// centred on a plain background.
#include <QWidget>

namespace quill {

class TVerticalLabel : public QWidget {
 public:
  TVerticalLabel(const QString& name, const QString& caption, QWidget* parent = nullptr);

  QString Caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace quill
