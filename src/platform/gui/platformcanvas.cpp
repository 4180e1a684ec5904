#include "platform/gui/platformcanvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/gui/colouremoji.h"
#include "platform/gui/qimagebridge.h"
#include "platform/gui/syscolors.h"
#include "platform/gui/unicodetext.h"

namespace quill {

namespace {

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// Text is UTF-8; a byte that is not part of a valid sequence shows as U+FFFD.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString FaceToQString(std::string_view face) { return QString::fromStdString(FaceNameText(face)); }

// --- pens and modes ---------------------------------------------------------

// The dash patterns of one-pixel pens, in pixels on and off.
QList<qreal> CosmeticDashes(TPenStyle style) {
  switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

QPen ToQPen(const TCanvasPen& pen) {
  if (pen.Style == psClear) return QPen(Qt::NoPen);
  if (pen.Width <= 1) {
    QPen thin(ToQColor(pen.Color), 0);
    thin.setCapStyle(Qt::FlatCap);  // the last pixel of a line is left out
    thin.setJoinStyle(Qt::MiterJoin);
    const QList<qreal> dashes = CosmeticDashes(pen.Style);
    if (!dashes.isEmpty()) thin.setDashPattern(dashes);
    return thin;
  }
  QPen wide(ToQColor(pen.Color), pen.Width);
  wide.setCapStyle(Qt::RoundCap);
  wide.setJoinStyle(Qt::RoundJoin);
  return wide;
}

QPainter::CompositionMode ToCompositionMode(TPenMode mode) {
  switch (mode) {
    case pmBlack: return QPainter::RasterOp_ClearDestination;
    case pmWhite: return QPainter::RasterOp_SetDestination;
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

Qt::BrushStyle ToQtBrushStyle(TBrushStyle style) {
  switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
  }
}

QBrush ToQBrush(const TCanvasBrush& brush) { return QBrush(ToQColor(brush.Color), ToQtBrushStyle(brush.Style)); }

// --- fonts --------------------------------------------------------------------

// A logical font without an explicit size gets this cell height.
constexpr int kDefaultCellHeight = 16;

QFont::StyleHint StyleHintOf(uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return QFont::Serif;
    case FF_SWISS: return QFont::SansSerif;
    case FF_MODERN: return QFont::Monospace;
    case FF_SCRIPT: return QFont::Cursive;
    case FF_DECORATIVE: return QFont::Decorative;
    default: return QFont::AnyStyle;
  }
}

// The pixel size (em height) whose cell, ascent plus descent, is `cellHeight`.
int PixelSizeForCell(QFont font, int cellHeight) {
  font.setPixelSize(cellHeight);
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.ascent() + metrics.descent();
  if (cell <= 0) return cellHeight;
  return std::max(1, static_cast<int>(std::lround(cellHeight * cellHeight / cell)));
}

QFont ToQFont(const TPxLogFont& log) {
  QFont font(FaceToQString(log.Face()));
  font.setStyleHint(StyleHintOf(log.PitchAndFamily));
  font.setFixedPitch((log.PitchAndFamily & 3) == FIXED_PITCH);
  font.setWeight(static_cast<QFont::Weight>(log.Weight <= 0 ? fwNormal : std::min(log.Weight, 1000)));
  font.setItalic(log.Italic != 0);
  font.setUnderline(log.Underline != 0);
  font.setStrikeOut(log.StrikeOut != 0);
  if (log.Quality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);

  // A negative height is the em height itself; clamp to what a font engine
  // can render (abs of the lowest value would overflow).
  constexpr int kMaxPixelSize = 0xFFFF;
  if (log.Height < 0)
    font.setPixelSize(static_cast<int>(std::min<int64_t>(-static_cast<int64_t>(log.Height), kMaxPixelSize)));
  else
    font.setPixelSize(PixelSizeForCell(font, log.Height == 0 ? kDefaultCellHeight : std::min(log.Height, kMaxPixelSize)));

  if (log.Width > 0) {
    const int average = QFontMetrics(font).averageCharWidth();
    if (average > 0) font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * log.Width / average)), 1, 4000));
  }
  return font;
}

}  // namespace

