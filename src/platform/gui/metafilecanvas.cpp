/*
 * Plays a metafile's figures, text and pictures onto a 24-bit or 32-bit bitmap through one
 * QPainter, with antialiasing, once the caller has worked out every coordinate in pixels. TMfPath
 * stores its segment kinds and their points in two parallel vectors, and ToQPath walks them into a
 * QPainterPath, passing each coordinate through Tame on the way. Draw hands a figure straight to
 * the painter when it lies within a margin around the bitmap; otherwise CutFigure trims it first.
 * The clipping area is kept in Impl as an optional path, and Save and Restore stack only that
 * path. Every call does nothing when the painter never began.
 */
#include "platform/gui/metafilecanvas.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/win1252.h"
#include "platform/gui/metafileclip.h"
#include "platform/gui/qimagebridge.h"
#include "platform/gui/syscolors.h"

namespace quill {

// --- paths --------------------------------------------------------------------

void TMfPath::MoveTo(TMfPoint p) {
  // start_ is where Close returns to and where Current reports the pen after a close.
  segments_.push_back(sgMove);
  points_.push_back(p);
  start_ = p;
}

void TMfPath::LineTo(TMfPoint p) {
  // Only an empty path gets an implicit move, to Current(), which is the origin: LineTo({5, 5}) on
  // an empty path records a move to (0, 0) and then a line to (5, 5).
  if (segments_.empty()) MoveTo(Current());
  segments_.push_back(sgLine);
  points_.push_back(p);
}

void TMfPath::CubicTo(TMfPoint c1, TMfPoint c2, TMfPoint end) {
  if (segments_.empty()) MoveTo(Current());
  segments_.push_back(sgCubic);
  points_.insert(points_.end(), {c1, c2, end});
}

void TMfPath::Close() {
  // A close on an empty path, or straight after another close, adds nothing, so repeated closes
  // collapse into one.
  if (segments_.empty() || segments_.back() == sgClose) return;
  // A figure that goes on after its close starts again where it began.
  segments_.push_back(sgClose);
}

void TMfPath::Append(const TMfPath& other) {
  segments_.insert(segments_.end(), other.segments_.begin(), other.segments_.end());
  points_.insert(points_.end(), other.points_.begin(), other.points_.end());
  // Current() after the append then follows the appended path's figure rather than this one's.
  if (!other.segments_.empty()) start_ = other.start_;
}

void TMfPath::Clear() {
  segments_.clear();
  points_.clear();
  start_ = {};
}

TMfPoint TMfPath::Current() const {
  // After a close the pen stands where the closed figure began; otherwise it is at the last point,
  // which for a cubic is its end point.
  if (!segments_.empty() && segments_.back() == sgClose) return start_;
  return points_.empty() ? TMfPoint{} : points_.back();
}

namespace {

// Coordinates are kept within this many pixels of the bitmap, so that no
// far-off point reaches the rasteriser's fixed-point arithmetic.
constexpr double kFar = 1 << 22;

// The largest em size text is drawn at.
constexpr int kMaxGlyphPixels = 4096;

// NaN and infinities become 0; 1e12 becomes 4194304.
double Tame(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kFar, kFar);
}

QPointF ToQ(TMfPoint p) { return QPointF(Tame(p.X), Tame(p.Y)); }

QPainterPath ToQPath(const TMfPath& path, bool winding) {
  QPainterPath q;
  q.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
  const auto points = path.Points();
  // k walks Points in step with Segments: one point per move or line, three per cubic, none per
  // close.
  size_t k = 0;
  for (TMfPath::TSegment s : path.Segments()) {
    switch (s) {
      case TMfPath::sgMove: q.moveTo(ToQ(points[k++])); break;
      case TMfPath::sgLine: q.lineTo(ToQ(points[k++])); break;
      case TMfPath::sgCubic:
        q.cubicTo(ToQ(points[k]), ToQ(points[k + 1]), ToQ(points[k + 2]));
        k += 3;
        break;
      case TMfPath::sgClose: q.closeSubpath(); break;
    }
  }
  return q;
}

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// Any index outside 0 to 5, including the -1 of a solid fill, gives a solid brush.
Qt::BrushStyle HatchStyle(int hatch) {
  switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    case 5: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

QPen ToQPen(const TMfStroke& stroke) {
  // A NaN or infinite width counts as 0.
  const double width = std::isfinite(stroke.Width) ? std::clamp(stroke.Width, 0.0, 10000.0) : 0.0;
  // Widths up to one pixel become Qt's cosmetic width 0, which is always one device pixel wide.
  QPen pen(ToQColor(stroke.Color), width <= 1 ? 0 : width);
  pen.setCapStyle(stroke.Cap == mcFlat ? Qt::FlatCap : stroke.Cap == mcSquare ? Qt::SquareCap : Qt::RoundCap);
  pen.setJoinStyle(stroke.Join == mjBevel ? Qt::BevelJoin : stroke.Join == mjMiter ? Qt::MiterJoin : Qt::RoundJoin);
  // Dash lengths in pen widths; a thin pen counts as one pixel.
  switch (stroke.Dash) {
    case mdDash: pen.setDashPattern({6, 2}); break;
    case mdDot: pen.setDashPattern({1, 1}); break;
    case mdDashDot: pen.setDashPattern({3, 2, 1, 2}); break;
    case mdDashDotDot: pen.setDashPattern({3, 1, 1, 1, 1, 1}); break;
    default: break;
  }
  // Thin dashed lines take flat caps, so that no cap lengthens a dash beyond its pattern.
  if (stroke.Dash != mdSolid && width <= 1) pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// Fills `area` and outlines `outline` (the same figure, or its parts that
// can show).
void PaintFigure(QPainter& p, const QPainterPath& area, const QPainterPath& outline, const TMfFill* fill,
                 const TMfStroke* stroke) {
  if (fill) {
    // The back colour goes down only under a hatch; a solid fill ignores HatchBack.
    if (fill->Hatch >= 0 && fill->HatchBack) p.fillPath(area, ToQColor(*fill->HatchBack));
    p.fillPath(area, QBrush(ToQColor(fill->Color), HatchStyle(fill->Hatch)));
  }
  // The outline is stroked after the fill, so the pen covers the fill's edge.
  if (stroke) p.strokePath(outline, ToQPen(*stroke));
}

// The font's pixel size (em height) for a logical height in pixels: negative
// is the em height, positive the cell height (ascent plus descent).
QFont ToQFont(const TPxLogFont& log) {
  QFont font(QString::fromStdString(Win1252ToUtf8(log.Face())));
  // The family is in the high nibble; any other value leaves Qt's default style hint.
  switch (log.PitchAndFamily & 0xF0) {
    case FF_ROMAN: font.setStyleHint(QFont::Serif); break;
    case FF_SWISS: font.setStyleHint(QFont::SansSerif); break;
    case FF_MODERN: font.setStyleHint(QFont::Monospace); break;
    case FF_SCRIPT: font.setStyleHint(QFont::Cursive); break;
    case FF_DECORATIVE: font.setStyleHint(QFont::Decorative); break;
    default: break;
  }
  font.setWeight(static_cast<QFont::Weight>(log.Weight <= 0 ? fwNormal : std::clamp(log.Weight, 1, 1000)));
  font.setItalic(log.Italic != 0);
  font.setUnderline(log.Underline != 0);
  font.setStrikeOut(log.StrikeOut != 0);
  constexpr int64_t kMaxPixelSize = 0xFFFF;
  // Widened to 64 bits so that negating the lowest int cannot overflow.
  const int64_t height = log.Height;
  if (height < 0) {
    font.setPixelSize(static_cast<int>(std::clamp<int64_t>(-height, 1, kMaxPixelSize)));
  } else {
    // A height of 0 is taken as a 12-pixel cell.
    const int cell = static_cast<int>(std::clamp<int64_t>(height == 0 ? 12 : height, 1, kMaxPixelSize));
    font.setPixelSize(cell);
    const QFontMetricsF metrics(font);
    const double total = metrics.ascent() + metrics.descent();
    // For a 20-pixel cell whose font measures ascent plus descent as 23 at pixel size 20, the
    // pixel size becomes lround(400 / 23) = 17.
    if (total > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell * cell / total))));
  }
  if (log.Width > 0) {
    const double average = QFontMetricsF(font).averageCharWidth();
    // The stretch is a percentage of the font's average width: Width 5 against an average of 10
    // gives 50.
    if (average > 0) font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * log.Width / average)), 1, 4000));
  }
  return font;
}

}  // namespace

