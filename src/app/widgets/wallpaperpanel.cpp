/*
 * Paints a solid background colour and then repeats the tile over it from the widget's top-left
 * corner.
 */
#include "app/widgets/wallpaperpanel.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/widgets/colorswatch.h"

namespace quill {

TWallpaperPanel::TWallpaperPanel(const QString& name, TColor background, const QImage& tile, QWidget* parent)
    : QWidget(parent), background_(background), tile_(tile) {
  setObjectName(name);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TWallpaperPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the damaged area is filled with the colour.
  painter.fillRect(event->rect(), ToQColor(background_));
  // A null tile leaves just the colour; otherwise the tile is converted to a pixmap on every
  // paint.
  if (!tile_.isNull()) painter.drawTiledPixmap(rect(), QPixmap::fromImage(tile_));
}

}  // namespace quill