TPxFont ScaledFont(const TPxFont& font, double factor) {
  if (factor == 1.0) return font;
  const auto scaled = [&](int64_t v) {
    const int64_t s = std::llround(std::clamp(static_cast<double>(v) * factor, -1e9, 1e9));
    return static_cast<int32_t>(s != 0 ? s : (v < 0 ? -1 : 1));
  };
  TPxFont result = font;
  result.LogFont.Height = scaled(font.LogFont.Height != 0 ? font.LogFont.Height : kDefaultCellHeight);
  if (font.LogFont.Width > 0) result.LogFont.Width = scaled(font.LogFont.Width);
  return result;
}

bool CanPaintOn(const TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return false;
  const TPxPixelFormat f = bitmap.PixelFormat();
  return f == pxpf8Grey || f == pxpf24RGB || f == pxpf32RGB;
}

// The painter over the bitmap's rows, and the font last turned into a QFont.
struct TPlatformCanvas::Impl {
  QImage image;
  QPainter painter;
  std::optional<TPxLogFont> fontFor;
  QFont font;
  QFont emojiFont;  // `font` drawing from the colour emoji font
  // The width of a space in `font`, once measured.
  std::optional<int> spaceWidth;

  explicit Impl(TPxBitmap& target) {
    if (!CanPaintOn(target)) return;
    image = WrapAsQImage(target);
    painter.begin(&image);
  }

  bool Active() const { return painter.isActive(); }

  const QFont& FontOf(const TPxLogFont& log) {
    if (fontFor != log) {
      font = ToQFont(log);
      emojiFont = ColourEmojiFont(font);
      fontFor = log;
      spaceWidth.reset();
    }
    return font;
  }

  // The font of a stretch of text in `log`: emoji pictures or the rest.
  const QFont& FontOf(const TPxLogFont& log, const TEmojiRun& run) {
    FontOf(log);
    return run.Emoji ? emojiFont : font;
  }

  int Width(const TPxLogFont& log, const QString& text) {
    int width = 0;
    for (const TEmojiRun& run : EmojiRuns(text)) width += QFontMetrics(FontOf(log, run)).horizontalAdvance(run.Text);
    return width;
  }

  int SpaceWidth(const TPxLogFont& log) {
    const QFont& current = FontOf(log);
    if (!spaceWidth) spaceWidth = QFontMetrics(current).horizontalAdvance(QStringLiteral(" "));
    return *spaceWidth;
  }

  // Fills the part of `area` that lies on the bitmap; clipping first keeps
  // far-off coordinates out of Qt's integer rectangles.
  void FillArea(const QRectF& area, const QBrush& brush) {
    if (area.isEmpty()) return;
    const QRectF onBitmap = area.intersected(QRectF(0, 0, image.width(), image.height()));
    if (!onBitmap.isEmpty()) painter.fillRect(onBitmap, brush);
  }

