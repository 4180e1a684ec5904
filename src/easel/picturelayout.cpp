#include "easel/picturelayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

namespace quill {

namespace {

// The rows' real heights when each is justified to the inner width, and the
// scale that brings them all into the inner height; nothing fits when a row
// or the gaps alone take more than the room.
struct TRowPlan {
  std::vector<double> Heights;  // unscaled, justified to the width
  double Scale = 0;             // <= 1
  bool Fits = false;
};

TRowPlan PlanRows(const std::vector<double>& aspects, const std::vector<int>& rows, const TPageArea& area) {
  TRowPlan plan;
  const double width = static_cast<double>(area.InnerWidth());
  const double gap = static_cast<double>(area.Gap);
  double total = 0;
  size_t first = 0;
  for (int count : rows) {
    const double sum = std::accumulate(aspects.begin() + static_cast<std::ptrdiff_t>(first),
                                       aspects.begin() + static_cast<std::ptrdiff_t>(first) + count, 0.0);
    const double room = width - (count - 1) * gap;
    if (room <= 0 || sum <= 0) return plan;
    plan.Heights.push_back(room / sum);
    total += plan.Heights.back();
    first += static_cast<size_t>(count);
  }
  const double height = static_cast<double>(area.InnerHeight()) - (static_cast<double>(rows.size()) - 1) * gap;
  if (height <= 0) return plan;
  plan.Scale = std::min(1.0, height / total);
  plan.Fits = true;
  return plan;
}

// The share of the room a row plan covers, in real numbers.
double PlannedCoverage(const std::vector<double>& aspects, const std::vector<int>& rows, const TPageArea& area) {
  const TRowPlan plan = PlanRows(aspects, rows, area);
  if (!plan.Fits) return -1;
  const double width = static_cast<double>(area.InnerWidth()), gap = static_cast<double>(area.Gap);
  double covered = 0;
  double room = width * static_cast<double>(area.InnerHeight()) - (static_cast<double>(rows.size()) - 1) * gap * width;
  for (size_t k = 0; k < rows.size(); ++k) {
    const double h = plan.Heights[k] * plan.Scale;
    // The row's pictures are h high and together as wide as the row less its gaps.
    const double pictures = (width - (rows[k] - 1) * gap) * plan.Scale;
    covered += h * pictures;
    room -= (rows[k] - 1) * gap * h;
  }
  return room > 0 ? covered / room : -1;
}

std::vector<int> CountsFromBreaks(uint32_t breaks, int n) {
  std::vector<int> rows;
  int count = 1;
  for (int i = 0; i + 1 < n; ++i) {
    if (breaks & (1u << i)) {
      rows.push_back(count);
      count = 1;
    } else {
      ++count;
    }
  }
  rows.push_back(count);
  return rows;
}

// Every way of breaking a short sequence into rows.
std::vector<int> BestRowsTried(const std::vector<double>& aspects, const TPageArea& area) {
  const int n = static_cast<int>(aspects.size());
  std::vector<int> best;
  double bestCoverage = -1;
  for (uint32_t breaks = 0; breaks < (1u << (n - 1)); ++breaks) {
    std::vector<int> rows = CountsFromBreaks(breaks, n);
    const double coverage = PlannedCoverage(aspects, rows, area);
    if (coverage > bestCoverage) {
      bestCoverage = coverage;
      best = std::move(rows);
    }
  }
  return best;
}

// A long sequence: the rows' heights, each with the gap below it, add up to
// the inner height plus one gap when the rows fill the page exactly. Which
// totals (to the pixel) each prefix of the sequence can reach is found by
// dynamic programming over the row breaks; the breaks of the totals nearest
// to the exact one are compared by the share they cover.
std::vector<int> BestRowsPartitioned(const std::vector<double>& aspects, const TPageArea& area) {
  const int n = static_cast<int>(aspects.size());
  const auto at = [](int i) { return static_cast<size_t>(i); };
  std::vector<double> prefix(at(n) + 1, 0.0);
  for (int i = 0; i < n; ++i) prefix[at(i) + 1] = prefix[at(i)] + aspects[at(i)];
  const double width = static_cast<double>(area.InnerWidth()), gap = static_cast<double>(area.Gap);
  const int64_t target = area.InnerHeight() + area.Gap;
  const int64_t limit = 2 * target;  // beyond, the rows would shrink to half
  // reached[j][t]: the start of the last row of a way of laying out the
  // first j pictures whose rows total t pixels; -1 when none does.
  std::vector<std::vector<int>> reached(at(n) + 1, std::vector<int>(static_cast<size_t>(limit) + 1, -1));
  reached[0][0] = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 0; i < j; ++i) {
      const double room = width - (j - i - 1) * gap;
      if (room <= 0) continue;
      const double h = room / (prefix[at(j)] - prefix[at(i)]);
      if (h < 1) continue;
      const int64_t step = std::llround(h + gap);
      if (step > limit) continue;
      for (int64_t t = 0; t + step <= limit; ++t)
        if (reached[at(i)][static_cast<size_t>(t)] >= 0 && reached[at(j)][static_cast<size_t>(t + step)] < 0)
          reached[at(j)][static_cast<size_t>(t + step)] = i;
    }
  // The reachable totals nearest the exact one, compared as laid out.
  std::vector<int64_t> totals;
  for (int64_t t = 1; t <= limit; ++t)
    if (reached[at(n)][static_cast<size_t>(t)] >= 0) totals.push_back(t);
  std::stable_sort(totals.begin(), totals.end(),
                   [target](int64_t a, int64_t b) { return std::llabs(a - target) < std::llabs(b - target); });
  constexpr size_t kCompared = 16;
  if (totals.size() > kCompared) totals.resize(kCompared);
  std::vector<int> best;
  double bestCoverage = -1;
  for (int64_t total : totals) {
    // Back from the end: each row's start, and the total before it. The
    // start recorded for a total is that of the first way found to reach it.
    std::vector<int> rows;
    int64_t t = total;
    for (int j = n; j > 0;) {
      const int i = reached[at(j)][static_cast<size_t>(t)];
      const double h = (width - (j - i - 1) * gap) / (prefix[at(j)] - prefix[at(i)]);
      t -= std::llround(h + gap);
      rows.insert(rows.begin(), j - i);
      j = i;
    }
    const double coverage = PlannedCoverage(aspects, rows, area);
    if (coverage > bestCoverage) {
      bestCoverage = coverage;
      best = std::move(rows);
    }
  }
  if (best.empty()) best.assign(1, n);  // no way within the limit: one row, scaled
  return best;
}

// Splits `total` pixels in proportion to `shares`, each part the share's
// exact value rounded down or up (largest remainders first), summing exactly.
std::vector<int64_t> Apportioned(int64_t total, const std::vector<double>& shares) {
  const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
  std::vector<int64_t> parts(shares.size());
  std::vector<std::pair<double, size_t>> remainders;
  int64_t given = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    const double exact = static_cast<double>(total) * shares[i] / sum;
    parts[i] = static_cast<int64_t>(std::floor(exact));
    given += parts[i];
    remainders.emplace_back(exact - static_cast<double>(parts[i]), i);
  }
  std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; given < total && i < remainders.size(); ++i, ++given) ++parts[remainders[i].second];
  return parts;
}

