// The in-place editor driven headless through the test host: typing, keys,
// formatting, the mouse, painting with the caret, and the clipboard.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <random>
#include <tuple>
#include <utility>

#include "easel/pxtextcontrol_clipboard.h"
#include "easel/pxvectview.h"
#include "platform/control/testhost.h"
#include "platform/gui/clipboardtext.h"
#include "platform/gui/unicodetext.h"
#include "textcontrol_fixture.h"

namespace quill {
namespace {

using testing::Format;

constexpr uint16_t VK_F2 = VK_F1 + 1;

// An editor of 300 × 120 pixels at zoom 1 on a test host, with a text.
class Editor : public ::testing::Test {
 protected:
  Editor() : host(c, 300, 120) { c.SetBorderStyle(bsNone); }

  void Open(const std::string& text, std::vector<TPxCharFormat> formats = {Format(-12)},
            std::vector<int32_t> which = {}) {
    testing::Lend(c, text, formats, std::move(which));
    c.SetVisible(true);
    host.focused = true;
    host.PaintAll();
  }
  void Key(uint16_t key, TShiftState shift = 0) {
    c.KeyDown(key, shift);
    host.PaintAll();
  }
  void Type(const std::string& text) {
    c.TypeText(text);
    host.PaintAll();
  }
  std::string Text() const { return std::string(c.Text()); }

