// TPxTextControl::LayoutAndPaint: the box, the lines of the text with word
// wrap and paragraph alignment, and the drawing of the characters.
//
// Lines are laid out in page pixels, one at a time, in two passes over the
// same characters: a measuring pass finds where the line ends and how high
// it is, a drawing pass places and draws its characters. At a zoom other
// than 1 the characters are collected instead and drawn afterwards with the
// zoomed fonts at zoomed positions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/numbers.h"
#include "easel/pxtextcontrol.h"
#include "platform/gui/syscolors.h"

namespace quill {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kBlank = ' ';

// Control codes are measured and drawn as blanks.
char Printable(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= 30 || b == 127 ? kBlank : c;
}

int32_t ClampToInt(long double v) {
  if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(Trunc(v));
}

// A margin in percent; one that is no number or lies outside the box counts
// as the nearest sensible value.
long double MarginPercent(double m) {
  if (!std::isfinite(m)) return 0;
  return std::clamp<long double>(m, 0, 100);
}

// The font of a format record, its height multiplied by `zoom` (truncated,
// but never down to 0, which would ask for a default size).
TPxFont FontOf(const TPxCharFormat& f, long double zoom) {
  TPxFont font;
  font.LogFont.SetFace(FaceNameOf(f));
  int32_t height = f.Height;
  if (zoom != 1.0L && height != 0) {
    height = ClampToInt(height * zoom);
    if (height == 0) height = f.Height < 0 ? -1 : 1;
  }
  font.LogFont.Height = height;
  font.LogFont.Weight = (f.Style & fsBold) ? fwBold : fwNormal;
  font.LogFont.Italic = (f.Style & fsItalic) ? 1 : 0;
  font.LogFont.Underline = (f.Style & fsUnderline) ? 1 : 0;
  font.LogFont.StrikeOut = (f.Style & fsStrikeOut) ? 1 : 0;
  font.Color = f.Color;
  return font;
}

// The largest height, internal leading and descent of a line so far.
struct TLineMaxima {
  int32_t Height = 0;
  int32_t InternalLeading = 0;
  int32_t Descent = 0;
};

// A character kept for drawing after a zoomed layout: page-pixel position
// (x relative to the destination's x0 plus the box's, baseline likewise).
struct TCollected {
  int32_t X;
  int32_t Baseline;
  int32_t Index;
};

}  // namespace

class TPxTextControl::TLayout {
 public:
  TLayout(TPxTextControl& control, TPxCanvas& canvas, int x0, int y0, int width, int height)
      : c_(control), canvas_(canvas), plain_(canvas.Canvas()), x0_(x0), y0_(y0), width_(width), height_(height) {
    zoom_ = static_cast<long double>(control.zoom_) * control.DevicePixelRatio();
    zoomed_ = zoom_ != 1.0L;
    const long double w = width, h = height;
    const long double left = MarginPercent(c_.margins_[0]), top = MarginPercent(c_.margins_[1]);
    const long double right = MarginPercent(c_.margins_[2]), bottom = MarginPercent(c_.margins_[3]);
    li_ = static_cast<int32_t>(Trunc(w * left / 100)) + 1;
    ti_ = static_cast<int32_t>(Trunc(h * top / 100)) + 1;
    aw_ = static_cast<int32_t>(Trunc(w - w * right / 100 - w * left / 100)) - 2;
    ah_ = static_cast<int32_t>(Trunc(h - h * bottom / 100 - h * top / 100)) - 2;
    if (c_.lockFont_) controlFormat_ = c_.ControlFormat();
  }

  void Run();

