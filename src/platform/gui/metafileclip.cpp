#include "platform/gui/metafileclip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quill {

namespace {

// A figure of the path as a run of points, after its curves became lines.
struct TRun {
  std::vector<TMfPoint> Points;
  bool Closed = false;
};

bool Inside(const TMfRect& r, TMfPoint p) { return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom; }

bool Finite(TMfPoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

TMfPoint Mid(TMfPoint a, TMfPoint b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// Whether the box of the four control points misses the rectangle.
bool HullOutside(const std::array<TMfPoint, 4>& c, const TMfRect& r) {
  double minX = c[0].X, maxX = c[0].X, minY = c[0].Y, maxY = c[0].Y;
  for (const TMfPoint& p : c) {
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  }
  return maxX < r.Left || minX > r.Right || maxY < r.Top || minY > r.Bottom;
}

// How far the inner control points stray from the chord.
double Bulge(const std::array<TMfPoint, 4>& c) {
  const double dx = c[3].X - c[0].X, dy = c[3].Y - c[0].Y;
  const double length = std::hypot(dx, dy);
  auto distance = [&](TMfPoint p) {
    if (length == 0) return std::hypot(p.X - c[0].X, p.Y - c[0].Y);
    return std::abs((p.X - c[0].X) * dy - (p.Y - c[0].Y) * dx) / length;
  };
  return std::max(distance(c[1]), distance(c[2]));
}

// Appends the curve from c[0] as lines (c[0] itself is already in the run).
void FlattenCubic(const std::array<TMfPoint, 4>& c, const TMfRect& reach, int depth, std::vector<TMfPoint>& out) {
  constexpr double kTolerance = 0.1;  // pixels
  constexpr int kDeepest = 24;
  if (depth >= kDeepest || HullOutside(c, reach) || Bulge(c) <= kTolerance) {
    out.push_back(c[3]);
    return;
  }
  // Halved at t = 1/2 (de Casteljau).
  const TMfPoint a = Mid(c[0], c[1]), b = Mid(c[1], c[2]), d = Mid(c[2], c[3]);
  const TMfPoint ab = Mid(a, b), bd = Mid(b, d), m = Mid(ab, bd);
  FlattenCubic({c[0], a, ab, m}, reach, depth + 1, out);
  FlattenCubic({m, bd, d, c[3]}, reach, depth + 1, out);
}

std::vector<TRun> Runs(const TMfPath& path, const TMfRect& reach) {
  std::vector<TRun> runs;
  const auto points = path.Points();
  size_t k = 0;
  auto current = [&]() -> TRun& {
    if (runs.empty() || runs.back().Closed) runs.push_back({{path.Current()}, false});
    return runs.back();
  };
  for (TMfPath::TSegment s : path.Segments()) {
    switch (s) {
      case TMfPath::sgMove: runs.push_back({{points[k++]}, false}); break;
      case TMfPath::sgLine: current().Points.push_back(points[k++]); break;
      case TMfPath::sgCubic: {
        TRun& run = current();
        FlattenCubic({run.Points.back(), points[k], points[k + 1], points[k + 2]}, reach, 0, run.Points);
        k += 3;
        break;
      }
      case TMfPath::sgClose:
        if (!runs.empty()) {
          runs.back().Closed = true;
          // A figure drawn on after a close starts where the closed one began.
          runs.push_back({{runs.back().Points.front()}, false});
        }
        break;
    }
  }
  // Drop the runs that hold no line, and any with a point that is not a number.
  std::erase_if(runs, [](const TRun& run) {
    return run.Points.size() < 2 || !std::all_of(run.Points.begin(), run.Points.end(), Finite);
  });
  return runs;
}

// One side of the rectangle, for cutting a polygon (Sutherland–Hodgman).
struct TEdge {
  int Axis;      // 0: x, 1: y
  double Limit;
  bool KeepBelow;  // keeps the points at or below the limit
};

double Along(TMfPoint p, int axis) { return axis == 0 ? p.X : p.Y; }

std::vector<TMfPoint> CutPolygon(std::vector<TMfPoint> polygon, const TMfRect& r) {
  const TEdge edges[4] = {{0, r.Left, false}, {0, r.Right, true}, {1, r.Top, false}, {1, r.Bottom, true}};
  for (const TEdge& e : edges) {
    if (polygon.empty()) break;
    std::vector<TMfPoint> out;
    auto in = [&](TMfPoint p) { return e.KeepBelow ? Along(p, e.Axis) <= e.Limit : Along(p, e.Axis) >= e.Limit; };
    auto cross = [&](TMfPoint a, TMfPoint b) {
      const double t = (e.Limit - Along(a, e.Axis)) / (Along(b, e.Axis) - Along(a, e.Axis));
      TMfPoint p{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
      (e.Axis == 0 ? p.X : p.Y) = e.Limit;
      return p;
    };
    for (size_t i = 0; i < polygon.size(); ++i) {
      const TMfPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      if (in(b)) {
        if (!in(a)) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (in(a)) {
        out.push_back(cross(a, b));
      }
    }
    polygon = std::move(out);
  }
  return polygon;
}

// The part of the line from a to b inside the rectangle (Liang–Barsky);
// false when none is.
bool CutLine(TMfPoint& a, TMfPoint& b, const TMfRect& r) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - r.Left, r.Right - a.X, a.Y - r.Top, r.Bottom - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  // Ends inside the rectangle stay exactly as they were.
  const TMfPoint start = t0 > 0 ? TMfPoint{a.X + t0 * dx, a.Y + t0 * dy} : a;
  const TMfPoint end = t1 < 1 ? TMfPoint{a.X + t1 * dx, a.Y + t1 * dy} : b;
  a = start;
  b = end;
  return true;
}

void AddOutline(const TRun& run, const TMfRect& reach, TMfPath& outline) {
  if (std::all_of(run.Points.begin(), run.Points.end(), [&](TMfPoint p) { return Inside(reach, p); })) {
    outline.MoveTo(run.Points.front());
    for (size_t i = 1; i < run.Points.size(); ++i) outline.LineTo(run.Points[i]);
    if (run.Closed) outline.Close();
    return;
  }
  const size_t lines = run.Closed ? run.Points.size() : run.Points.size() - 1;
  bool open = false;  // a run of the outline goes on from the last point added
  for (size_t i = 0; i < lines; ++i) {
    TMfPoint a = run.Points[i], b = run.Points[(i + 1) % run.Points.size()];
    if (!CutLine(a, b, reach)) {
      open = false;
      continue;
    }
    if (!open || !Inside(reach, run.Points[i])) outline.MoveTo(a);
    outline.LineTo(b);
    // The run goes on only when the line ended at its own point.
    open = Inside(reach, run.Points[(i + 1) % run.Points.size()]);
  }
}

}  // namespace

bool FigureWithin(const TMfPath& path, const TMfRect& reach) {
  const auto points = path.Points();
  return std::all_of(points.begin(), points.end(), [&](TMfPoint p) { return Finite(p) && Inside(reach, p); });
}

TMfCutFigure CutFigure(const TMfPath& path, const TMfRect& reach) {
  TMfCutFigure cut;
  for (const TRun& run : Runs(path, reach)) {
    const std::vector<TMfPoint> polygon = CutPolygon(run.Points, reach);
    if (polygon.size() >= 3) {
      cut.Fill.MoveTo(polygon.front());
      for (size_t i = 1; i < polygon.size(); ++i) cut.Fill.LineTo(polygon[i]);
      cut.Fill.Close();
    }
    AddOutline(run, reach, cut.Outline);
  }
  return cut;
}

}  // namespace quill
