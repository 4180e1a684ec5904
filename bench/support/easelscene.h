/*
 * Builds easel pages that come out the same on every run: each Fill function starts its own
 * TSequence, and every colour, pen width and position is drawn from it in call order, so
 * reordering calls changes every later value. AddObject creates an object and draws its colours
 * and pen width from the sequence. AddText and AddCurve build on AddObject. FillRepaintScene and
 * FillFlattenScene lay out the two benchmark pages from these helpers.
 */
#pragma once
// Pages of objects for the easel benchmarks, the same on every run.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "common/pxbitmap.h"
#include "easel/pxvectview.h"

namespace quill::bench {

// A fixed pseudo-random sequence.
class TSequence {
 public:
  // Advances a 64-bit linear congruential state, which wraps modulo 2^64, and returns the bits
  // from 33 up modulo `below`, giving 0 to below-1. `below` must be positive.
  int Next(int below) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state_ >> 33) % static_cast<uint64_t>(below));
  }

 private:
  // A fixed seed, so every new TSequence repeats the same values.
  uint64_t state_ = 7;
};

// Takes three values from the sequence, one per channel, each in 0 to 255.
inline TColor NextColor(TSequence& s) {
  return RGBColor(static_cast<uint8_t>(s.Next(256)), static_cast<uint8_t>(s.Next(256)),
                  static_cast<uint8_t>(s.Next(256)));
}

// A photograph-like picture: smooth gradients with some texture.
inline TPxBitmap ScenePicture(int width, int height, int seed) {
  // Red ramps across the width, shifted by seed*40 and wrapped at 256 (x=800 of 1600, seed 1:
  // 127+40=167). Green ramps down the height, XORed with the low four bits of x for texture. Blue
  // runs along the diagonal.
  TPxBitmap picture(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    auto* p = reinterpret_cast<TRGB*>(picture.Scanline(y));
    for (int x = 0; x < width; ++x)
      p[x] = TRGB{static_cast<uint8_t>((x * 255 / width + seed * 40) & 255),
                  static_cast<uint8_t>((y * 255 / height) ^ (x & 15)),
                  static_cast<uint8_t>((x + y + seed * 70) * 255 / (width + height))};
  }
  return picture;
}

// Uses seven values from the sequence: six for the two colours and one for a pen width of 1 to 6.
// Returns the handle from view.AddObject.
inline int AddObject(TPxVectView& view, TPxVObjectKind kind, TPxVFrame frame, TSequence& s) {
  const int h = view.AddObject();
  view.SetObjKind(h, kind);
  TPxVObject* o = view.Object(h);
  o->Frame = frame;
  o->PenColor = NextColor(s);
  o->BrushColor = NextColor(s);
  o->BrushStyle = bsSolid;
  o->PenWidth = 1 + s.Next(6);
  return h;
}

// The brush and text border are cleared, so only the glyphs and the optional soft shadow are drawn
// over what lies beneath.
inline void AddText(TPxVectView& view, TPxVFrame frame, TSequence& s, bool shadow, int transparency) {
  const int h = AddObject(view, pxvkText, frame, s);
  TPxVObject* o = view.Object(h);
  o->Text = "Quillmere lays out photographs on printable pages:\nalbums, collages and postcards.";
  o->Font->Height = -48;
  o->BrushStyle = bsClear;
  o->TextBorderStyle = psClear;
  o->Transparency = transparency;
  o->SoftShadow.SetEnabled(shadow);
}

// A random walk of 40 points from the origin. Each step moves x by -10 to 30 (Next(41)-10) and y
// by -20 to 20, so the curve drifts right.
inline void AddCurve(TPxVectView& view, TPxVFrame frame, TSequence& s) {
  const int h = AddObject(view, pxvkCurve, frame, s);
  TPxVObject* o = view.Object(h);
  TPoint p{0, 0};
  for (int i = 0; i < 40; ++i) {
    o->CurvePoints.push_back(p);
    p = TPoint{p.X + s.Next(41) - 10, p.Y + s.Next(41) - 20};
  }
  // The bounds start at 0, so the reference box always contains the origin as well as every point.
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const TPoint& q : o->CurvePoints) {
    x1 = std::min(x1, q.X), y1 = std::min(y1, q.Y), x2 = std::max(x2, q.X), y2 = std::max(y2, q.Y);
  }
  o->CurveReferenceBox = TPxVFrame{x1, y1, x2, y2};
}

