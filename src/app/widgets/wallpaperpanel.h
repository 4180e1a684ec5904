#pragma once
// TWallpaperPanel: a background colour with a wallpaper tile repeated over
// it from the top-left corner, left to right and top to bottom.
#include <QImage>
#include <QWidget>

#include "common/pxcolor.h"

namespace quill {

class TWallpaperPanel : public QWidget {
 public:
  TWallpaperPanel(const QString& name, TColor background, const QImage& tile, QWidget* parent = nullptr);

  TColor Background() const { return background_; }
  const QImage& Tile() const { return tile_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor background_;
  QImage tile_;
};

}  // namespace quill
