#include "platform/gui/platformgraphics.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <cmath>
#include <numbers>

#include "platform/gui/platformcanvas.h"
#include "platform/gui/qimagebridge.h"

namespace quill {

namespace {

// The mitre limit, in pen widths, past which a mitre join is bevelled and a
// clipped one cut off.
constexpr double kMiterLimit = 10.0;

bool ValidWidth(double width) { return std::isfinite(width) && width >= 0; }

// Dash patterns in pen widths: dash 3 on 1 off, dot 1 on 1 off.
QList<qreal> DashPattern(TGraphicsDash dash) {
  switch (dash) {
    case gdDash: return {3, 1};
    case gdDot: return {1, 1};
    case gdDashDot: return {3, 1, 1, 1};
    case gdDashDotDot: return {3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

Qt::PenJoinStyle ToQtJoin(TPxLineJoin join) {
  switch (join) {
    case ljBevel: return Qt::BevelJoin;
    case ljRound: return Qt::RoundJoin;
    case ljMiterClipped: return Qt::MiterJoin;  // cut off at the limit
    default: return Qt::SvgMiterJoin;           // bevelled past the limit
  }
}

QPen ToQPen(const TGraphicsPen& pen) {
  // The thinnest pen is one pixel wide.
  QPen q(QColor::fromRgba(pen.Argb), pen.Width > 0 ? pen.Width : 1.0);
  q.setCapStyle(Qt::FlatCap);
  q.setJoinStyle(ToQtJoin(pen.Join));
  q.setMiterLimit(kMiterLimit);
  const QList<qreal> dashes = DashPattern(pen.Dash);
  if (!dashes.isEmpty()) q.setDashPattern(dashes);
  return q;
}

Qt::BrushStyle ToQtHatch(THatchStyle hatch) {
  switch (hatch) {
    case hsHorizontal: return Qt::HorPattern;
    case hsVertical: return Qt::VerPattern;
    case hsForwardDiagonal: return Qt::FDiagPattern;
    case hsBackwardDiagonal: return Qt::BDiagPattern;
    case hsCross: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
  }
}

bool Invisible(uint32_t argb) { return (argb >> 24) == 0; }

bool DrawsNothing(const TGraphicsPen& pen) { return Invisible(pen.Argb) || !ValidWidth(pen.Width); }

bool FillsNothing(const TGraphicsBrush& brush) {
  return Invisible(brush.Argb) && (!brush.Hatch || Invisible(brush.HatchBackArgb));
}

QPolygonF ToQPolygonF(std::span<const TPoint> points) {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const TPoint& p : points) polygon.append(QPointF(p.X, p.Y));
  return polygon;
}

// The point at `angle` (degrees clockwise on screen) of the arc's ellipse.
QPointF PointOnArc(const TGraphicsArc& arc, double angle) {
  const double radians = angle * std::numbers::pi / 180.0;
  return QPointF(arc.X + arc.Width / 2 * (1 + std::cos(radians)), arc.Y + arc.Height / 2 * (1 + std::sin(radians)));
}

QPainterPath ClosedArcPath(std::span<const TGraphicsArc> arcs) {
  QPainterPath path;
  for (const TGraphicsArc& arc : arcs) {
    const QPointF start = PointOnArc(arc, arc.StartAngle);
    if (path.elementCount() == 0)
      path.moveTo(start);
    else
      path.lineTo(start);
    // Qt counts angles counter-clockwise; an arc of an empty ellipse is its point.
    if (arc.Width > 0 && arc.Height > 0)
      path.arcTo(QRectF(arc.X, arc.Y, arc.Width, arc.Height), -arc.StartAngle, -arc.SweepAngle);
  }
  path.closeSubpath();
  return path;
}

}  // namespace

std::optional<TGraphicsPen> CreateGraphicsPen(uint32_t argb, double width) {
  if (!ValidWidth(width)) return std::nullopt;
  TGraphicsPen pen;
  pen.Argb = argb;
  pen.Width = width;
  return pen;
}

std::optional<TGraphicsBrush> CreateHatchBrush(int hatch, uint32_t foreArgb, uint32_t backArgb) {
  if (hatch < 0 || hatch >= kHatchStyleCount) return std::nullopt;
  TGraphicsBrush brush;
  brush.Argb = foreArgb;
  brush.Hatch = static_cast<THatchStyle>(hatch);
  brush.HatchBackArgb = backArgb;
  return brush;
}

TGraphicsBrush CreateSolidFill(uint32_t argb) {
  TGraphicsBrush brush;
  brush.Argb = argb;
  return brush;
}

struct TPlatformGraphics::Impl {
  QImage image;
  QPainter painter;

  bool Active() const { return painter.isActive(); }

  // Strokes by filling the outline of the stroke, so that joins, dashes
  // and thin pens are drawn by one geometric rule. (Qt's own stroking draws
  // pens of one pixel and less as hairlines without joins.)
  void Stroke(const TGraphicsPen& pen, const QPainterPath& path) {
    if (!Active() || DrawsNothing(pen)) return;
    QPainterPathStroker stroker(ToQPen(pen));
    painter.fillPath(stroker.createStroke(path), QColor::fromRgba(pen.Argb));
  }

  void Fill(const TGraphicsBrush& brush, const QPainterPath& path) {
    if (!Active() || FillsNothing(brush)) return;
    if (!brush.Hatch) {
      painter.fillPath(path, QColor::fromRgba(brush.Argb));
      return;
    }
    // The pattern draws only its lines; the background goes first.
    if (!Invisible(brush.HatchBackArgb)) painter.fillPath(path, QColor::fromRgba(brush.HatchBackArgb));
    painter.fillPath(path, QBrush(QColor::fromRgba(brush.Argb), ToQtHatch(*brush.Hatch)));
  }
};

std::unique_ptr<TPlatformGraphics> TPlatformGraphics::Create(TPlatformCanvas& canvas) {
  TPxBitmap& target = canvas.Target();
  auto impl = std::make_unique<Impl>();
  if (!target.IsEmpty()) {
    if (!CanPaintOn(target)) return nullptr;
    impl->image = WrapAsQImage(target);
    if (!impl->painter.begin(&impl->image)) return nullptr;
  }
  auto graphics = std::make_unique<TPlatformGraphics>(TKey{}, std::move(impl));
  graphics->SetAntialias(true);
  return graphics;
}

TPlatformGraphics::TPlatformGraphics(TKey, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TPlatformGraphics::~TPlatformGraphics() = default;

void TPlatformGraphics::SetAntialias(bool on) {
  antialias_ = on;
  if (!impl_->Active()) return;
  QPainter& p = impl_->painter;
  p.setRenderHint(QPainter::Antialiasing, on);
  // Qt puts pixel centres at half coordinates; the shift puts them on whole
  // ones. Without smoothing, shapes are rounded to pixels, and a shift just
  // short of half a pixel keeps whole coordinates off the rounding ties, so
  // an ellipse reaches the same right and bottom pixels as a rectangle.
  const double shift = on ? 0.5 : 0.49;
  p.resetTransform();
  p.translate(shift, shift);
  // Hatch lines stay on whole pixels.
  p.setBrushOrigin(-shift, -shift);
}

void TPlatformGraphics::DrawLine(const TGraphicsPen& pen, double x1, double y1, double x2, double y2) {
  QPainterPath path(QPointF(x1, y1));
  path.lineTo(x2, y2);
  impl_->Stroke(pen, path);
}

void TPlatformGraphics::DrawLines(const TGraphicsPen& pen, std::span<const TPoint> points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(ToQPolygonF(points));
  impl_->Stroke(pen, path);
}

void TPlatformGraphics::DrawRectangle(const TGraphicsPen& pen, double x, double y, double width, double height) {
  QPainterPath path;
  path.addRect(x, y, width, height);
  impl_->Stroke(pen, path);
}

void TPlatformGraphics::FillRectangle(const TGraphicsBrush& brush, double x, double y, double width, double height) {
  QPainterPath path;
  path.addRect(x, y, width, height);
  impl_->Fill(brush, path);
}

void TPlatformGraphics::DrawEllipse(const TGraphicsPen& pen, double x, double y, double width, double height) {
  QPainterPath path;
  path.addEllipse(x, y, width, height);
  impl_->Stroke(pen, path);
}

void TPlatformGraphics::FillEllipse(const TGraphicsBrush& brush, double x, double y, double width, double height) {
  QPainterPath path;
  path.addEllipse(x, y, width, height);
  impl_->Fill(brush, path);
}

void TPlatformGraphics::DrawPolygon(const TGraphicsPen& pen, std::span<const TPoint> points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(ToQPolygonF(points));
  path.closeSubpath();
  impl_->Stroke(pen, path);
}

void TPlatformGraphics::FillPolygon(const TGraphicsBrush& brush, std::span<const TPoint> points) {
  if (points.size() < 3) return;
  QPainterPath path;
  path.addPolygon(ToQPolygonF(points));
  path.closeSubpath();
  path.setFillRule(Qt::OddEvenFill);
  impl_->Fill(brush, path);
}

void TPlatformGraphics::DrawClosedArcs(const TGraphicsPen& pen, std::span<const TGraphicsArc> arcs) {
  if (arcs.empty()) return;
  impl_->Stroke(pen, ClosedArcPath(arcs));
}

void TPlatformGraphics::FillClosedArcs(const TGraphicsBrush& brush, std::span<const TGraphicsArc> arcs) {
  if (arcs.empty()) return;
  impl_->Fill(brush, ClosedArcPath(arcs));
}

}  // namespace quill
