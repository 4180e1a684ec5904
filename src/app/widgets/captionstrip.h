#pragma once
// TCaptionStrip: the 24-high strip under a working area that names it: an
// icon and a bold grey caption, on the left or, right-aligned, with the icon
// at the right end.
#include <QIcon>

#include "app/widgets/gradientpanel.h"

namespace quill {

class TCaptionStrip : public TGradientPanel {
 public:
  static constexpr int kHeight = 24;

  TCaptionStrip(const QString& name, const QString& caption, const QIcon& icon, Qt::Alignment side,
                QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  Qt::Alignment Side() const { return side_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QIcon icon_;
  Qt::Alignment side_;
};

}  // namespace quill
