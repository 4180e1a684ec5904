#include "easel/pxcursors.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace quill {

namespace {

constexpr int kSize = 32;
constexpr int kRowBytes = kSize / 8;

enum TCursorPixel : uint8_t { cpTransparent, cpBlack, cpWhite, cpInvert };

// A 32 × 32 cursor being drawn, one pixel kind per position.
class TCursorCanvas {
 public:
  void Set(int x, int y, TCursorPixel pixel) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels_[y][x] = pixel;
  }
  TCursorPixel At(int x, int y) const {
    return (x >= 0 && x < kSize && y >= 0 && y < kSize) ? pixels_[y][x] : cpTransparent;
  }

  // Fills the shape black and gives it a one-pixel white outline, so that it
  // shows on any background.
  void FillOutlined(const std::function<bool(int x, int y)>& inside) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (inside(x, y)) Set(x, y, cpBlack);
    std::array<std::array<TCursorPixel, kSize>, kSize> outlined = pixels_;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (At(x, y) == cpTransparent && TouchesBlack(x, y)) outlined[y][x] = cpWhite;
    pixels_ = outlined;
  }

  // The two masks: transparent = and 1, xor 0; black = and 0, xor 0;
  // white = and 0, xor 1; inverting = and 1, xor 1.
  TCursorImage ToImage(int hotX, int hotY) const {
    TCursorImage image;
    image.Width = kSize;
    image.Height = kSize;
    image.HotX = hotX;
    image.HotY = hotY;
    image.AndMask.assign(kSize * kRowBytes, 0);
    image.XorMask.assign(kSize * kRowBytes, 0);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const TCursorPixel p = pixels_[y][x];
        const size_t byte = static_cast<size_t>(y * kRowBytes + x / 8);
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        if (p == cpTransparent || p == cpInvert) image.AndMask[byte] |= bit;
        if (p == cpWhite || p == cpInvert) image.XorMask[byte] |= bit;
      }
    return image;
  }

 private:
  bool TouchesBlack(int x, int y) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (At(x + dx, y + dy) == cpBlack) return true;
    return false;
  }

  std::array<std::array<TCursorPixel, kSize>, kSize> pixels_{};
};

// --- the cross-hairs ---------------------------------------------------------

constexpr int kCrossX = 16, kCrossY = 15;
constexpr int kSquareHalf = 3;  // the hollow square spans 7 × 7 pixels

TCursorCanvas CrossHair() {
  TCursorCanvas canvas;
  const auto inSquare = [](int x, int y) {
    return std::abs(x - kCrossX) <= kSquareHalf && std::abs(y - kCrossY) <= kSquareHalf;
  };
  // The lines stop at the square, leaving the aimed-at pixel visible.
  for (int i = 0; i < kSize; ++i) {
    if (!inSquare(kCrossX, i)) canvas.Set(kCrossX, i, cpInvert);
    if (!inSquare(i, kCrossY)) canvas.Set(i, kCrossY, cpInvert);
  }
  for (int i = -kSquareHalf; i <= kSquareHalf; ++i) {
    canvas.Set(kCrossX + i, kCrossY - kSquareHalf, cpInvert);
    canvas.Set(kCrossX + i, kCrossY + kSquareHalf, cpInvert);
    canvas.Set(kCrossX - kSquareHalf, kCrossY + i, cpInvert);
    canvas.Set(kCrossX + kSquareHalf, kCrossY + i, cpInvert);
  }
  return canvas;
}

TCursorCanvas CrossHairWithPlus() {
  TCursorCanvas canvas = CrossHair();
  constexpr int plusX = 26, plusY = 5, arm = 3;
  for (int i = -arm; i <= arm; ++i) {
    canvas.Set(plusX + i, plusY, cpInvert);
    canvas.Set(plusX, plusY + i, cpInvert);
  }
  return canvas;
}

// --- the arrows --------------------------------------------------------------

// A double arrow along the u axis centred on the origin: tips at u = ±length,
// heads `head` long and 2 × headHalfWidth + 1 wide, a shaft
// 2 × shaftHalfWidth + 1 wide.
struct TDoubleArrow {
  double length;
  double head;
  double headHalfWidth;
  double shaftHalfWidth;

  bool Contains(double u, double v) const {
    constexpr double tolerance = 0.2;
    const double along = std::abs(u), across = std::abs(v);
    if (along > length + tolerance) return false;
    if (along >= length - head) return across <= (length - along) * headHalfWidth / head + tolerance;
    return across <= shaftHalfWidth + tolerance;
  }
};

// Whether pixel (x, y) lies on `arrow` turned by `degrees` (clockwise on
// screen) about the hot spot.
bool OnArrow(const TDoubleArrow& arrow, double degrees, int hotX, int hotY, int x, int y) {
  const double angle = degrees * std::acos(-1.0) / 180.0;
  const double dx = x - hotX, dy = y - hotY;
  const double u = dx * std::cos(angle) + dy * std::sin(angle);
  const double v = -dx * std::sin(angle) + dy * std::cos(angle);
  return arrow.Contains(u, v);
}

constexpr int kArrowHot = 15;
constexpr TDoubleArrow kStraightArrow{11, 5, 5, 1};
constexpr TDoubleArrow kDiagonalArrow{12, 5, 5, 1};

TCursorCanvas Arrow(const TDoubleArrow& arrow, double degrees) {
  TCursorCanvas canvas;
  canvas.FillOutlined([&](int x, int y) { return OnArrow(arrow, degrees, kArrowHot, kArrowHot, x, y); });
  return canvas;
}

constexpr int kMoveHot = 10;

TCursorCanvas FourHeadedArrow() {
  // Thin arms keep the four heads apart.
  constexpr TDoubleArrow arm{9, 3, 3, 0};
  TCursorCanvas canvas;
  canvas.FillOutlined([&](int x, int y) {
    return OnArrow(arm, 0, kMoveHot, kMoveHot, x, y) || OnArrow(arm, 90, kMoveHot, kMoveHot, x, y);
  });
  return canvas;
}

}  // namespace

TCursorImage MakeViewCursor(int number) {
  switch (number) {
    case crCroce3: return CrossHair().ToImage(kCrossX, kCrossY);
    case crCroce3Plus: return CrossHairWithPlus().ToImage(kCrossX, kCrossY);
    case crMove2: return Arrow(kDiagonalArrow, 45).ToImage(kArrowHot, kArrowHot);
    case crMove1: return Arrow(kDiagonalArrow, -45).ToImage(kArrowHot, kArrowHot);
    case crMoveX: return Arrow(kStraightArrow, 0).ToImage(kArrowHot, kArrowHot);
    case crMoveY: return Arrow(kStraightArrow, 90).ToImage(kArrowHot, kArrowHot);
    case crMove: return FourHeadedArrow().ToImage(kMoveHot, kMoveHot);
    default: {
      TCursorImage empty;
      empty.Width = empty.Height = 0;
      return empty;
    }
  }
}

void RegisterViewCursors() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int number : {crCroce3, crCroce3Plus, crMove2, crMove1, crMoveX, crMoveY, crMove})
      RegisterCursor(number, MakeViewCursor(number));
  });
}

}  // namespace quill