 private:
  void DrawBox();
  void SetTextClip();
  // The format a character is laid out in: its own, or the control's in
  // lock-font mode.
  const TPxCharFormat& FormatOf(int index) const {
    return c_.lockFont_ ? controlFormat_ : c_.EffectiveFormat(index);
  }
  // Whether a line from `top` (page pixels below the text area's top),
  // `height` high, meets the clip rectangle, in destination pixels.
  bool MeetsClip(int32_t top, int32_t height) const;
  // Whether a line from `top` lies wholly below the clip rectangle.
  bool BelowClip(int32_t top) const { return y0_ + (static_cast<long double>(ti_) + top) * zoom_ >= clip_.Bottom; }
  // The font and brush of a character for measuring or drawing.
  void Select(int index, bool zoomedFont, bool selected);
  void Measure(int index);
  // What is drawn for the cluster that starts at `index`: its bytes, or for
  // a cluster of one byte that byte, a control code as a blank (kept in
  // `single`).
  std::string_view Glyphs(int index, char& single) const;
  // Draws a character, or keeps it for the zoomed drawing.
  void Emit(int index, int x, int baseline);
  void DrawChar(int index, int x, int baseline);
  // Blanks in the selected font from x up to (not including) right.
  void FillWithBlanks(int x, int right, int baseline);
  void DrawCollected();
  void PlaceCaret(int x, int top, int height);
  bool Live() const { return c_.visible_ && c_.Host() != nullptr && c_.autoGrow_; }
  void Grow(int32_t height);

  TPxTextControl& c_;
  TPxCanvas& canvas_;
  TPlatformCanvas& plain_;
  const int x0_, y0_, width_, height_;
  long double zoom_;
  bool zoomed_;
  int32_t li_, ti_, aw_, ah_;
  TRect clip_;
  std::vector<TCollected> collected_;
  bool caretPlaced_ = false;
  TPxCharFormat controlFormat_{};
};

void TPxTextControl::LayoutAndPaint(TPxCanvas& canvas, int x0, int y0, int width, int height) {
  if (width <= 1 || height <= 1) return;
  TLayout(*this, canvas, x0, y0, width, height).Run();
}

void TPxTextControl::TLayout::DrawBox() {
  TPxPen& pen = canvas_.Pen();
  pen.SetWidth(1);
  plain_.Font().Color = c_.font_.Color;
  pen.SetColor(c_.font_.Color);
  pen.SetStyle(c_.borderPen_.Style);
  if (!c_.drawingAlpha_) pen.SetColor(c_.borderPen_.Color);
  canvas_.Brush().SetColor(c_.boxBrush_.Color);
  canvas_.Brush().SetStyle(c_.boxBrush_.Style);
  const auto right = static_cast<int>(x0_ + Round(static_cast<long double>(width_) * zoom_));
  const auto bottom = static_cast<int>(y0_ + Round(static_cast<long double>(height_) * zoom_));
  canvas_.Rectangle(x0_, y0_, right, bottom);
  pen.SetStyle(psSolid);
}

void TPxTextControl::TLayout::SetTextClip() {
  // The text area in destination pixels, kept inside the box drawn.
  const auto scaled = [&](int32_t v) { return static_cast<int>(Trunc(static_cast<long double>(v) * zoom_)); };
  const TRect area{x0_ + scaled(li_), y0_ + scaled(ti_), x0_ + scaled(li_ + std::max(aw_, 0)),
                   y0_ + scaled(ti_ + std::max(ah_, 0))};
  const TRect box{x0_, y0_, x0_ + scaled(width_), y0_ + scaled(height_)};
  clip_ = Intersect(area, box);
  plain_.SetClipRect(clip_);
}

bool TPxTextControl::TLayout::MeetsClip(int32_t top, int32_t height) const {
  const long double from = y0_ + (static_cast<long double>(ti_) + top) * zoom_;
  const long double to = from + static_cast<long double>(height) * zoom_;
  return to > clip_.Top && from < clip_.Bottom;
}

void TPxTextControl::TLayout::Select(int index, bool zoomedFont, bool selected) {
  const TPxCharFormat& format = FormatOf(index);
  TPxFont font = FontOf(format, zoomedFont ? zoom_ : 1.0L);
  TCanvasBrush& brush = plain_.Brush();
  if (c_.drawingAlpha_) {
    // Everything in the canvas's current colours.
    font.Color = plain_.Font().Color;
  } else {
    brush.Color = format.BackColor;
    if (selected) {
      font.Color = ColorToRGB(font.Color) ^ 0xFFFFFF;
      brush.Color = ColorToRGB(format.BackColor) ^ 0xFFFFFF;
    }
  }
  // Text takes any brush but a clear one as an opaque background.
  brush.Style = selected || format.BackBrushStyle != bsClear ? bsSolid : bsClear;
  plain_.Font() = font;
}

