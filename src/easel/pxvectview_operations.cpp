// TPxVectView: the z-order, quarter turns of objects and flattening them into
// the page.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numbers.h"
#include "common/pxrotate.h"
#include "easel/picturecrop.h"
#include "easel/pxvectview.h"

namespace quill {

// --- z-order -------------------------------------------------------------------

void TPxVectView::BringObjectToFront(int hobj, int after) {
  const int slot = SlotOf(hobj);
  if (slot < 0 || (after >= 0 && SlotOf(after) == slot)) return;
  std::erase(zOrder_, slot);
  auto at = zOrder_.end();
  if (after >= 0) {
    const auto found = std::find(zOrder_.begin(), zOrder_.end(), SlotOf(after));
    if (found != zOrder_.end()) at = found + 1;
  }
  zOrder_.insert(at, slot);
  Redraw();
}

void TPxVectView::SendObjectToBack(int hobj, int before) {
  const int slot = SlotOf(hobj);
  if (slot < 0 || (before >= 0 && SlotOf(before) == slot)) return;
  std::erase(zOrder_, slot);
  auto at = zOrder_.begin();
  if (before >= 0) {
    const auto found = std::find(zOrder_.begin(), zOrder_.end(), SlotOf(before));
    if (found != zOrder_.end()) at = found;
  }
  zOrder_.insert(at, slot);
  Redraw();
}

// --- turning --------------------------------------------------------------------------

namespace {

int32_t Clamped(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The turn of one point about (cx, cy): x' = cx + round((x − cx) c + (y − cy) s),
// y' = cy + round((cx − x) s + (y − cy) c).
struct TTurn {
  long double c, s;
  int64_t cx, cy;

  void Apply(int32_t& x, int32_t& y) const {
    const long double dx = static_cast<long double>(x - cx), dy = static_cast<long double>(y - cy);
    const int64_t nx = cx + Round(dx * c + dy * s);
    const int64_t ny = cy + Round(-dx * s + dy * c);
    x = Clamped(nx);
    y = Clamped(ny);
  }
  void Apply(TPxVFrame& f) const {
    Apply(f.X1, f.Y1);
    Apply(f.X2, f.Y2);
  }
};

// The angle as a whole number of quarter turns 1..3, or 0 when it is none.
int QuarterTurns(double angle) {
  double turn = std::fmod(angle, 360.0);
  if (turn < 0) turn += 360.0;
  if (turn == 90) return 1;
  if (turn == 180) return 2;
  if (turn == 270) return 3;
  return 0;
}

}  // namespace

void TPxVectView::RotateObject(int hobj, TPxRotateCenter center, double angle) {
  TPxVObject* object = Object(hobj);
  if (object == nullptr || hobj == kTemplate || !std::isfinite(angle)) return;
  const long double radians = static_cast<long double>(angle) * std::numbers::pi_v<long double> / 180.0L;
  TTurn turn{std::cos(radians), std::sin(radians), 0, 0};
  TPxVFrame& f = object->Frame;
  if (center == rcObject) {
    turn.cx = (int64_t{f.X1} + f.X2) / 2;
    turn.cy = (int64_t{f.Y1} + f.Y2) / 2;
  } else {
    const int64_t w = ViewBitmap().Width(), h = ViewBitmap().Height();
    switch (QuarterTurns(angle)) {
      case 1: turn.cx = turn.cy = w / 2; break;
      case 2: turn.cx = w / 2; turn.cy = h / 2; break;
      case 3: turn.cx = turn.cy = h / 2; break;
      default: return;  // the page turns by quarter turns only
    }
  }

  turn.Apply(f);
  switch (object->Kind) {
    case pxvkBox:
    case pxvkText: f = Normalized(f); break;
    case pxvkPicture:
      if (TPxBitmap* picture = pictures_.ForChange(object->Picture)) {
        // Turned in the store: every object sharing the entry shows it so
        // (a copy held elsewhere, by the undo history, stays as it was),
        // each keeping its part of it.
        TurnCrops(object->Picture, picture->Width(), picture->Height(), angle);
        if (!picture->HasAlphaChannel()) picture->AlphaChannel().SetFull(true);
        RotateBitmap(*picture, angle);
        pictures_.Changed(object->Picture);
      }
      break;
    case pxvkCurve:
      for (TPoint& p : object->CurvePoints) turn.Apply(p.X, p.Y);
      turn.Apply(object->CurveReferenceBox);
      break;
    default: break;  // lines and ellipses: the corners, left unordered
  }
  Redraw();
}

void TPxVectView::TurnCrops(int entry, int pictureWidth, int pictureHeight, double angle) {
  if (std::fmod(angle, 360.0) == 0) return;
  const int quarterTurns = QuarterTurns(angle);
  const auto turn = [&](TPxVObject& o) {
    if (o.Picture != entry || !o.Crop) return;
    // A turn by another angle makes a larger picture: it is shown whole.
    if (quarterTurns == 0)
      o.Crop.reset();
    else
      o.Crop = TurnedCrop(*o.Crop, pictureWidth, pictureHeight, quarterTurns);
  };
  turn(template_);
  for (const std::unique_ptr<TPxVObject>& slot : slots_)
    if (slot) turn(*slot);
}

// --- flattening -------------------------------------------------------------------------

void TPxVectView::CopyObjectsToBack(bool antialias) {
  DrawPageObjects(ViewBitmap(), kAllObjects, objAntialias_, antialias && !TPxCanvasLibrary::Available());
  Redraw();
  NotifyImageChange();
}

}  // namespace quill
