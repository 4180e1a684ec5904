#include "common/devicescale.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quill {

namespace {

int ClampToInt(long double v) {
  if (!(v > INT_MIN)) return INT_MIN;
  if (!(v < INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

// Ratios such as 1.1 are not exact in binary: a product a hair above a whole
// number is taken as that number when rounding up.
constexpr long double kSlack = 1e-7L;

}  // namespace

double SaneDeviceRatio(double ratio) {
  if (!std::isfinite(ratio) || ratio < 0.25 || ratio > 8.0) return 1.0;
  return ratio;
}

int TDeviceScale::Edge(int64_t v) const {
  if (IsIdentity()) return ClampToInt(static_cast<long double>(v));
  return ClampToInt(std::floor(static_cast<long double>(v) * Ratio + 0.5L));
}

int TDeviceScale::Extent(int logical) const {
  if (IsIdentity() || logical <= 0) return logical;
  return ClampToInt(std::ceil(static_cast<long double>(logical) * Ratio - kSlack));
}

int TDeviceScale::Length(double logical) const {
  const int device = ClampToInt(std::floor(static_cast<long double>(logical) * Ratio + 0.5L));
  return logical >= 1 ? std::max(device, 1) : device;
}

// The x with Edge(x) <= d < Edge(x + 1): Edge(x) <= d holds exactly while
// x < (d + 0.5) / Ratio.
int TDeviceScale::Logical(int64_t d) const {
  if (IsIdentity()) return ClampToInt(static_cast<long double>(d));
  return ClampToInt(std::ceil((static_cast<long double>(d) + 0.5L) / Ratio - kSlack) - 1);
}

TRect TDeviceScale::LogicalCover(const TRect& r) const {
  if (IsIdentity()) return r;
  const int left = Logical(r.Left), top = Logical(r.Top);
  const int right = r.Right > r.Left ? ClampToInt(Logical(int64_t{r.Right} - 1) + 1.0L) : left;
  const int bottom = r.Bottom > r.Top ? ClampToInt(Logical(int64_t{r.Bottom} - 1) + 1.0L) : top;
  return TRect{left, top, right, bottom};
}

}  // namespace quill