std::string_view TPxTextControl::TLayout::Glyphs(int index, char& single) const {
  const size_t at = static_cast<size_t>(index);
  const int next = c_.NextCluster(index);
  if (next - index > 1) return std::string_view(c_.text_).substr(at, static_cast<size_t>(next - index));
  single = Printable(c_.text_[at]);
  return std::string_view(&single, 1);
}

void TPxTextControl::TLayout::Measure(int index) {
  TCharCache& entry = c_.cache_[static_cast<size_t>(index)];
  if (entry.Measured) return;
  TFontMeasures& font = c_.MeasuresOf(FormatOf(index));
  const bool fixed = c_.fixedLineHeight_ != 0;
  const bool needMetrics = !fixed && !font.MetricsKnown;
  if (!c_.IsClusterStart(index)) {
    // The rest of a cluster: no width of its own, the line metrics of its font.
    entry.Width = 0;
    if (needMetrics) Select(index, false, false);
  } else {
    // Asked of the font engine once per font and character.
    char single = 0;
    const std::string_view glyphs = Glyphs(index, single);
    int32_t* width = nullptr;
    if (glyphs.size() == 1) {
      const auto code = static_cast<unsigned char>(glyphs[0]);
      if (font.WidthKnown[code]) width = &font.Width[code];
    } else if (const auto known = font.ClusterWidth.find(std::string(glyphs)); known != font.ClusterWidth.end()) {
      width = &known->second;
    }
    if (width == nullptr || needMetrics) Select(index, false, false);
    if (width == nullptr) {
      const int32_t measured = plain_.TextWidth(glyphs);
      if (glyphs.size() == 1) {
        const auto code = static_cast<unsigned char>(glyphs[0]);
        font.Width[code] = measured;
        font.WidthKnown[code] = true;
        width = &font.Width[code];
      } else {
        width = &font.ClusterWidth.emplace(std::string(glyphs), measured).first->second;
      }
    }
    entry.Width = *width;
  }
  if (needMetrics) {
    const TTextMetric m = plain_.TextMetrics();
    font.Height = m.Height;
    font.InternalLeading = std::abs(m.InternalLeading);
    font.Descent = std::abs(m.Descent);
    font.MetricsKnown = true;
  }
  if (fixed) {
    entry.Height = std::abs(c_.fixedLineHeight_);
    entry.InternalLeading = 0;
    entry.Descent = 0;
  } else {
    entry.Height = font.Height;
    entry.InternalLeading = font.InternalLeading;
    entry.Descent = font.Descent;
  }
  entry.Measured = true;
  ++c_.measureCount_;
}

void TPxTextControl::TLayout::Emit(int index, int x, int baseline) {
  // A cluster is drawn whole at its first byte.
  if (!c_.IsClusterStart(index)) return;
  if (zoomed_) {
    collected_.push_back(TCollected{x, baseline, index});
    return;
  }
  DrawChar(index, x, baseline);
}

void TPxTextControl::TLayout::DrawChar(int index, int x, int baseline) {
  const bool selected = index >= c_.selStart_ && index < c_.selEnd_;
  Select(index, zoomed_, selected);
  char single = 0;
  plain_.TextOut(x, baseline, Glyphs(index, single));
}

void TPxTextControl::TLayout::FillWithBlanks(int x, int right, int baseline) {
  const TRect gap = Intersect(clip_, TRect{x, clip_.Top, right, clip_.Bottom});
  if (gap.IsEmpty()) return;
  plain_.SetClipRect(gap);
  plain_.FillWithSpaces(x, right, baseline);
  plain_.SetClipRect(clip_);
}