  TPxTextControl c;
  TTestHost host;
};

TEST_F(Editor, TypingIntoANeverSetTextUsesTheObjectsFont) {
  TPxVectView view;
  view.Object(TPxVectView::kTemplate)->Kind = pxvkText;
  TPxLogFont font;
  font.SetFace("Liberation Sans");
  font.Height = -17;
  view.Object(TPxVectView::kTemplate)->Font = font;
  view.Object(TPxVectView::kTemplate)->PenColor = clRed;
  const int h = view.AddObject();
  ASSERT_FALSE(view.Object(h)->Text.has_value());
  view.OpenTextEditor(h);
  ASSERT_EQ(view.EditedObject(), h);
  TTestHost editorHost(view.TextEditor(), 200, 80);
  for (char ch : std::string("Hi")) view.TextEditor().KeyPress(ch);
  view.CloseTextEditor();
  const TPxVObject& o = *view.Object(h);
  EXPECT_EQ(o.Text, std::optional<std::string>("Hi"));
  ASSERT_EQ(o.CharFormats.size(), 1u);
  EXPECT_EQ(o.CharFormats[0].Height, -17);
  EXPECT_EQ(o.CharFormats[0].Color, clRed);
  EXPECT_EQ(o.CharFormats[0].UseCount, 2);
  EXPECT_EQ(o.CharFormatIndices, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(view.EditedObject(), -1);
}

TEST_F(Editor, TypingInsertsOrOverwritesPrintableCodesOnly) {
  Open("abc");
  c.SetCaret(1);
  Type("X");
  EXPECT_EQ(Text(), "aXbc");
  for (char code : {'\t', '\x01', '\x1F', '\x7F', '\r', '\n'}) {
    char k = code;
    c.KeyPress(k);
  }
  Key(VK_TAB);
  EXPECT_EQ(Text(), "aXbc");
  EXPECT_GT(host.repaints, 0);  // every character message repaints at once
  Key(VK_INSERT);
  EXPECT_FALSE(c.InsertMode());
  Type("YZW");
  EXPECT_EQ(Text(), "aXYZW");
  c.SetSelection(0, 2);
  Type("-");
  EXPECT_EQ(Text(), "-ZW");  // the selection goes, then overwrite takes the Y
}

// Words of many scripts, as the characters a reader sees in them.
struct TScriptWord {
  const char* name;
  std::vector<std::string> characters;
  bool oneWord = true;  // false: each character is a word of its own
  std::string Word() const {
    std::string word;
    for (const std::string& c : characters) word += c;
    return word;
  }
};

const TScriptWord kScriptWords[] = {
    {"Polish", {"Ł", "ó", "d", "ź"}},
    {"Russian", {"П", "р", "и", "в", "е", "т"}},
    {"Greek", {"Α", "θ", "ή", "ν", "α"}},
    {"Chinese", {"東", "京"}, false},
    {"Japanese", {"こ", "ん", "に", "ち", "は"}, false},
    {"emoji with a skin tone", {"\U0001F44D\U0001F3FD", "\U0001F44B\U0001F3FF"}, false},
    {"flag", {"\U0001F1F5\U0001F1F1", "\U0001F1EF\U0001F1F5"}, false},
    {"family joined by ZWJ", {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "!"}, false},
    {"e with a combining accent", {"e\u0301", "e\u0301", "t"}},
    // Drawn letter by letter, left to right, for now; kept and edited all the same.
    {"Arabic", {"م", "ر", "ح", "ب", "ا"}},
    {"Hebrew with points", {"\u05E9\u05C1\u05B8", "\u05DC", "\u05D5\u05B9", "\u05DD"}},
};

// Typed as two words: the caret steps one character at a time both ways,
// Ctrl+arrows stop at the words (WordMovesInEveryScript has the scripts
// whose characters are words), Shift+Right selects one character, and
// Backspace and Delete take one character; copied and pasted through the
// clipboard, the text comes back exactly.
TEST_F(Editor, EveryScriptIsEditedOneCharacterAtATime) {
  for (const TScriptWord& script : kScriptWords) {
    SCOPED_TRACE(script.name);
    const std::string word = script.Word();
    const std::string text = word + " " + word;
    Open("");
    Type(text);
    ASSERT_EQ(Text(), text);
    std::vector<int> stops{0};
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& c : script.characters) stops.push_back(stops.back() + static_cast<int>(c.size()));
      if (pass == 0) stops.push_back(stops.back() + 1);
    }
    ASSERT_EQ(c.Caret(), stops.back());
    std::vector<int> left{c.Caret()};
    while (c.Caret() > 0 && left.size() <= stops.size()) {
      Key(VK_LEFT);
      left.push_back(c.Caret());
    }
    EXPECT_EQ(left, std::vector<int>(stops.rbegin(), stops.rend()));
    std::vector<int> right{c.Caret()};
    while (c.Caret() < c.TextLength() && right.size() <= stops.size()) {
      Key(VK_RIGHT);
      right.push_back(c.Caret());
    }
    EXPECT_EQ(right, stops);

    if (script.oneWord) {
      const int second = static_cast<int>(word.size()) + 1;
      Key(VK_LEFT, ssCtrl);
      EXPECT_EQ(c.Caret(), second);
      Key(VK_LEFT, ssCtrl);
      EXPECT_EQ(c.Caret(), 0);
      Key(VK_RIGHT, ssCtrl);
      EXPECT_EQ(c.Caret(), second - 1);
      Key(VK_RIGHT, ssCtrl);  // not past the last character, before all of it
      EXPECT_EQ(c.Caret(), stops[stops.size() - 2]);
    }

    c.SetCaret(0);
    Key(VK_RIGHT, ssShift);
    EXPECT_EQ(std::make_pair(c.SelStart(), c.SelEnd()), std::make_pair(0, stops[1]));

    Key('A', ssCtrl);
    Key('C', ssCtrl);
    EXPECT_EQ(ClipboardText(), std::optional<std::string>(text));
    c.SetSelection(0, 0);  // the caret after the text
    Key('V', ssCtrl);
    EXPECT_EQ(Text(), text + text);
    Key(VK_BACK);
    EXPECT_EQ(Text(), text + text.substr(0, text.size() - script.characters.back().size()));
    c.SetCaret(0);
    Key(VK_DELETE);
    EXPECT_EQ(Text().substr(0, text.size() - script.characters.front().size()), text.substr(script.characters.front().size()));
  }
}

// The editor with the boundaries it keeps through edits in view.
struct TBoundaryProbe : TPxTextControl {
  using TPxTextControl::Clusters;
  using TPxTextControl::IdeographicBreakBefore;
  using TPxTextControl::InsertText;
};

// After each edit the editor finds the boundaries afresh only around it;
// they are always those of the whole text: random typing, deleting and
// replacing of characters of many scripts, line feeds, CRs, combining
// accents, halves of flags and ZWJ sequences, at random places.
TEST(EditorBoundaries, StayThoseOfTheWholeTextThroughEdits) {
  const std::string pieces[] = {"a",  " ",  "\n", "\r\n", "\r", "東", "京", "は", "。", "Ł", "\u0301", "\U0001F1F5",
                                "\U0001F1F1", "\U0001F468", "\u200D", "\U0001F469", "\u3000", "(", "\u300C"};
  std::mt19937 random(40);
  const auto below = [&](size_t n) { return static_cast<int>(random() % n); };
  TBoundaryProbe c;
  TTestHost host(c, 300, 120);
  testing::Lend(c, "東京 a\nb\r\nは\U0001F1F5\U0001F1F1", {Format(-12)});
  c.SetVisible(true);
  host.PaintAll();
  for (int step = 0; step < 400; ++step) {
    const int length = c.TextLength();
    c.SetSelection(0, 0);
    c.SetCaret(c.ClusterStart(below(static_cast<size_t>(length) + 1)));
    uint16_t key = 0;
    switch (below(4)) {
      case 0: key = VK_BACK; break;
      case 1: key = VK_DELETE; break;
      case 2: {
        const int start = c.ClusterStart(below(static_cast<size_t>(length) + 1));
        c.SetSelection(start, c.NextCluster(c.NextCluster(start)));
        [[fallthrough]];
      }
      default: {
        std::string typed;
        for (int n = below(3) + 1; n > 0; --n) typed += pieces[below(std::size(pieces))];
        if (typed.find_first_of("\r\n") != std::string::npos) {
          // Line ends arrive with the Enter key; a CR only in pasted text.
          c.DeleteSelection();
          c.InsertText(typed);
        } else {
          c.TypeText(typed);
        }
      }
    }
    if (key != 0) c.KeyDown(key, 0);
    if (step % 7 == 0) host.PaintAll();
    const std::string text(c.Text());
    ASSERT_TRUE(IsValidUtf8(text)) << "step " << step << " " << ::testing::PrintToString(text);
    ASSERT_EQ(c.Clusters(), GraphemeBoundaries(text)) << "step " << step << " " << ::testing::PrintToString(text);
    const std::vector<size_t> breaks = IdeographicBreaks(text);
    for (size_t i = 0; i <= text.size(); ++i)
      ASSERT_EQ(c.IdeographicBreakBefore(static_cast<int>(i)), std::binary_search(breaks.begin(), breaks.end(), i))
          << "step " << step << " byte " << i;
  }
}

TEST_F(Editor, BackspaceAtTheStartAndDeleteAtTheEndDoNothing) {
  Open("ab");
  Key(VK_BACK);
  EXPECT_EQ(Text(), "ab");
  c.SetCaret(2);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), "ab");
  Key(VK_BACK);
  EXPECT_EQ(Text(), "a");
  EXPECT_EQ(c.Caret(), 1);
  c.SetCaret(0);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), "");
}