  // Draws `text` from `origin` as drawText does, but every pixel of every
  // glyph in `colour` with the glyph's coverage: a colour glyph gives its
  // shape. Drawn on a transparent layer around the text first, which then
  // takes the colour wherever it has ink.
  void DrawTextInOneColour(QPoint origin, const QString& text, const QColor& colour) {
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect cell(0, -metrics.ascent(), metrics.horizontalAdvance(text), metrics.height());
    const QRect ink = metrics.boundingRect(text).united(cell).translated(origin).adjusted(-2, -2, 2, 2);
    const QRect bounds = painter.transform().mapRect(ink).intersected(image.rect());
    if (bounds.isEmpty()) return;
    QImage layer(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter glyphs(&layer);
    glyphs.setRenderHints(painter.renderHints());
    glyphs.setTransform(painter.transform() * QTransform::fromTranslate(-bounds.left(), -bounds.top()));
    glyphs.setFont(painter.font());
    glyphs.setPen(colour);
    glyphs.drawText(origin, text);
    glyphs.resetTransform();
    glyphs.setCompositionMode(QPainter::CompositionMode_SourceIn);
    glyphs.fillRect(layer.rect(), colour);
    glyphs.end();
    painter.save();
    painter.resetTransform();
    painter.drawImage(bounds.topLeft(), layer);
    painter.restore();
  }

  // Sets pen, brush and mode for a shape; false when the mode draws nothing.
  bool PrepareShape(const TCanvasPen& pen, const TCanvasBrush& brush) {
    if (!Active() || pen.Mode == pmNop) return false;
    painter.setCompositionMode(ToCompositionMode(pen.Mode));
    painter.setPen(ToQPen(pen));
    painter.setBrush(ToQBrush(brush));
    return true;
  }
};

TPlatformCanvas::TPlatformCanvas(TPxBitmap& target) : target_(target), impl_(std::make_unique<Impl>(target)) {}

TPlatformCanvas::~TPlatformCanvas() = default;

bool TPlatformCanvas::CanPaint() const { return impl_->Active(); }

namespace {

// The frame (left, top, right, bottom), corners in either order, in doubles
// so that no extent overflows.
QRectF Frame(int left, int top, int right, int bottom) {
  return QRectF(QPointF(std::min(left, right), std::min(top, bottom)),
                QPointF(std::max(left, right), std::max(top, bottom)));
}

// The path an outline of `frame` follows. A one-pixel pen draws to the right
// of and below its path, so the path runs from (left, top) to (right − 1,
// bottom − 1). A wider pen is centred on the centres of the frame's outer
// pixels; an inside-frame one moves in until its outer edge is the frame's.
QRectF OutlineRect(const QRectF& frame, const TCanvasPen& pen) {
  if (pen.Width <= 1) return frame.adjusted(0, 0, -1, -1);
  if (pen.Style == psInsideFrame) {
    const double half = std::min({pen.Width / 2.0, frame.width() / 2, frame.height() / 2});
    return frame.adjusted(half, half, -half, -half);
  }
  return frame.adjusted(0.5, 0.5, -0.5, -0.5);
}

QPolygon ToQPolygon(std::span<const TPoint> points) {
  QPolygon polygon(static_cast<int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) polygon.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
  return polygon;
}

}  // namespace

void TPlatformCanvas::SetClipRect(const std::optional<TRect>& rect) {
  clipRect_ = rect;
  if (!impl_->Active()) return;
  if (rect)
    impl_->painter.setClipRect(QRectF(QPointF(rect->Left, rect->Top), QPointF(rect->Right, rect->Bottom)));
  else
    impl_->painter.setClipping(false);
}

void TPlatformCanvas::MoveTo(int x, int y) { penPos_ = TPoint{x, y}; }

void TPlatformCanvas::LineTo(int x, int y) {
  if (impl_->PrepareShape(pen_, brush_)) impl_->painter.drawLine(penPos_.X, penPos_.Y, x, y);
  penPos_ = TPoint{x, y};
}

void TPlatformCanvas::Rectangle(int left, int top, int right, int bottom) {
  const QRectF frame = Frame(left, top, right, bottom);
  if (frame.isEmpty() || !impl_->PrepareShape(pen_, brush_)) return;
  QPainter& p = impl_->painter;
  const bool outlined = pen_.Style != psClear;
  // Fill only inside a one-pixel outline, so that no pixel is drawn twice
  // (which would undo itself in the inverting modes).
  const QRectF fill = outlined && pen_.Width <= 1 ? frame.adjusted(1, 1, -1, -1) : frame;
  if (brush_.Style != bsClear) impl_->FillArea(fill, p.brush());
  if (!outlined) return;
  p.setBrush(Qt::NoBrush);
  p.drawRect(OutlineRect(frame, pen_));
}

void TPlatformCanvas::FillRect(const TRect& rect) {
  if (brush_.Style == bsClear || !impl_->Active()) return;
  impl_->painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  impl_->FillArea(Frame(rect.Left, rect.Top, rect.Right, rect.Bottom), ToQBrush(brush_));
}

void TPlatformCanvas::Ellipse(int left, int top, int right, int bottom) {
  const QRectF frame = Frame(left, top, right, bottom);
  if (frame.isEmpty() || !impl_->PrepareShape(pen_, brush_)) return;
  impl_->painter.drawEllipse(OutlineRect(frame, pen_));
}

void TPlatformCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  const QRectF frame = Frame(left, top, right, bottom);
  if (frame.isEmpty() || !impl_->PrepareShape(pen_, brush_)) return;
  // Qt takes the radii, half the corner ellipse, and limits them to the rectangle.
  impl_->painter.drawRoundedRect(OutlineRect(frame, pen_), std::abs(double(cornerWidth)) / 2, std::abs(double(cornerHeight)) / 2);
}

void TPlatformCanvas::Polygon(std::span<const TPoint> points) {
  if (points.size() < 2 || !impl_->PrepareShape(pen_, brush_)) return;
  impl_->painter.drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
}

void TPlatformCanvas::Polyline(std::span<const TPoint> points) {
  if (points.size() < 2 || !impl_->PrepareShape(pen_, brush_)) return;
  impl_->painter.drawPolyline(ToQPolygon(points));
}