// The frames of a row plan at `scale`, and the height they take.
std::vector<TObjectBounds> PlaceRows(const std::vector<double>& aspects, const std::vector<int>& rows,
                                     double scale, const TPageArea& area, int64_t& used) {
  std::vector<TObjectBounds> frames;
  const int64_t width = area.InnerWidth();
  int64_t top = 0;
  size_t first = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    const int count = rows[k];
    const int64_t gaps = (count - 1) * area.Gap;
    // A justified row fills the width exactly; a scaled one is centred.
    const int64_t pictures = scale >= 1.0 ? width - gaps
                                          : std::max<int64_t>(count, std::llround(static_cast<double>(width - gaps) * scale));
    const std::vector<double> shares(aspects.begin() + static_cast<std::ptrdiff_t>(first),
                                     aspects.begin() + static_cast<std::ptrdiff_t>(first) + count);
    const std::vector<int64_t> widths = Apportioned(pictures, shares);
    int64_t left = area.Margin + CentredStart(0, width, pictures + gaps);
    int64_t band = 0;
    for (int i = 0; i < count; ++i) {
      const int64_t w = std::max<int64_t>(1, widths[static_cast<size_t>(i)]);
      const int64_t h = std::max<int64_t>(1, std::llround(static_cast<double>(w) / shares[static_cast<size_t>(i)]));
      frames.push_back({left, top, w, h});
      left += w + area.Gap;
      band = std::max(band, h);
    }
    top += band + (k + 1 < rows.size() ? area.Gap : 0);
    first += static_cast<size_t>(count);
  }
  used = top;
  return frames;
}

}  // namespace