// --- the canvas ---------------------------------------------------------------

struct TMetafileCanvas::Impl {
  QImage image;
  QPainter painter;
  // An empty optional means no clipping at all; saved is the stack Save and Restore use.
  std::optional<QPainterPath> clip;
  std::vector<std::optional<QPainterPath>> saved;

  explicit Impl(TPxBitmap& target) {
    // For any other format the painter never begins, and every drawing call then returns early.
    if (target.IsEmpty() || (target.PixelFormat() != pxpf24RGB && target.PixelFormat() != pxpf32RGB)) return;
    image = WrapAsQImage(target);
    if (image.isNull() || !painter.begin(&image)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
  }

  bool Active() const { return painter.isActive(); }

  // The bitmap's own rectangle stands for the absence of a clip when areas are combined.
  QPainterPath Whole() const {
    QPainterPath all;
    all.addRect(QRectF(0, 0, image.width(), image.height()));
    return all;
  }

  void ApplyClip() {
    if (clip) {
      // clip already holds the whole combined area, so it replaces the painter's clip rather than
      // intersecting it.
      painter.setClipPath(*clip, Qt::ReplaceClip);
    } else {
      painter.setClipping(false);
    }
  }
};

TMetafileCanvas::TMetafileCanvas(TPxBitmap& target) : impl_(std::make_unique<Impl>(target)) {}

TMetafileCanvas::~TMetafileCanvas() = default;

bool TMetafileCanvas::CanPaint() const { return impl_->Active(); }

void TMetafileCanvas::Draw(const TMfPath& path, const TMfFill* fill, const TMfStroke* stroke) {
  if (!impl_->Active() || path.Empty() || (!fill && !stroke)) return;
  // Past this distance from the bitmap no part of the outline shows: twice
  // the pen's width keeps its caps and joins out of sight.
  const double margin = 16 + 2 * (stroke ? ToQPen(*stroke).widthF() : 0);
  const TMfRect reach{-margin, -margin, impl_->image.width() + margin, impl_->image.height() + margin};
  // Control points count too, and a curve lies within the box of its control points, so such a
  // figure is whole inside reach.
  if (FigureWithin(path, reach)) {
    const QPainterPath q = ToQPath(path, fill && fill->Winding);
    PaintFigure(impl_->painter, q, q, fill, stroke);
    return;
  }
  // A figure reaching further is cut to the part that can show first: the
  // painter would stroke and dash all of it before clipping.
  const TMfCutFigure cut = CutFigure(path, reach);
  // The outline's fill rule is irrelevant because it is only stroked.
  PaintFigure(impl_->painter, ToQPath(cut.Fill, fill && fill->Winding), ToQPath(cut.Outline, false), fill, stroke);
}

bool TMetafileCanvas::DrawText(const TMfText& text) {
  // Empty text counts as drawn whenever the painter is active.
  if (!impl_->Active() || text.Text.empty()) return impl_->Active();
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  QPainter& p = impl_->painter;
  QFont font = ToQFont(text.Font);
  // Glyphs far larger than the bitmap show nothing more, and Qt may cache
  // each one as an image of its own size (colour fonts do).
  const int largest = std::min(kMaxGlyphPixels, 2 * std::max(impl_->image.width(), impl_->image.height()));
  if (font.pixelSize() > largest) font.setPixelSize(largest);
  const QFontMetricsF metrics(font);
  const QString all = QString::fromUtf16(text.Text.data(), static_cast<qsizetype>(text.Text.size()));

  // The pieces drawn one by one (characters when advances are given; a
  // surrogate pair stays together) and where each starts along the line.
  std::vector<std::pair<QString, double>> pieces;
  double total = 0;
  if (text.Advances.empty()) {
    pieces.emplace_back(all, 0.0);
    total = metrics.horizontalAdvance(all);
  } else {
    for (qsizetype i = 0; i < all.size();) {
      // Both units of a surrogate pair add their advances to the total; a missing or non-finite
      // advance adds nothing. With advances {10, 12}, "ab" gives pieces at 0 and 10 and a total of
      // 22.
      const qsizetype n = all[i].isHighSurrogate() && i + 1 < all.size() ? 2 : 1;
      pieces.emplace_back(all.mid(i, n), total);
      for (qsizetype k = i; k < i + n; ++k)
        if (static_cast<size_t>(k) < text.Advances.size() && std::isfinite(text.Advances[k]))
          total += std::clamp(text.Advances[k], -kFar, kFar);
      i += n;
    }
  }

  // The painter's state is saved because the clip, transform, font and pen set below must not
  // outlast this call; restore brings back the canvas clip.
  p.save();
  if (text.ClipArea) p.setClipPath(ToQPath(*text.ClipArea, false), impl_->clip ? Qt::IntersectClip : Qt::ReplaceClip);
  // The opaque area is filled before the translation, so it stays in bitmap pixels.
  if (text.OpaqueArea && text.Background) p.fillPath(ToQPath(*text.OpaqueArea, false), ToQColor(*text.Background));

  p.translate(ToQ(text.Reference));
  // Escapement is in tenths of a degree counter-clockwise, and Qt's y axis points down, hence the
  // minus sign: 900 rotates by -90.
  if (text.Font.Escapement != 0) p.rotate(-text.Font.Escapement / 10.0);
  // With a total of 40 and centred text, x0 = -20; with top alignment the baseline sits one ascent
  // below the reference point.
  const double x0 = text.HAlign == thCenter ? -total / 2 : text.HAlign == thRight ? -total : 0;
  const double baseline = text.VAlign == tvTop ? metrics.ascent() : text.VAlign == tvBottom ? -metrics.descent() : 0;
  if (text.Background)
    p.fillRect(QRectF(x0, baseline - metrics.ascent(), total, metrics.ascent() + metrics.descent()),
               ToQColor(*text.Background));
  p.setFont(font);
  p.setPen(ToQColor(text.Color));
  for (const auto& [piece, at] : pieces) p.drawText(QPointF(x0 + at, baseline), piece);
  p.restore();
  return true;
}

void TMetafileCanvas::DrawImage(const TPxBitmap& image, const TRect& source, TMfPoint origin, TMfPoint xSide,
                                TMfPoint ySide, bool smooth) {
  if (!impl_->Active() || image.IsEmpty()) return;
  const QImage q = WrapAsQImage(image);
  if (q.isNull()) return;
  // normalized accepts the source corners in either order.
  const QRectF from = QRectF(QPointF(source.Left, source.Top), QPointF(source.Right, source.Bottom)).normalized();
  // Only the part of the source that lies on the image is drawn, but it keeps its offset from
  // from's corner, so a partly outside source still lands in place.
  const QRectF inside = from.intersected(QRectF(0, 0, q.width(), q.height()));
  if (inside.isEmpty() || from.width() <= 0 || from.height() <= 0) return;
  // The source rectangle's own axes, mapped onto the two sides.
  const QTransform toDevice(Tame(xSide.X) / from.width(), Tame(xSide.Y) / from.width(), Tame(ySide.X) / from.height(),
                            Tame(ySide.Y) / from.height(), Tame(origin.X), Tame(origin.Y));
  // Parallel or zero-length sides make a flat parallelogram, and nothing is drawn.
  if (!toDevice.isInvertible()) return;
  QPainter& p = impl_->painter;
  p.save();
  p.setTransform(toDevice);
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p.drawImage(inside.translated(-from.topLeft()), q, inside);
  p.restore();
}

void TMetafileCanvas::Clip(const TMfPath* path, TMfClipMode mode) {
  if (!impl_->Active()) return;
  // A path clips by the nonzero rule; a null path means the whole bitmap.
  const QPainterPath area = path ? ToQPath(*path, true) : impl_->Whole();
  if (mode == cmCopy) {
    impl_->clip = area;
  } else {
    // With no clip set, the combination starts from the whole bitmap, so cmAnd leaves just the
    // path's part on the bitmap.
    const QPainterPath current = impl_->clip ? *impl_->clip : impl_->Whole();
    switch (mode) {
      case cmAnd: impl_->clip = current.intersected(area); break;
      case cmOr: impl_->clip = current.united(area); break;
      // Xor keeps the union minus the overlap.
      case cmXor: impl_->clip = current.united(area).subtracted(current.intersected(area)); break;
      case cmDiff: impl_->clip = current.subtracted(area); break;
      case cmCopy: break;
    }
  }
  impl_->ApplyClip();
}

void TMetafileCanvas::ResetClip() {
  // The stored clip is cleared even when the painter is inactive.
  impl_->clip.reset();
  if (impl_->Active()) impl_->ApplyClip();
}

// Only the clipping area is pushed; pen, font and transform are not part of the saved state.
void TMetafileCanvas::Save() { impl_->saved.push_back(impl_->clip); }

void TMetafileCanvas::Restore() {
  if (impl_->saved.empty()) return;
  impl_->clip = std::move(impl_->saved.back());
  impl_->saved.pop_back();
  if (impl_->Active()) impl_->ApplyClip();
}

}  // namespace quill