// --- text -------------------------------------------------------------------

int TPlatformCanvas::TextWidth(std::string_view text) { return impl_->Width(font_.LogFont, ToQString(text)); }

int TPlatformCanvas::TextHeight(std::string_view) { return TextMetrics().Height; }

TTextMetric TPlatformCanvas::TextMetrics() {
  const QFont& font = impl_->FontOf(font_.LogFont);
  const QFontMetrics metrics(font);
  TTextMetric m;
  m.Ascent = metrics.ascent();
  m.Descent = metrics.descent();
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = std::max(0, m.Height - font.pixelSize());
  m.AveCharWidth = metrics.averageCharWidth();
  return m;
}

void TPlatformCanvas::TextOut(int x, int y, std::string_view text) {
  const int width = TextWidth(text);
  if (impl_->Active()) {
    QPainter& p = impl_->painter;
    const QFont& font = impl_->FontOf(font_.LogFont);
    const QFontMetrics metrics(font);
    const int baseline = textAlign_ == taBaseline ? y : y + metrics.ascent();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::TextAntialiasing, font.styleStrategy() != QFont::NoAntialias);
    // Escapement turns the line counter-clockwise about the reference point.
    if (font_.LogFont.Escapement != 0) {
      p.translate(x, y);
      p.rotate(-font_.LogFont.Escapement / 10.0);
      p.translate(-x, -y);
    }
    if (brush_.Style == bsSolid)
      p.fillRect(QRect(x, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                 ToQColor(brush_.Color));
    const QColor colour = ToQColor(font_.Color);
    p.setPen(colour);
    // Emoji pictures from the colour emoji font, the rest in the font.
    int runX = x;
    for (const TEmojiRun& run : EmojiRuns(ToQString(text))) {
      const QFont& runFont = impl_->FontOf(font_.LogFont, run);
      p.setFont(runFont);
      if (textInOneColour_ && (run.Emoji || HasColourGlyphs(runFont, run.Text)))
        impl_->DrawTextInOneColour(QPoint(runX, baseline), run.Text, colour);
      else
        p.drawText(QPoint(runX, baseline), run.Text);
      runX += QFontMetrics(runFont).horizontalAdvance(run.Text);
    }
    p.restore();
  }
  penPos_ = TPoint{x + width, y};
}

void TPlatformCanvas::FillWithSpaces(int x, int right, int y) {
  if (x >= right) return;
  const TPxLogFont& log = font_.LogFont;
  const int width = impl_->SpaceWidth(log);
  const int step = std::max(1, width);
  // A space has no ink of its own: only underline and strike-out draw on
  // it, and an escapement turns its cell. Without them the spaces' cells
  // make one strip, filled at once instead of shaping and drawing a space
  // for every few pixels of a gap.
  if (log.Underline != 0 || log.StrikeOut != 0 || log.Escapement != 0) {
    for (int bx = x; bx < right; bx += step) TextOut(bx, y, " ");
    return;
  }
  const int last = x + (right - 1 - x) / step * step;
  if (impl_->Active() && brush_.Style == bsSolid && width > 0) {
    QPainter& p = impl_->painter;
    const QFontMetrics metrics(impl_->FontOf(log));
    const int baseline = textAlign_ == taBaseline ? y : y + metrics.ascent();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(QRect(x, baseline - metrics.ascent(), last + width - x, metrics.ascent() + metrics.descent()),
               ToQColor(brush_.Color));
    p.restore();
  }
  penPos_ = TPoint{last + width, y};
}

void TPlatformCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
  if (!impl_->Active()) return;
  QPainter& p = impl_->painter;
  const QRectF clip = QRectF(QPointF(rect.Left, rect.Top), QPointF(rect.Right, rect.Bottom))
                          .intersected(QRectF(0, 0, impl_->image.width(), impl_->image.height()));
  if (clip.isEmpty()) return;
  p.save();
  p.setClipRect(clip, clipRect_ ? Qt::IntersectClip : Qt::ReplaceClip);
  if (brush_.Style == bsSolid) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(clip, ToQColor(brush_.Color));
  }
  // The cell background is already drawn with the rectangle.
  const TBrushStyle style = brush_.Style;
  brush_.Style = bsClear;
  const TPoint penPos = penPos_;
  TextOut(x, y, text);
  brush_.Style = style;
  penPos_ = penPos;
  p.restore();
}

}  // namespace quill