TEST_F(Editor, EnterInsertsALineFeedAndReachesTheKeyHook) {
  Open("ab");
  c.SetCaret(1);
  std::vector<uint16_t> hooked;
  c.OnKeyDown = [&](TPxView*, uint16_t& key, TShiftState) { hooked.push_back(key); };
  Key(VK_RETURN);
  EXPECT_EQ(Text(), "a\nb");
  EXPECT_EQ(hooked, std::vector<uint16_t>{VK_RETURN});
  EXPECT_GT(c.CharLineTop(2), c.CharLineTop(0));
}

TEST_F(Editor, WordMoves) {
  Open("hello big  world");
  c.SetCaret(6);
  Key(VK_RIGHT, ssCtrl);
  EXPECT_EQ(c.Caret(), 9);  // the blank after "big"
  Key(VK_RIGHT, ssCtrl);
  EXPECT_EQ(c.Caret(), 15);  // last word: before its last character
  Key(VK_RIGHT, ssCtrl);
  EXPECT_EQ(c.Caret(), 15);
  Key(VK_LEFT, ssCtrl);
  EXPECT_EQ(c.Caret(), 11);
  Key(VK_LEFT, ssCtrl);
  EXPECT_EQ(c.Caret(), 6);
  Key(VK_LEFT, ssCtrl);
  EXPECT_EQ(c.Caret(), 0);
  Key(VK_LEFT);
  EXPECT_EQ(c.Caret(), 0);
}

// Texts as the characters a reader sees in them; stops and selections are
// counted in those characters. Blanks part words as ever; where no blank
// does, Unicode's word boundaries of text beyond ASCII do: letters next to
// punctuation, each ideograph, each emoji. Each move steps one character at
// least, and a word right stops before the last character.
struct TWordCase {
  const char* name;
  std::vector<std::string> characters;
  std::vector<int> right;  // Ctrl+Right from the start, until the caret stays
  std::vector<int> left;   // Ctrl+Left from the end, down to 0
  std::vector<std::tuple<int, int, int>> doubleClicks;  // on character, selected from, to
};

const TWordCase kWordCases[] = {
    {"Polish with punctuation",
     {"Ł", "ó", "d", "ź", ",", " ", "K", "r", "a", "k", "ó", "w", "—", "G", "d", "a", "ń", "s", "k"},
     {4, 12, 13, 18},
     {13, 12, 6, 4, 0},
     {{2, 0, 4}, {4, 4, 5}, {10, 6, 12}, {12, 12, 13}, {13, 13, 19}, {5, 4, 5}}},
    {"Russian joined by a dash", {"П", "р", "и", "в", "е", "т", "—", "м", "и", "р"}, {6, 7, 9}, {7, 6, 0},
     {{0, 0, 6}, {6, 6, 7}, {8, 7, 10}}},
    {"Greek in guillemets", {"«", "Α", "θ", "ή", "ν", "α", "»", " ", "Σ", "π", "ά", "ρ", "τ", "η"}, {1, 6, 13},
     {8, 6, 1, 0}, {{0, 0, 1}, {3, 1, 6}, {6, 6, 7}, {11, 8, 14}}},
    {"Chinese", {"東", "京", "大", "学", "，", "北", "京"}, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0},
     {{0, 0, 1}, {2, 2, 3}, {4, 4, 5}, {6, 6, 7}}},
    {"Chinese with an ideographic space", {"東", "京", "\u3000", "大", "学"}, {1, 4}, {4, 3, 1, 0},
     {{1, 1, 2}, {3, 3, 4}}},
    {"Japanese: a word of katakana, then hiragana", {"カ", "タ", "カ", "ナ", "と", "ひ", "ら"}, {4, 5, 6},
     {6, 5, 4, 0}, {{2, 0, 4}, {4, 4, 5}, {6, 6, 7}}},
    {"emoji with skin tones", {"\U0001F44D\U0001F3FD", "\U0001F44B\U0001F3FF", " ", "o", "k"}, {1, 4},
     {3, 1, 0}, {{0, 0, 1}, {1, 1, 2}, {4, 3, 5}}},
    {"flags", {"\U0001F1F5\U0001F1F1", "\U0001F1EF\U0001F1F5"}, {1}, {1, 0}, {{0, 0, 1}, {1, 1, 2}}},
    {"family joined by ZWJ", {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "!"}, {1}, {1, 0},
     {{0, 0, 1}, {1, 1, 2}}},
    {"e with combining accents", {"e\u0301", "e\u0301", "t", " ", "c", "a", "f", "e\u0301"}, {3, 7}, {4, 0},
     {{1, 0, 3}, {7, 4, 8}}},
    {"no-break space", {"a", "b", "\u00A0", "c", "d"}, {2, 4}, {3, 0}, {{1, 0, 2}, {3, 3, 5}}},
    // ASCII: blanks alone part words, punctuation and all; a move steps
    // one character first, so from before a word's last character a word
    // right goes on to the end of the next word.
    {"ASCII", {"a", "-", "b", " ", "x", ",", "y", " ", " ", "z", "z"}, {3, 7, 10}, {9, 4, 0},
     {{1, 0, 3}, {5, 4, 7}, {8, 4, 7}, {10, 9, 11}}},
    {"ASCII one-letter words", {"a", " ", "b", "c", " ", "d", "e"}, {4, 6}, {5, 2, 0},
     {{0, 0, 1}, {3, 2, 4}}},
};