void TPxTextControl::TLayout::PlaceCaret(int x, int top, int height) {
  c_.caretX_ = x;
  c_.caretTop_ = top;
  c_.caretHeight_ = height;
  caretPlaced_ = true;
}

// `height` is in destination pixels, device pixels in a window; the
// editor's size is logical.
void TPxTextControl::TLayout::Grow(int32_t height) {
  height = std::clamp(c_.Device().LogicalCover(TRect{0, 0, 1, std::max(height, 0)}).Bottom, 0, 32767);
  if (height <= c_.ClientHeight()) return;
  c_.SetBounds(c_.Width(), height + 2 * c_.BorderWidth());
  if (c_.OnResize) c_.OnResize(&c_);
}

void TPxTextControl::TLayout::Run() {
  // The canvas as the caller left it, given back at the end.
  const TCanvasBrush savedBrush = plain_.Brush();
  const TPxFont savedFont = plain_.Font();
  const TTextAlign savedAlign = plain_.TextAlign();
  const std::optional<TRect> savedClip = plain_.ClipRect();
  const bool savedOneColour = plain_.TextInOneColour();
  const TColor savedPenColor = canvas_.Pen().Color();
  const double savedPenWidth = canvas_.Pen().Width();
  const TPenStyle savedPenStyle = canvas_.Pen().Style();
  const TColor savedBrushColor = canvas_.Brush().Color();
  const TBrushStyle savedBrushStyle = canvas_.Brush().Style();

  DrawBox();
  SetTextClip();
  plain_.SetTextAlign(taBaseline);
  plain_.SetTextInOneColour(c_.drawingAlpha_);

  const std::string& text = c_.text_;
  const int length = c_.TextLength();
  // Text lent without PrepareText, or a table changed behind the control's
  // back, must not make the layout read outside the table.
  if (!c_.FormatsConsistent()) {
    c_.RepairFormats();
    c_.ClearCaches(0);
  }
  if (c_.cache_.size() != text.size() + 1) c_.SizeBuffers();

  // The caret of an empty text: the top-left of the text area, a line of
  // the control font high.
  {
    int32_t lineHeight = std::abs(c_.fixedLineHeight_);
    if (lineHeight == 0) {
      plain_.Font() = c_.font_;
      lineHeight = plain_.TextMetrics().Height;
    }
    caretPlaced_ = false;
    c_.caretX_ = li_;
    c_.caretTop_ = ti_;
    c_.caretHeight_ = lineHeight;
  }

  const int caret = c_.caret_;
  const bool live = Live();
  int lineStart = 0;
  int32_t lineTop = 0;
  int lastMeasured = -1;
  TLineMaxima maxima;
  bool stopped = false;
  // Below the box the layout goes on only as far as the caret needs: its
  // own line, for where it stands, and the line after it, for Down.
  bool cut = false;
  int linesAfterCaret = 0;

  while (lineStart < length) {
    if (!live && caretPlaced_ && linesAfterCaret >= 1 && BelowClip(lineTop)) {
      cut = true;
      break;
    }
    const bool caretBeforeLine = caretPlaced_;
    // --- measuring pass -----------------------------------------------------
    if (lastMeasured >= 0) {
      const TCharCache& last = c_.cache_[static_cast<size_t>(lastMeasured)];
      maxima = TLineMaxima{last.Height, last.InternalLeading, last.Descent};
    }
    int32_t x = 0;
    int end = length;
    for (int i = lineStart;; ++i) {
      if (i >= length) {
        end = length;
        break;
      }
      Measure(i);
      lastMeasured = i;
      TCharCache& entry = c_.cache_[static_cast<size_t>(i)];
      maxima.Height = std::max(maxima.Height, entry.Height);
      maxima.InternalLeading = std::max(maxima.InternalLeading, entry.InternalLeading);
      maxima.Descent = std::max(maxima.Descent, entry.Descent);
      entry.X = x;  // the widths before it on the line, for now
      if (text[static_cast<size_t>(i)] == kLineFeed) {
        end = i + 1;
        break;
      }
      if (static_cast<int64_t>(x) + entry.Width + 2 >= aw_) {
        // After the last blank that is not the line's first character, or
        // between ideographs where that comes later, or else before the
        // character that does not fit.
        end = i;
        for (int k = i; k > lineStart; --k) {
          const bool afterBlank = k - 1 > lineStart && text[static_cast<size_t>(k - 1)] == kBlank;
          if ((afterBlank && c_.IsClusterStart(k)) || c_.IdeographicBreakBefore(k)) {
            end = k;
            break;
          }
        }
        break;
      }
      x += entry.Width;
    }
    if (end == lineStart) {
      // A single character wider than the line: nothing more fits anywhere.
      stopped = true;
      break;
    }

    // --- alignment ------------------------------------------------------------
    const int last = end - 1;
    int e = last;
    if (text[static_cast<size_t>(e)] == kLineFeed) --e;
    if (e >= lineStart && text[static_cast<size_t>(e)] == kBlank) --e;
    const int64_t r = e >= lineStart ? static_cast<int64_t>(c_.cache_[static_cast<size_t>(e)].X) +
                                           c_.cache_[static_cast<size_t>(e)].Width
                                     : 0;
    const bool paragraphEnd = end == length || text[static_cast<size_t>(last)] == kLineFeed;
    int64_t offset = 0;
    long double factor = 1;
    switch (c_.EffectiveAlignment(last)) {
      case taRightJustify: offset = aw_ - r - 1; break;
      case taCenter: offset = (aw_ - r) / 2; break;
      case taJustify:
        if (!paragraphEnd) factor = static_cast<long double>(aw_) / static_cast<long double>(r + 1);
        break;
      default: break;
    }

    // --- drawing pass -----------------------------------------------------------
    const int32_t baseline = y0_ + ti_ + lineTop + maxima.Height - maxima.InternalLeading;
    if (live && static_cast<int64_t>(baseline) + maxima.Descent > y0_ + ti_ + ah_) {
      Grow(ClampToInt((static_cast<long double>(baseline - y0_) + maxima.Descent + maxima.Height) * zoom_));
      stopped = true;
      break;
    }
    const int32_t top = ti_ + lineTop;
    // Lines outside the clip rectangle are placed but not drawn.
    const bool drawn = MeetsClip(lineTop, maxima.Height);
    const auto xOf = [&](int i) {
      return static_cast<int32_t>(Trunc(static_cast<long double>(c_.cache_[static_cast<size_t>(i)].X) * factor) +
                                  offset);
    };
    int32_t xi = xOf(lineStart);
    for (int i = lineStart; i < end; ++i) {
      TCharCache& entry = c_.cache_[static_cast<size_t>(i)];
      const int32_t next = i + 1 < end ? xOf(i + 1) : 0;
      entry.X = li_ + xi;
      entry.Top = top;
      if (i == caret && !caretPlaced_) PlaceCaret(entry.X, top, maxima.Height);
      if (drawn) {
        Emit(i, x0_ + li_ + xi, baseline);
        // The widened gaps of a justified line carry the character's
        // background and underline on to the next one.
        if (factor != 1 && !zoomed_ && i + 1 < end && next > xi + entry.Width)
          FillWithBlanks(x0_ + li_ + xi + entry.Width, x0_ + li_ + next, baseline);
      }
      xi = next;
    }
    if (caret == end && end == length && !caretPlaced_ && text[static_cast<size_t>(last)] != kLineFeed) {
      const TCharCache& lastEntry = c_.cache_[static_cast<size_t>(last)];
      PlaceCaret(lastEntry.X + lastEntry.Width, top, maxima.Height);
    }

    lineTop += maxima.Height + c_.extraLineSpacing_;
    lineStart = end;
    if (caretBeforeLine) ++linesAfterCaret;
  }
  // Entries 0 .. laidOut - 1 hold positions of this layout.
  size_t laidOut = static_cast<size_t>(lineStart);

  // The end position: where a character typed at the end would go.
  if (!stopped && !cut && length > 0) {
    TCharCache& endEntry = c_.cache_[static_cast<size_t>(length)];
    const TCharCache& last = c_.cache_[static_cast<size_t>(length - 1)];
    if (text.back() == kLineFeed) {
      // An empty last line after a final line feed, aligned as that line feed.
      const int32_t height = c_.cache_[static_cast<size_t>(lastMeasured)].Height;
      int64_t offset = 0;
      switch (c_.EffectiveAlignment(length - 1)) {
        case taRightJustify: offset = aw_ - 1; break;
        case taCenter: offset = aw_ / 2; break;
        default: break;
      }
      endEntry.X = static_cast<int32_t>(li_ + offset);
      endEntry.Top = ti_ + lineTop;
      if (!caretPlaced_ && caret == length) PlaceCaret(endEntry.X, endEntry.Top, height);
    } else {
      endEntry.X = last.X + last.Width;
      endEntry.Top = last.Top;
    }
    laidOut = c_.cache_.size();
  } else if (length == 0) {
    c_.cache_[0].X = li_;
    c_.cache_[0].Top = ti_;
    laidOut = 1;
  } else if (stopped && !caretPlaced_ && length > 0 && lineStart < length) {
    // Layout stopped before the caret: it stays at the start of the line
    // that could not be laid out.
    PlaceCaret(li_, ti_ + lineTop, maxima.Height);
  }

  c_.laidOut_ = laidOut;
  if (zoomed_) DrawCollected();

  if (zoomed_) {
    // Positions in destination pixels.
    const auto scale = [&](int32_t v) { return ClampToInt(static_cast<long double>(v) * zoom_); };
    for (size_t i = 0; i < laidOut; ++i) {
      c_.cache_[i].X = scale(c_.cache_[i].X);
      c_.cache_[i].Top = scale(c_.cache_[i].Top);
    }
    c_.caretX_ = scale(c_.caretX_);
    c_.caretTop_ = scale(c_.caretTop_);
    c_.caretHeight_ = scale(c_.caretHeight_);
  }

  if (live && !stopped) {
    const int64_t caretBottom = static_cast<int64_t>(c_.caretTop_) + c_.caretHeight_;
    if (caretBottom > Trunc(static_cast<long double>(ah_) * zoom_))
      Grow(ClampToInt(caretBottom + static_cast<long double>(maxima.Descent) * zoom_));
  }

  plain_.SetTextAlign(savedAlign);
  plain_.SetClipRect(savedClip);
  plain_.SetTextInOneColour(savedOneColour);
  canvas_.Pen().SetColor(savedPenColor);
  canvas_.Pen().SetWidth(savedPenWidth);
  canvas_.Pen().SetStyle(savedPenStyle);
  canvas_.Brush().SetColor(savedBrushColor);
  canvas_.Brush().SetStyle(savedBrushStyle);
  plain_.Font() = savedFont;
  plain_.Brush() = savedBrush;
}

void TPxTextControl::TLayout::DrawCollected() {
  const auto scaledX = [&](int32_t x) { return x0_ + ClampToInt(static_cast<long double>(x - x0_) * zoom_); };
  const auto scaledY = [&](int32_t y) { return y0_ + ClampToInt(static_cast<long double>(y - y0_) * zoom_); };
  for (size_t n = 0; n < collected_.size(); ++n) {
    const TCollected& item = collected_[n];
    const int x = scaledX(item.X), y = scaledY(item.Baseline);
    const bool selected = item.Index >= c_.selStart_ && item.Index < c_.selEnd_;
    Select(item.Index, true, selected);
    // Blanks under the character up to the next one on the line, so that
    // backgrounds and underlines run through the gaps rounding leaves.
    if (n + 1 < collected_.size() && collected_[n + 1].Baseline == item.Baseline) {
      const int next = scaledX(collected_[n + 1].X);
      if (next > x) FillWithBlanks(x, next, y);
    }
    char single = 0;
    plain_.TextOut(x, y, Glyphs(item.Index, single));
  }
}

}  // namespace quill
