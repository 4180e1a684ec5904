/*
 * Tests the UTF-8 text helpers against tables of cases. Every position in these tests is a byte
 * offset into UTF-8 text, not a character count.
 */
#include "platform/gui/unicodetext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quill {
namespace {

TEST(ValidUtf8, KeepsValidTextAndMarksEveryStrayByte) {
  struct Case {
    std::string bytes, shown;
  };
  const Case cases[] = {
      {"", ""},
      {"plain.jpg", "plain.jpg"},
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "Łódź"},
      {"東京 😀 Привет", "東京 😀 Привет"},
      {"bad\xFF.png", "bad\uFFFD.png"},
      {"\xE9t\xE9", "\uFFFDt\uFFFD"},           // Latin-1 bytes
      {"\xFF\xFE", "\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidUtf8(c.bytes), c.shown) << c.bytes;
}

TEST(GraphemeBoundaries, AClusterIsWhatAReaderTakesForOneCharacter) {
  struct Case {
    std::string text;
    std::vector<size_t> boundaries;
  };
  const Case cases[] = {
      {"", {0}},
      {"ab", {0, 1, 2}},
      {"Łó", {0, 2, 4}},
      {"東京", {0, 3, 6}},
      {"e\u0301x", {0, 3, 4}},                            // e + combining acute is one
      {"\U0001F44D\U0001F3FD!", {0, 8, 9}},               // thumbs up with a skin tone
      {"\U0001F1F5\U0001F1F1\U0001F1EF\U0001F1F5", {0, 8, 16}},  // two flags
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {0, 18}},   // a family joined by ZWJ
  };
  for (const Case& c : cases) EXPECT_EQ(GraphemeBoundaries(c.text), c.boundaries) << c.text;
}

TEST(WordBoundaries, FallAroundWordsPunctuationIdeographsAndEmoji) {
  struct Case {
    std::string text;
    std::vector<size_t> boundaries;
  };
  const Case cases[] = {
      {"", {}},
      {"Łódź", {}},
      {"Łódź, Kraków", {7, 8, 9}},
      {"Привет—мир", {12, 15}},
      {"l\u2019été", {}},                                         // an apostrophe joins
      {"東京", {3}},
      {"カタカナ語", {12}},                                         // katakana join
      {"\U0001F44D\U0001F3FD\U0001F44B\U0001F3FF", {8}},       // the skin tone stays
      {"\U0001F1F5\U0001F1F1\U0001F1EF\U0001F1F5", {8}},       // flags in pairs
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {18}},  // the family is whole
      {"e\u0301t", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordBoundaries(c.text), c.boundaries) << c.text;
}

TEST(IsSpaceAt, TellsWhiteSpaceOfEveryKind) {
  struct Case {
    std::string text;
    size_t at;
    bool space;
  };
  const Case cases[] = {
      {" ", 0, true},        {"\t", 0, true},       {"a\u00A0", 1, true},  // no-break space
      {"\u3000", 0, true},  {"\u2003", 0, true},   {"a", 0, false},
      {"東", 0, false},      {"\u00A0", 1, false},  // inside a character
      {"", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSpaceAt(c.text, c.at), c.space) << c.text << " at " << c.at;
}

}  // namespace
}  // namespace quill