TEST_F(Editor, WordMovesAndDoubleClickInEveryScript) {
  for (const TWordCase& t : kWordCases) {
    SCOPED_TRACE(t.name);
    std::string text;
    std::vector<int> at{0};  // byte offset of each character, and the length
    for (const std::string& ch : t.characters) {
      text += ch;
      at.push_back(static_cast<int>(text.size()));
    }
    const auto bytes = [&](const std::vector<int>& characters) {
      std::vector<int> offsets;
      for (int k : characters) offsets.push_back(at[static_cast<size_t>(k)]);
      return offsets;
    };
    Open(text);
    c.SetCaret(0);
    std::vector<int> right;
    for (int previous = -1; c.Caret() != previous && right.size() <= at.size();) {
      previous = c.Caret();
      Key(VK_RIGHT, ssCtrl);
      if (c.Caret() != previous) right.push_back(c.Caret());
    }
    EXPECT_EQ(right, bytes(t.right));
    c.SetCaret(c.TextLength());
    std::vector<int> left;
    while (c.Caret() > 0 && left.size() <= at.size()) {
      Key(VK_LEFT, ssCtrl);
      left.push_back(c.Caret());
    }
    EXPECT_EQ(left, bytes(t.left));

    const int y = c.CharLineTop(0) + 3;
    for (const auto& [on, from, to] : t.doubleClicks) {
      const int x = c.CharX(at[static_cast<size_t>(on)]) + 1;
      c.MouseDown(mbLeft, ssLeft, x, y);
      c.DblClick(mbLeft, ssLeft | ssDouble, x, y);
      EXPECT_EQ(std::make_pair(c.SelStart(), c.SelEnd()), std::make_pair(at[static_cast<size_t>(from)], at[static_cast<size_t>(to)]))
          << "double-click on character " << on;
      EXPECT_EQ(c.Caret(), at[static_cast<size_t>(to)]);
    }
  }
}

TEST_F(Editor, ShiftedCaretKeysSelectAndPlainOnesClear) {
  Open("abcdef");
  c.SetCaret(2);
  Key(VK_RIGHT, ssShift);
  Key(VK_RIGHT, ssShift);
  EXPECT_EQ(c.SelStart(), 2);
  EXPECT_EQ(c.SelEnd(), 4);
  Key(VK_LEFT, ssShift);
  EXPECT_EQ(c.SelEnd(), 3);
  Key(VK_HOME, ssShift | ssCtrl);  // moving left past the start moves the start
  EXPECT_EQ(c.SelStart(), 0);
  EXPECT_EQ(c.SelEnd(), 3);
  Key(VK_END, ssCtrl);
  EXPECT_EQ(c.Caret(), 6);
  EXPECT_FALSE(c.HasSelection());
}

TEST_F(Editor, CtrlASelectsTheWholeTextWithTheCaretAfterIt) {
  Open("ab\ncd", {Format(-12), Format(-20)}, {0, 0, 0, 0, 1});
  c.SetCaret(1);
  Key('A', ssCtrl);
  EXPECT_EQ(c.SelStart(), 0);
  EXPECT_EQ(c.SelEnd(), 5);
  EXPECT_EQ(c.Caret(), 5);
  EXPECT_EQ(c.TypingFormat().Height, -20);  // of the character before the caret
  Type("Z");  // replaces it all
  EXPECT_EQ(Text(), "Z");
  // An empty text has nothing to select.
  Key(VK_BACK);
  Key('A', ssCtrl);
  EXPECT_FALSE(c.HasSelection());
  EXPECT_EQ(c.Caret(), 0);
  // Every key of the editor's table is its own before the window's shortcuts.
  for (const auto& [key, shift] : std::initializer_list<std::pair<uint16_t, TShiftState>>{
           {VK_DELETE, 0}, {VK_BACK, 0}, {VK_RETURN, 0}, {VK_LEFT, ssShift}, {VK_HOME, ssCtrl}, {VK_F2, ssShift},
           {'L', ssCtrl}, {'R', ssCtrl}, {'B', ssCtrl}, {'F', ssCtrl}, {'A', ssCtrl}, {'V', ssCtrl}})
    EXPECT_TRUE(c.ClaimsKey(key, shift)) << key;
  for (const auto& [key, shift] : std::initializer_list<std::pair<uint16_t, TShiftState>>{
           {'N', ssCtrl}, {'T', ssCtrl}, {'S', ssCtrl}, {VK_F2, 0}, {VK_ESCAPE, 0}, {'B', 0}})
    EXPECT_FALSE(c.ClaimsKey(key, shift)) << key;
}

TEST_F(Editor, DisplayLineMoves) {
  // Three display lines: two wrapped, then one after a line feed.
  Open("aaaa bbbb cccc dddd\nee");
  c.SetBounds(60, 120);
  host.PaintAll();
  const int second = [&] {
    for (int i = 1; i < c.TextLength(); ++i)
      if (c.CharLineTop(i) != c.CharLineTop(0)) return i;
    return -1;
  }();
  ASSERT_GT(second, 0);
  c.SetCaret(second + 2);
  host.PaintAll();
  Key(VK_HOME);
  EXPECT_EQ(c.Caret(), second);
  Key(VK_END);
  EXPECT_EQ(c.CharLineTop(c.Caret()), c.CharLineTop(second));
  EXPECT_NE(c.CharLineTop(c.Caret() + 1), c.CharLineTop(second));
  c.SetCaret(second + 1);
  host.PaintAll();
  Key(VK_UP);
  EXPECT_EQ(c.Caret(), 1);
  Key(VK_UP);  // no line above
  EXPECT_EQ(c.Caret(), 1);
  Key(VK_DOWN);
  EXPECT_EQ(c.Caret(), second + 1);
  const int last = c.TextLength() - 2;  // "ee"
  for (int i = 0; i < 5; ++i) Key(VK_DOWN);
  EXPECT_GE(c.Caret(), last);
}