std::vector<int> CollageRows(const std::vector<double>& aspects, const TPageArea& area) {
  if (aspects.empty() || area.InnerWidth() <= 0 || area.InnerHeight() <= 0) return {};
  for (double a : aspects)
    if (!(a > 0) || !std::isfinite(a)) return {};
  constexpr size_t kTriedUpTo = 16;  // 2^15 ways of breaking: all tried
  return aspects.size() <= kTriedUpTo ? BestRowsTried(aspects, area) : BestRowsPartitioned(aspects, area);
}

std::vector<TObjectBounds> CollageLayout(const std::vector<double>& aspects, const TPageArea& area) {
  const std::vector<int> rows = CollageRows(aspects, area);
  if (rows.empty()) return {};
  const TRowPlan plan = PlanRows(aspects, rows, area);
  if (!plan.Fits) return {};
  // Rounding each picture's height may add a pixel here and there: the
  // scale shrinks until the rows fit the height.
  double scale = plan.Scale;
  int64_t used = 0;
  std::vector<TObjectBounds> frames;
  for (int attempt = 0; attempt < 64; ++attempt) {
    frames = PlaceRows(aspects, rows, scale, area, used);
    if (used <= area.InnerHeight()) break;
    scale *= static_cast<double>(area.InnerHeight() - (used - area.InnerHeight())) / static_cast<double>(area.InnerHeight());
  }
  if (used > area.InnerHeight()) return {};
  const int64_t top = area.Margin + CentredStart(0, area.InnerHeight(), used);
  for (TObjectBounds& f : frames) f.Top += top;
  return frames;
}

double CollageCoverage(const std::vector<TObjectBounds>& frames, const std::vector<int>& rows, const TPageArea& area) {
  const double width = static_cast<double>(area.InnerWidth()), gap = static_cast<double>(area.Gap);
  double covered = 0;
  double room = width * static_cast<double>(area.InnerHeight()) - (static_cast<double>(rows.size()) - 1) * gap * width;
  size_t first = 0;
  for (int count : rows) {
    int64_t band = 0;
    for (size_t i = first; i < first + static_cast<size_t>(count) && i < frames.size(); ++i) {
      covered += static_cast<double>(frames[i].Width) * static_cast<double>(frames[i].Height);
      band = std::max(band, frames[i].Height);
    }
    room -= (count - 1) * gap * static_cast<double>(band);
    first += static_cast<size_t>(count);
  }
  return room > 0 ? covered / room : 0;
}

std::vector<TObjectBounds> GridCells(int rows, int columns, const TPageArea& area) {
  if (rows <= 0 || columns <= 0) return {};
  const int64_t widths = area.InnerWidth() - (columns - 1) * area.Gap;
  const int64_t heights = area.InnerHeight() - (rows - 1) * area.Gap;
  if (widths < columns || heights < rows) return {};
  std::vector<TObjectBounds> cells;
  int64_t top = area.Margin;
  for (int r = 0; r < rows; ++r) {
    const int64_t h = heights / rows + (r < heights % rows ? 1 : 0);
    int64_t left = area.Margin;
    for (int c = 0; c < columns; ++c) {
      const int64_t w = widths / columns + (c < widths % columns ? 1 : 0);
      cells.push_back({left, top, w, h});
      left += w + area.Gap;
    }
    top += h + area.Gap;
  }
  return cells;
}

TObjectBounds FittedInCell(double aspect, const TObjectBounds& cell) {
  if (!(aspect > 0) || !std::isfinite(aspect)) return cell;
  int64_t w = cell.Width, h = cell.Height;
  if (aspect * static_cast<double>(cell.Height) > static_cast<double>(cell.Width))
    h = std::clamp<int64_t>(std::llround(static_cast<double>(w) / aspect), 1, cell.Height);
  else
    w = std::clamp<int64_t>(std::llround(static_cast<double>(h) * aspect), 1, cell.Width);
  return {CentredStart(cell.Left, cell.Width, w), CentredStart(cell.Top, cell.Height, h), w, h};
}

TGridShape AutomaticGrid(int count, double aspect, const TPageArea& area) {
  TGridShape best;
  if (count <= 0) return best;
  double bestArea = -1;
  for (int columns = 1; columns <= count; ++columns) {
    const int rows = (count + columns - 1) / columns;
    const std::vector<TObjectBounds> cells = GridCells(rows, columns, area);
    if (cells.empty()) continue;
    // The largest picture the smallest cell holds.
    const TObjectBounds fitted = FittedInCell(aspect, cells.back());
    const double pictureArea = static_cast<double>(fitted.Width) * static_cast<double>(fitted.Height);
    if (pictureArea > bestArea) {
      bestArea = pictureArea;
      best = {rows, columns};
    }
  }
  return best;
}

}  // namespace quill
