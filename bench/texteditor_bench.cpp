// The in-place editor with long texts: pasting 10 KB, 100 KB and 1 MB of
// plain text into an empty box, and typing one character at the end of a
// text of each length (and of a short one, the yardstick). The editor is a
// 600 x 400 box at 100 % on a test host, in the text tool's font (Arial,
// 100 points); every step ends with the repaint the window would make.
#include <benchmark/benchmark.h>

#include <string>

#include "easel/pxtextcontrol.h"
#include "platform/control/testhost.h"
#include "platform/gui/clipboardtext.h"

namespace quill {
namespace {

constexpr int kBoxWidth = 600, kBoxHeight = 400;

// Words of varying length with a line feed every 60 to 80 characters.
std::string Prose(size_t bytes) {
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do"};
  std::string text;
  text.reserve(bytes);
  size_t line = 0;
  for (int w = 0; text.size() < bytes; ++w) {
    text += words[w % 10];
    line += std::char_traits<char>::length(words[w % 10]);
    if (line > 60 + static_cast<size_t>(w % 20)) {
      text += '\n';
      line = 0;
    } else {
      text += ' ';
      ++line;
    }
  }
  text.resize(bytes);
  return text;
}

// An open editor as the easel makes it: visible on a host, the text tool's
// font, the text lent and laid out once.
struct TOpenEditor {
  TPxTextControl editor;
  TTestHost host{editor, kBoxWidth, kBoxHeight};

  explicit TOpenEditor(std::string text) {
    editor.SetBorderStyle(bsNone);
    TPxFont font;
    font.LogFont.SetFace("Arial");
    font.LogFont.Height = PointsToHeight(100);
    font.Color = 0x0000FF;
    editor.SetFont(font);
    editor.SetCharBrush({clWhite, bsClear});
    editor.SetVisible(true);
    host.focused = true;
    Lend(std::move(text));
  }
  void Lend(std::string text) {
    editor.SetText(std::move(text));
    editor.SetCharFormatIndices({});
    editor.SetCharFormats({});
    editor.PrepareText();
    host.PaintAll();
  }
};

std::string SizeLabel(int64_t bytes) {
  return bytes >= 1 << 20 ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

// Ctrl+V of `bytes` of plain text into an empty box, and the repaint.
void BM_EditorPaste(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  if (!SetClipboardText(Prose(bytes))) state.SkipWithError("no clipboard");
  TOpenEditor open{std::string()};
  for (auto _ : state) {
    state.PauseTiming();
    open.Lend(std::string());
    state.ResumeTiming();
    uint16_t key = 'V';
    open.editor.KeyDown(key, ssCtrl);
    open.host.PaintAll();
  }
  if (open.editor.TextLength() != static_cast<int>(bytes)) state.SkipWithError("the paste did not arrive whole");
  state.SetLabel(SizeLabel(state.range(0)));
}
BENCHMARK(BM_EditorPaste)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One character typed at the end of a text of `bytes`, with its repaint;
// the character is taken out again, untimed, before the next.
void BM_EditorTypeAtEnd(benchmark::State& state) {
  const auto bytes = static_cast<size_t>(state.range(0));
  TOpenEditor open{Prose(bytes)};
  open.editor.SetCaret(open.editor.TextLength());
  open.host.PaintAll();
  for (auto _ : state) {
    char c = 'x';
    open.editor.KeyPress(c);
    open.host.PaintAll();
    state.PauseTiming();
    uint16_t back = VK_BACK;
    open.editor.KeyDown(back, 0);
    open.host.PaintAll();
    state.ResumeTiming();
  }
  state.SetLabel(bytes < 1024 ? std::to_string(bytes) + " bytes" : SizeLabel(state.range(0)));
}
BENCHMARK(BM_EditorTypeAtEnd)
    ->Arg(100)
    ->Arg(10 << 10)
    ->Arg(100 << 10)
    ->Arg(200 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill
