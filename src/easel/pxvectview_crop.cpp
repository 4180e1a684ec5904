// TPxVectView: crop mode, in which the mouse chooses the part of one picture
// its frame shows. Dragging inside the frame pans the picture, the wheel
// over it zooms the picture about the pointer; Enter, Esc or a press
// outside the frame ends the mode. Nothing is raised while the crop moves:
// the mode's end raises OnVectorialChanged once when the crop changed, so
// that a history records the whole of it as one change.
#include <algorithm>
#include <cmath>

#include "easel/picturecrop.h"
#include "easel/pxvectview.h"
#include "easel/pxvectview_draw_internal.h"
#include "platform/gui/platformcanvas.h"

namespace quill {

namespace {
// Each notch of the wheel scales the crop by this much.
constexpr long double kCropZoomStep = 1.1L;
}  // namespace

int TPxVectView::CropModeObject() const {
  const TPxVObject* object = cropping_ >= 0 ? Object(cropping_) : nullptr;
  return object != nullptr && object->Kind == pxvkPicture && pictures_.Picture(object->Picture) != nullptr ? cropping_
                                                                                                          : -1;
}

void TPxVectView::StartCropMode(int hobj) {
  const int slot = SlotOf(hobj);
  if (slot < 0 || slot == CropModeObject()) return;
  const TPxVObject& object = *slots_[slot];
  const TPxBitmap* picture = pictures_.Picture(object.Picture);
  if (object.Kind != pxvkPicture || picture == nullptr || picture->IsEmpty()) return;
  EndCropMode();
  EndTextEdit();
  cropping_ = slot;
  cropBefore_ = object.Crop;
  cropPlace_ = CropPlace(CurrentCrop(object));
  cropPanning_ = false;
  cropWheel_.Reset();
  Redraw();
}

void TPxVectView::EndCropMode() {
  const int slot = CropModeObject();
  const bool changed = slot >= 0 && slots_[slot]->Crop != cropBefore_;
  DropCropMode();
  if (slot < 0) return;
  Redraw();
  if (changed) RaiseVectorialChanged();
}

void TPxVectView::DropCropMode() {
  if (cropPanning_) objectDragging_ = false;
  cropping_ = -1;
  cropPanning_ = false;
  cropBefore_.reset();
}

TRect TPxVectView::CurrentCrop(const TPxVObject& object) const {
  const TPxBitmap* picture = pictures_.Picture(object.Picture);
  const TRect whole{0, 0, picture != nullptr ? picture->Width() : 0, picture != nullptr ? picture->Height() : 0};
  return object.Crop.value_or(whole);
}

bool TPxVectView::InCropFrame(int x, int y) const {
  const int slot = CropModeObject();
  if (slot < 0) return false;
  const TPxVFrame f = Normalized(ViewFrame(*slots_[slot]));
  return x >= f.X1 && x <= f.X2 && y >= f.Y1 && y <= f.Y2;
}

bool TPxVectView::CropMouseDown(TMouseButton button, int x, int y) {
  if (CropModeObject() < 0) return false;
  if (button != mbLeft) return true;  // the other buttons leave the crop as it is
  if (!InCropFrame(x, y)) {
    // A press outside ends the mode and then does what it does.
    EndCropMode();
    return false;
  }
  cropPanning_ = true;
  cropPanPlace_ = cropPlace_;
  cropPanStart_ = TPoint{x, y};
  // Stretched without a filter while the picture follows the mouse.
  objectDragging_ = true;
  return true;
}

bool TPxVectView::CropMouseMove(TShiftState shift, int x, int y) {
  if (!cropPanning_) return false;
  const int slot = CropModeObject();
  if (slot < 0 || (shift & ssLeft) == 0) return true;
  TPxVObject& object = *slots_[slot];
  const TPxBitmap& picture = *pictures_.Picture(object.Picture);
  const TPxVFrame f = Normalized(ViewFrame(object));
  const long double frameWidth = static_cast<long double>(f.X2) - f.X1 + 1;
  const long double frameHeight = static_cast<long double>(f.Y2) - f.Y1 + 1;
  // The picture follows the mouse: the crop moves the other way, in picture
  // pixels per screen pixel of the frame.
  const long double dx = -(x - cropPanStart_.X) * cropPanPlace_.Width / frameWidth;
  const long double dy = -(y - cropPanStart_.Y) * cropPanPlace_.Height / frameHeight;
  cropPlace_ = PannedCrop(cropPanPlace_, dx, dy, picture.Width(), picture.Height());
  const TRect crop = RoundedCrop(cropPlace_);
  if (object.Crop != crop) {
    object.Crop = crop;
    Redraw();
  }
  return true;
}

bool TPxVectView::CropMouseUp(TMouseButton button) {
  if (!cropPanning_) return false;
  if (button != mbLeft) return true;
  cropPanning_ = false;
  objectDragging_ = false;
  Redraw();  // drawn with the filter again
  return true;
}

bool TPxVectView::MouseWheel(TShiftState shift, int delta, int x, int y) {
  if (!InCropFrame(x, y)) {
    cropWheel_.Reset();
    return TPxImageView::MouseWheel(shift, delta, x, y);
  }
  const int notches = cropWheel_.Add(delta);
  if (notches == 0) return true;
  TPxVObject& object = *slots_[cropping_];
  const TPxBitmap& picture = *pictures_.Picture(object.Picture);
  const TPxVFrame f = Normalized(ViewFrame(object));
  // Turned towards the user the picture grows (the crop shrinks), as the
  // view's zoom does; the pointer's point of the picture stays under it.
  const long double factor = std::pow(kCropZoomStep, static_cast<long double>(std::clamp(notches, -16, 16)));
  const long double fx = (x - f.X1 + 0.5L) / (static_cast<long double>(f.X2) - f.X1 + 1);
  const long double fy = (y - f.Y1 + 0.5L) / (static_cast<long double>(f.Y2) - f.Y1 + 1);
  cropPlace_ = ZoomedCrop(cropPlace_, factor, fx, fy, picture.Width(), picture.Height());
  const TRect crop = RoundedCrop(cropPlace_);
  if (object.Crop != crop) {
    object.Crop = crop;
    Redraw();
  }
  return true;
}

bool TPxVectView::CropKeyDown(uint16_t& key) {
  if (CropModeObject() < 0 || (key != VK_RETURN && key != VK_ESCAPE)) return false;
  EndCropMode();
  key = 0;
  return true;
}

// The mode's own frame: a broken black line over a white one just outside
// the picture's frame, and a dotted line where the whole picture lies.
void TPxVectView::DrawCropFrame(TPxBitmap& target) {
  const int slot = CropModeObject();
  if (slot < 0) return;
  const TPxVObject& object = *slots_[slot];
  const TDeviceScale& device = Device();
  TDrawPass pass;
  pass.Destination = &target;
  pass.Zx = DeviceZoomFactorX();
  pass.Zy = DeviceZoomFactorY();
  const TPxVFrame f = Normalized(DestinationFrame(pass, object));
  const int gap = device.Length(2);
  const TRect outline{f.X1 - gap, f.Y1 - gap, f.X2 + 1 + gap, f.Y2 + 1 + gap};

  TPlatformCanvas plain(target);
  TPxCanvas canvas(plain, true, false);
  canvas.Brush().SetStyle(bsClear);
  canvas.Pen().SetWidth(device.Length(1));
  canvas.Pen().SetLineJoin(ljMiter);
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetColor(clWhite);
  canvas.Rectangle(outline.Left, outline.Top, outline.Right, outline.Bottom);
  canvas.Pen().SetStyle(psDash);
  canvas.Pen().SetColor(clBlack);
  canvas.Rectangle(outline.Left, outline.Top, outline.Right, outline.Bottom);

  // Where the whole picture lies, the parts the frame hides included.
  const TPxBitmap& picture = *pictures_.Picture(object.Picture);
  const TRect crop = CurrentCrop(object);
  const long double sx = (static_cast<long double>(f.X2) - f.X1 + 1) / crop.Width();
  const long double sy = (static_cast<long double>(f.Y2) - f.Y1 + 1) / crop.Height();
  const auto at = [](long double v) { return static_cast<int>(std::clamp<long double>(std::floor(v + 0.5L), -(1 << 28), 1 << 28)); };
  const TRect whole{at(f.X1 - crop.Left * sx), at(f.Y1 - crop.Top * sy), at(f.X1 + (picture.Width() - crop.Left) * sx),
                    at(f.Y1 + (picture.Height() - crop.Top) * sy)};
  canvas.Pen().SetStyle(psDot);
  canvas.Pen().SetColor(clGray);
  canvas.Rectangle(whole.Left, whole.Top, whole.Right, whole.Bottom);
}

}  // namespace quill