TEST_F(Editor, UpAndDownWorkFarBelowTheBox) {
  // The box shows the first lines; the caret is on line 40 of 60.
  std::string text;
  for (int line = 0; line < 60; ++line) text += "row " + std::to_string(100 + line) + "\n";
  Open(text);
  c.SetCaret(40 * 8 + 3);
  host.PaintAll();
  Key(VK_DOWN);
  EXPECT_EQ(c.Caret(), 41 * 8 + 3);
  Key(VK_DOWN);
  EXPECT_EQ(c.Caret(), 42 * 8 + 3);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(c.Caret(), 39 * 8 + 3);
  Key(VK_END);
  EXPECT_EQ(c.Caret(), 39 * 8 + 7);  // before the line feed
}

TEST_F(Editor, BuffersGrowByHalfAgainToMultiplesOf256) {
  Open("");
  std::vector<size_t> capacities;
  for (int i = 0; i < 20000; ++i) {
    char ch = static_cast<char>('a' + i % 26);
    c.KeyPress(ch);
    if (capacities.empty() || capacities.back() != c.BufferCapacity()) {
      capacities.push_back(c.BufferCapacity());
      EXPECT_EQ(c.BufferCapacity() % 256, 0u);
      EXPECT_GT(c.BufferCapacity(), static_cast<size_t>(c.TextLength()));
    }
  }
  // Growing in fixed steps of 256 would take 79 copies of the whole text;
  // growing by half again takes a dozen.
  EXPECT_LE(capacities.size(), 13u);
  EXPECT_EQ(c.TextLength(), 20000);
}

TEST_F(Editor, CtrlUOverABoldItalicFirstCharacterUnderlinesAllAlikeBoldItalic) {
  Open("abcd", {Format(-12, fsBold | fsItalic), Format(-12)}, {0, 1, 1, 1});
  c.SetSelection(0, 3);
  Key('U', ssCtrl);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.CharFormat(i).Style, fsBold | fsItalic | fsUnderline) << i;
  EXPECT_EQ(c.CharFormat(3).Style, 0);
  // Without a selection only the typing format changes.
  c.SetSelection(0, 0);
  const uint8_t typing = c.TypingFormat().Style;
  Key('B', ssCtrl);
  EXPECT_EQ(c.TypingFormat().Style, typing ^ fsBold);
  EXPECT_EQ(c.CharFormat(3).Style, 0);
}

TEST_F(Editor, FontSizeKeysStepAndSaturate) {
  struct Case {
    int32_t from;
    uint16_t key;
    int32_t to;
  };
  for (const Case& k : {Case{-11, VK_F2, -12}, Case{1, VK_F1, 1}, Case{-1, VK_F1, 1}, Case{12, VK_F2, 13},
                        Case{INT32_MIN, VK_F2, INT32_MIN}, Case{INT32_MAX, VK_F2, INT32_MAX}, Case{-5, VK_F1, -4}}) {
    Open("xy", {Format(k.from)});
    c.SetTypingFormat(Format(k.from));
    c.SetSelection(0, 1);
    Key(k.key, ssShift);
    EXPECT_EQ(c.CharFormat(0).Height, k.to) << k.from;
    EXPECT_EQ(c.TypingFormat().Height, k.to) << k.from;
    EXPECT_EQ(c.CharFormat(1).Height, k.from);
  }
}

TEST_F(Editor, AlignmentKeysChangeTheCaretsParagraphWithItsLineFeed) {
  Open("one\ntwo\nthree");
  c.SetCaret(5);
  const int left = c.CharX(4);
  Key('E', ssCtrl);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(c.CharFormat(i).Alignment, taCenter) << i;
  EXPECT_EQ(c.CharFormat(3).Alignment, taLeftJustify);
  EXPECT_EQ(c.CharFormat(8).Alignment, taLeftJustify);
  EXPECT_EQ(c.TypingFormat().Alignment, taCenter);
  EXPECT_GT(c.CharX(4), left + 50);  // the line is drawn centred
  Key('R', ssCtrl);
  Key('J', ssCtrl);
  Key('L', ssCtrl);
  EXPECT_EQ(c.CharX(4), left);
}

class FakeDialogs : public IPxTextEditDialogs {
 public:
  bool ChooseFont(TPxFont& font) override {
    ++fonts;
    font.LogFont.SetFace("Liberation Serif");
    font.LogFont.Height = -20;
    font.Color = clBlue;
    return accept;
  }
  bool ChooseColor(TColor& color) override {
    ++colors;
    color = clYellow;
    return accept;
  }
  int fonts = 0, colors = 0;
  bool accept = true;
};

TEST_F(Editor, FontAndColourDialogsFormatTheSelectionOutsideLockFont) {
  FakeDialogs dialogs;
  Open("abc");
  c.SetDialogs(&dialogs);
  c.SetSelection(1, 3);
  Key('F', ssCtrl);
  Key('G', ssCtrl);
  EXPECT_EQ(FaceNameOf(c.CharFormat(1)), "Liberation Serif");
  EXPECT_EQ(c.CharFormat(2).Height, -20);
  EXPECT_EQ(c.CharFormat(2).BackColor, clYellow);
  EXPECT_EQ(FaceNameOf(c.CharFormat(0)), "Liberation Sans");
  EXPECT_EQ(c.TypingFormat().Color, clBlue);

  dialogs.accept = false;  // cancelled: nothing changes
  c.SetSelection(0, 1);
  Key('F', ssCtrl);
  EXPECT_EQ(FaceNameOf(c.CharFormat(0)), "Liberation Sans");

  dialogs.fonts = dialogs.colors = 0;
  dialogs.accept = true;
  c.SetLockFont(true);
  Key('F', ssCtrl);
  Key('G', ssCtrl);
  EXPECT_EQ(dialogs.fonts + dialogs.colors, 0);
}

TEST_F(Editor, LockFontHidesFormatsTypedIntoTheTable) {
  Open("ab");
  c.SetLockFont(true);
  const TPxBitmap before = host.PaintAll();  // a copy
  c.SetSelection(0, 2);
  Key('B', ssCtrl);
  Key(VK_F2, ssShift);
  c.SetSelection(0, 0);
  EXPECT_NE(c.CharFormats().size(), 1u);
  c.Update();
  EXPECT_TRUE(testing::SamePixels(host.PaintAll(), before));
}

TEST_F(Editor, CharInfoReadsAndAppliesTheTypingFormat) {
  Open("abc\ndef", {Format(-14, fsItalic, clGreen, taRightJustify)});
  c.SetCaret(2);
  Key(VK_RIGHT);
  TPxMemoEditCharInfo info = c.CurrentCharInfo();
  EXPECT_EQ(info.Font.LogFont.Height, -14);
  EXPECT_EQ(info.Font.LogFont.Italic, 1);
  EXPECT_EQ(info.Font.Color, clGreen);
  EXPECT_EQ(info.Alignment, taRightJustify);
  info.Font.LogFont.Weight = fwBold;
  info.Alignment = taCenter;
  c.SetSelection(0, 2);
  host.focused = false;
  c.ApplyCharInfo(info);
  EXPECT_EQ(c.CharFormat(0).Style, fsBold | fsItalic);
  EXPECT_EQ(c.CharFormat(2).Style, fsItalic);
  EXPECT_EQ(c.CharFormat(0).Alignment, taCenter);
  EXPECT_EQ(c.CharFormat(4).Alignment, taRightJustify);
  EXPECT_TRUE(host.focused);
}

TEST_F(Editor, MouseClickDragShiftClickAndDoubleClick) {
  Open("alpha beta gamma");
  int moved = 0;
  c.OnTextEditCursorMoved = [&](TPxView*) { ++moved; };
  host.focused = false;
  const int y = c.CharLineTop(0) + 3;
  c.MouseDown(mbLeft, ssLeft, c.CharX(6) + 1, y);
  EXPECT_TRUE(host.focused);
  EXPECT_EQ(c.Caret(), 6);
  c.MouseMove(ssLeft, c.CharX(9) + 1, y);
  EXPECT_EQ(c.SelStart(), 6);
  EXPECT_EQ(c.SelEnd(), 9);
  c.MouseMove(ssLeft, c.CharX(2) + 1, y);
  EXPECT_EQ(c.SelStart(), 2);
  EXPECT_EQ(c.SelEnd(), 6);
  // Shift-click selects from the last mouse-down point.
  c.MouseDown(mbLeft, ssLeft | ssShift, c.CharX(13) + 1, y);
  EXPECT_EQ(c.SelStart(), 6);
  EXPECT_EQ(c.SelEnd(), 13);
  EXPECT_EQ(moved, 4);
  // Left of the text and below it.
  c.MouseDown(mbLeft, ssLeft, -10, -10);
  EXPECT_EQ(c.Caret(), 0);
  c.MouseDown(mbLeft, ssLeft, 299, 100);
  EXPECT_EQ(c.Caret(), c.TextLength());

  c.MouseDown(mbLeft, ssLeft, c.CharX(8) + 1, y);
  c.DblClick(mbLeft, ssLeft | ssDouble, c.CharX(8) + 1, y);
  EXPECT_EQ(c.SelStart(), 6);
  EXPECT_EQ(c.SelEnd(), 10);
  EXPECT_EQ(c.Caret(), 10);
  // On a word's first letter and on the last word.
  for (const auto& [at, start, end] : {std::tuple{6, 6, 10}, {0, 0, 5}, {12, 11, 16}}) {
    c.MouseDown(mbLeft, ssLeft, c.CharX(at) + 1, y);
    c.DblClick(mbLeft, ssLeft | ssDouble, c.CharX(at) + 1, y);
    EXPECT_EQ(c.SelStart(), start) << at;
    EXPECT_EQ(c.SelEnd(), end) << at;
  }
}

TEST_F(Editor, PaintsOverTheBackgroundWithACaretThroughTheHost) {
  TPxBitmap page = testing::Filled(400, 300, clLime);
  Open("ab");
  c.SetBoxBrush({clWhite, bsClear});
  c.SetBorderPen({clBlack, psClear});
  c.SetBackgroundPicture(&page, 50, 40);
  c.SetCaret(1);
  const TPxBitmap& b = host.PaintAll();
  EXPECT_EQ(b.PixelRGB(250, 100), ToRGB(clLime));
  EXPECT_TRUE(host.caretVisible);
  EXPECT_EQ(host.caret.Left, c.CharX(1));
  EXPECT_EQ(host.caret.Width(), 1);
  EXPECT_EQ(host.caret.Height(), c.CaretHeight());
  c.FocusOut();
  EXPECT_FALSE(host.caretVisible);

  c.SetBoxBrush({clYellow, bsSolid});
  c.Update();
  host.PaintAll();
  EXPECT_EQ(c.BackBuffer().PixelRGB(250, 100), ToRGB(clYellow));
}

// --- clipboard -------------------------------------------------------------------------

TEST(PxTextClipboard, BlocksThatAreNotOursAreRejected) {
  const std::vector<TPxCharFormat> formats{Format(-12), Format(-20, fsBold)};
  const std::vector<uint8_t> good = TextMemoBlock("ab", formats);
  ASSERT_EQ(good.size(), 2 * 281 + 1u);
  const auto parsed = ParseTextMemoBlock(good);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Text, "ab");
  EXPECT_TRUE(SameFormat(parsed->Formats[1], formats[1]));

  const auto corrupt = [&](size_t offset, uint8_t value) {
    std::vector<uint8_t> bad = good;
    bad[offset] = value;
    return ParseTextMemoBlock(bad).has_value();
  };
  const size_t record1 = 3 + 280;
  EXPECT_FALSE(corrupt(2, 'x'));              // byte n is not a NUL
  EXPECT_FALSE(corrupt(1, 0));                // a NUL before it
  EXPECT_FALSE(corrupt(record1 + 277, 4));    // alignment
  EXPECT_FALSE(corrupt(record1 + 264, 16));   // style bits
  EXPECT_FALSE(corrupt(record1 + 276, 200));  // brush style
  std::vector<uint8_t> zeroHeight = good;
  std::memset(&zeroHeight[record1 + 260], 0, 4);
  EXPECT_FALSE(ParseTextMemoBlock(zeroHeight).has_value());
  std::vector<uint8_t> hugeHeight = good;
  hugeHeight[record1 + 263] = 0x40;
  EXPECT_FALSE(ParseTextMemoBlock(hugeHeight).has_value());
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(ParseTextMemoBlock(longer).has_value());
  for (size_t size : {size_t{0}, size_t{2}, good.size() - 1})
    EXPECT_FALSE(ParseTextMemoBlock(std::span(good.data(), size)).has_value()) << size;
  EXPECT_TRUE(ParseTextMemoBlock(std::vector<uint8_t>{0}).has_value());  // n = 0
}

TEST(PxTextClipboard, PlainTextConversions) {
  EXPECT_EQ(PlainTextForClipboard("\n\n\n"), "\r\n\r\n\r\n");
  EXPECT_EQ(PlainTextForClipboard("café\n€"), "café\r\n€");
  EXPECT_EQ(TextFromClipboard("a\r\nb\tc€中"), "a\nb\tc€中");
  EXPECT_EQ(TextFromClipboard(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(TextFromClipboard("x\xFFy\xE2\x82"), "x\uFFFDy\uFFFD\uFFFD");
  // Valid UTF-8 without line ends leaves and comes back byte for byte.
  for (const std::string text : {"Łódź — 東京 — Привет 😀", "e\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467 🇵🇱",
                                 "\U0010FFFF\u00A0\uFEFF\t"}) {
    EXPECT_EQ(PlainTextForClipboard(text), text);
    EXPECT_EQ(TextFromClipboard(text), text);
  }
}

TEST(PxTextClipboard, TheBlockCarriesUtf16TextWithAFormatPerCodeUnit) {
  const TPxCharFormat plain = Format(-12), bold = Format(-20, fsBold);
  // "a€😀": 1, 3 and 4 bytes; 1, 1 and 2 code units.
  const std::string text = "a€😀";
  std::vector<TPxCharFormat> perByte{plain, bold, bold, bold, plain, plain, plain, plain};
  const std::vector<uint8_t> good = TextMemo2Block(text, perByte);
  ASSERT_EQ(good.size(), 4 * 282 + 2u);
  EXPECT_EQ(std::vector<uint8_t>(good.begin(), good.begin() + 10),
            (std::vector<uint8_t>{'a', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  const auto parsed = ParseTextMemo2Block(good);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Text, text);
  ASSERT_EQ(parsed->Values.size(), perByte.size());
  for (size_t i = 0; i < perByte.size(); ++i) EXPECT_TRUE(SameFormat(parsed->Values[i], perByte[i])) << i;

  const auto corrupt = [&](size_t offset, uint8_t value) {
    std::vector<uint8_t> bad = good;
    bad[offset] = value;
    return ParseTextMemo2Block(bad);
  };
  const size_t record1 = 10 + 280;
  EXPECT_FALSE(corrupt(8, 'x').has_value());             // unit n is not a NUL
  EXPECT_FALSE(corrupt(0, 0).has_value());               // a NUL before it
  EXPECT_FALSE(corrupt(record1 + 277, 4).has_value());   // alignment
  EXPECT_FALSE(corrupt(record1 + 276, 200).has_value());  // brush style
  for (size_t size : {size_t{0}, size_t{1}, good.size() - 1, good.size() + 1}) {
    std::vector<uint8_t> resized = good;
    resized.resize(size);
    EXPECT_FALSE(ParseTextMemo2Block(resized).has_value()) << size;
  }
  // A lone half of a surrogate pair reads as U+FFFD.
  std::vector<uint8_t> half = good;
  half[6] = 'b', half[7] = 0;  // the low half of the emoji becomes "b"
  const auto cut = ParseTextMemo2Block(half);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->Text, "a€\uFFFDb");
}

TEST_F(Editor, CopyingLineFeedsPutsCrLfPairsAndTheOwnBlock) {
  Open("a\n\n\nb");
  c.SetSelection(1, 4);
  Key('C', ssCtrl);
  EXPECT_EQ(ClipboardText(), std::optional<std::string>("\r\n\r\n\r\n"));
  const auto block = ClipboardData(kTextMemo2MimeType);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->size(), 3 * 282 + 2u);
  EXPECT_EQ(Text(), "a\n\n\nb");
  c.SetSelection(0, 0);
  Key('C', ssCtrl);  // nothing selected: the clipboard keeps its text
  EXPECT_EQ(ClipboardText(), std::optional<std::string>("\r\n\r\n\r\n"));
}

TEST_F(Editor, CutAndPasteRoundTripKeepsFormats) {
  Open("plain BOLD", {Format(-12), Format(-16, fsBold, clRed)}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
  c.SetSelection(4, 10);
  Key('X', ssCtrl);
  EXPECT_EQ(Text(), "plai");
  c.SetCaret(0);
  Key('V', ssCtrl);
  EXPECT_EQ(Text(), "n BOLDplai");
  EXPECT_EQ(c.CharFormat(0).Height, -12);
  EXPECT_EQ(c.CharFormat(2).Style, fsBold);
  EXPECT_EQ(c.CharFormat(5).Color, clRed);
  EXPECT_EQ(c.CharFormat(6).Height, -12);
  EXPECT_EQ(c.TypingFormat().Style, fsBold);  // the last pasted character's
  EXPECT_EQ(c.Caret(), 6);
  int uses = 0;
  for (const TPxCharFormat& f : c.CharFormats()) uses += f.UseCount;
  EXPECT_EQ(uses, c.TextLength());
}

// The block of earlier versions (8-bit text) is still pasted: as UTF-8,
// every byte of a character in that character's format.
TEST_F(Editor, TheEarlierBlockIsPastedAsUtf8WithItsFormats) {
  Open("[]");
  c.SetCaret(1);
  const std::vector<TPxCharFormat> records{Format(-12), Format(-12), Format(-20, fsBold), Format(-12)};
  ASSERT_TRUE(SetClipboardText("caf?!", kTextMemoMimeType, TextMemoBlock("f\xE9\x80!", records)));
  Key('V', ssCtrl);
  EXPECT_EQ(Text(), "[fé€!]");
  const std::vector<int32_t> heights{-12, -12, -12, -20, -20, -20, -12};  // "fé€!" byte by byte
  for (size_t i = 0; i < heights.size(); ++i) EXPECT_EQ(c.CharFormat(static_cast<int>(i) + 1).Height, heights[i]) << i;
}

TEST_F(Editor, PastingForeignTextDropsCrsKeepsTabsAndIgnoresBadBlocks) {
  Open("[]");
  c.SetCaret(1);
  std::vector<uint8_t> bad = TextMemoBlock("zz", std::vector<TPxCharFormat>{Format(-12), Format(-12)});
  bad[3 + 277] = 9;  // an alignment no paragraph has
  ASSERT_TRUE(SetClipboardText("one\r\ntwo\tthree \xE2\x9C\x93", kTextMemoMimeType, bad));
  Key('V', ssCtrl);
  EXPECT_EQ(Text(), "[one\ntwo\tthree ✓]");
  EXPECT_EQ(c.CharFormat(1).Height, -12);
}

TEST(PxVectViewTextEdit, RemovingTheEditedObjectClosesTheEditorFirst) {
  TPxVectView view;
  view.Object(TPxVectView::kTemplate)->Kind = pxvkText;
  const int a = view.AddObject();
  const int b = view.AddObject();
  view.Object(a)->Text = "keep";
  int deactivated = 0;
  view.OnDeactivateTextEdit = [&](TPxView*) { ++deactivated; };
  view.OpenTextEditor(a);
  EXPECT_EQ(view.TextEditor().Text(), "keep");
  EXPECT_FALSE(view.Object(a)->Text.has_value());  // lent

  view.RemoveObject(b);  // any removal closes the editor
  EXPECT_EQ(deactivated, 1);
  EXPECT_EQ(view.EditedObject(), -1);
  EXPECT_EQ(view.Object(a)->Text, "keep");
  view.StartTextEdit(a);
  view.RemoveObject(a);  // the text goes back before the object is freed
  EXPECT_EQ(deactivated, 2);
  EXPECT_EQ(view.EditedObject(), -1);
  EXPECT_TRUE(view.TextEditor().Text().empty());
  EXPECT_FALSE(view.TextEditor().Visible());

  // The text style dialog reaches the editor only while it is open.
  TPxMemoEditCharInfo info;
  info.Font.LogFont.Height = -30;
  view.ApplyCharInfo(info);
  EXPECT_EQ(view.CurrentCharInfo().Font, TPxFont{});
  const int d = view.AddObject();
  view.StartTextEdit(d);
  view.ApplyCharInfo(info);
  EXPECT_EQ(view.CurrentCharInfo().Font.LogFont.Height, -30);
  view.RemoveAllObjects();
  EXPECT_EQ(deactivated, 3);
  EXPECT_EQ(view.EditedObject(), -1);
}

}  // namespace
}  // namespace quill