// The 50 objects of the repaint benchmark on an A4 page (2100 × 2970):
// 10 pictures (1600 × 1200), 10 shadowed shapes at alpha 200, 5 text boxes
// (two shadowed, one half transparent), 12 lines and 13 curves.
inline void FillRepaintScene(TPxVectView& view) {
  // The pictures sit two to a row in five rows: i=3 gives x=1060, y=620 and the frame
  // (1060,620)-(1959,1139). The empty frame passed to AddObject is then replaced.
  TSequence s;
  for (int i = 0; i < 10; ++i) {
    const int h = AddObject(view, pxvkPicture, TPxVFrame{}, s);
    const int x = (i % 2) * 1000 + 60, y = (i / 2) * 580 + 40;
    view.Object(h)->Frame = TPxVFrame{x, y, x + 899, y + 519};
    const TPxBitmap picture = ScenePicture(1600, 1200, i);
    view.SetObjBitmap(h, &picture);
  }
  for (int i = 0; i < 10; ++i) {
    const int x = s.Next(1700), y = s.Next(2600);
    // Odd i gives an ellipse and even i a box, each side 100 to 399 page pixels.
    const int h = AddObject(view, i % 2 ? pxvkEllipse : pxvkBox, TPxVFrame{x, y, x + 100 + s.Next(300), y + 100 + s.Next(300)}, s);
    view.Object(h)->Transparency = 200;
    view.Object(h)->SoftShadow.SetEnabled(true);
    view.Object(h)->SoftShadow.SetOffsetX(4);
    view.Object(h)->SoftShadow.SetOffsetY(4);
  }
  for (int i = 0; i < 5; ++i)
    AddText(view, TPxVFrame{100 + 300 * i, 300 + 500 * i, 1100 + 150 * i, 600 + 500 * i}, s, i < 2, i == 2 ? 128 : 255);
  for (int i = 0; i < 12; ++i) {
    const int x = s.Next(2000), y = s.Next(2900);
    AddObject(view, pxvkLine, TPxVFrame{x, y, x + s.Next(600) - 300, y + s.Next(600) - 300}, s);
  }
  for (int i = 0; i < 13; ++i) {
    const int x = s.Next(1700), y = s.Next(2500);
    AddCurve(view, TPxVFrame{x, y, x + 200 + s.Next(300), y + 200 + s.Next(300)}, s);
  }
}

// The 20 objects of the flattening benchmark, on the A4 page: 8 pictures
// of 4000 × 3000 (12 MP) in 900 × 600 frames, 4 text boxes and 8 shapes
// (boxes, ellipses, lines); every second object of each kind has a shadow.
// bench/flatten_vs_imagemagick.sh builds the same composition.
struct TFlattenFrame {
  TPxVObjectKind kind;
  TPxVFrame frame;
  bool shadow;
};
// Returns the static table and writes its length, 20, into `count`.
inline const TFlattenFrame* FlattenFrames(int& count) {
  static const TFlattenFrame frames[] = {
      {pxvkPicture, {100, 100, 999, 699}, true},     {pxvkPicture, {1100, 100, 1999, 699}, false},
      {pxvkPicture, {100, 800, 999, 1399}, true},    {pxvkPicture, {1100, 800, 1999, 1399}, false},
      {pxvkPicture, {100, 1500, 999, 2099}, true},   {pxvkPicture, {1100, 1500, 1999, 2099}, false},
      {pxvkPicture, {100, 2200, 999, 2799}, true},   {pxvkPicture, {1100, 2200, 1999, 2799}, false},
      {pxvkText, {150, 150, 949, 299}, true},        {pxvkText, {1150, 850, 1949, 999}, false},
      {pxvkText, {150, 1550, 949, 1699}, true},      {pxvkText, {1150, 2250, 1949, 2399}, false},
      {pxvkBox, {300, 400, 699, 599}, true},         {pxvkBox, {1300, 1100, 1699, 1299}, false},
      {pxvkEllipse, {300, 1700, 699, 1999}, true},   {pxvkEllipse, {1300, 2500, 1699, 2749}, false},
      {pxvkLine, {50, 2880, 2050, 2880}, true},      {pxvkLine, {1050, 50, 1050, 2900}, false},
      {pxvkBox, {40, 40, 2059, 2929}, false},        {pxvkEllipse, {900, 1300, 1199, 1599}, true},
  };
  count = static_cast<int>(std::size(frames));
  return frames;
}

inline void FillFlattenScene(TPxVectView& view) {
  TSequence s;
  int count = 0;
  const TFlattenFrame* frames = FlattenFrames(count);
  // Counts the pictures, giving each its own seed from 0 to 7.
  int picture = 0;
  for (int i = 0; i < count; ++i) {
    const TFlattenFrame& f = frames[i];
    if (f.kind == pxvkText) {
      AddText(view, f.frame, s, f.shadow, 255);
      view.Object(-2)->Text = "Quillmere";
      continue;
    }
    const int h = AddObject(view, f.kind, f.frame, s);
    TPxVObject* o = view.Object(h);
    o->SoftShadow.SetEnabled(f.shadow);
    o->PenColor = clBlack;
    o->PenWidth = 4;
    if (f.kind == pxvkPicture) {
      const TPxBitmap p = ScenePicture(4000, 3000, picture++);
      view.SetObjBitmap(h, &p);
    }
    // The entry at index 18 is the box spanning (40,40)-(2059,2929). Its brush, set solid by
    // AddObject, is cleared here.
    if (i == 18) o->BrushStyle = bsClear;  // the page frame
  }
}

}  // namespace quill::bench
