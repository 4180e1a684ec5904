// Laying out and drawing a 2,000-character text of several formats, as the
// easel draws a text object (a fresh control, every character measured) and
// as the editor repaints after one typed character (measurements cached up
// to the new character).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "easel/pxcanvas.h"
#include "easel/pxtextcontrol.h"

namespace quill {
namespace {

constexpr int kChars = 2000;
constexpr int kBoxWidth = 900, kBoxHeight = 1400;  // page pixels
constexpr double kFitZoom = 0.27;                  // an A4 page fitted into a window

TPxCharFormat Format(int32_t height, uint8_t style, TColor color, uint8_t alignment) {
  TPxCharFormat f{};
  SetFaceName(f, "Liberation Sans");
  f.Height = height;
  f.Style = style;
  f.Color = color;
  f.BackColor = clWhite;
  f.BackBrushStyle = bsClear;
  f.Alignment = alignment;
  return f;
}

// Words of varying length in runs of five formats, a paragraph every 300
// characters, every fourth paragraph justified.
void LendText(TPxTextControl& c) {
  const std::vector<TPxCharFormat> formats{
      Format(-16, 0, clBlack, taLeftJustify),        Format(-16, fsBold, clMaroon, taLeftJustify),
      Format(-24, fsItalic, clNavy, taLeftJustify),  Format(-16, fsUnderline, clGreen, taLeftJustify),
      Format(-16, 0, clBlack, taJustify),
  };
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
  std::string text;
  std::vector<int32_t> which;
  int word = 0;
  while (static_cast<int>(text.size()) < kChars) {
    const int run = (word / 3) % 4;
    const bool justified = (text.size() / 300) % 4 == 3;
    for (const char* p = words[word % 10]; *p != 0; ++p) {
      text += *p;
      which.push_back(justified ? 4 : run);
    }
    text += (text.size() % 300 < 8 && text.size() > 8) ? '\n' : ' ';
    which.push_back(justified ? 4 : run);
    ++word;
  }
  text.resize(kChars);
  which.resize(kChars);
  c.SetText(text);
  c.SetCharFormatIndices(which);
  c.SetCharFormats(formats);
  c.PrepareText();
  c.SetMargins({3, 3, 3, 3});
  c.SetBoxBrush({clWhite, bsSolid});
}

void BM_TextLayoutFull(benchmark::State& state) {
  const double zoom = state.range(0) == 0 ? 1.0 : kFitZoom;
  TPxBitmap page(static_cast<int>(kBoxWidth * zoom) + 2, static_cast<int>(kBoxHeight * zoom) + 2, pxpf24RGB);
  TPlatformCanvas plain(page);
  TPxCanvas canvas(plain, false, false);
  TPxTextControl c;
  LendText(c);
  c.SetZoom(zoom);
  for (auto _ : state) {
    c.ClearCaches(0);
    c.LayoutAndPaint(canvas, 0, 0, kBoxWidth, kBoxHeight);
  }
  state.SetLabel(zoom == 1.0 ? "zoom 1" : "fit zoom 0.27");
}
BENCHMARK(BM_TextLayoutFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One character typed at the end, then the repaint's layout; the character
// is taken out again so every iteration types onto the same text.
void BM_TextLayoutAfterTyping(benchmark::State& state) {
  TPxBitmap page(kBoxWidth + 2, kBoxHeight + 2, pxpf24RGB);
  TPlatformCanvas plain(page);
  TPxCanvas canvas(plain, false, false);
  TPxTextControl c;
  LendText(c);
  c.LayoutAndPaint(canvas, 0, 0, kBoxWidth, kBoxHeight);
  const int64_t measuredBefore = c.MeasureCount();
  for (auto _ : state) {
    c.SetCaret(c.TextLength());
    c.InsertChar('x');
    c.LayoutAndPaint(canvas, 0, 0, kBoxWidth, kBoxHeight);
    c.DeleteChar(c.TextLength() - 1);
  }
  state.counters["measured_per_iteration"] =
      static_cast<double>(c.MeasureCount() - measuredBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TextLayoutAfterTyping)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill
