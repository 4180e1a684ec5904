#include "platform/gui/colouremoji.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quill {
namespace {

// The colour emoji font is installed with the program's fonts.
TEST(ColourEmoji, TheInstalledFontIsFound) { EXPECT_FALSE(ColourEmojiFamily().isEmpty()); }

// Stretches as (text, whether emoji pictures).
using TRuns = std::vector<std::pair<std::string, bool>>;

TRuns RunsOf(const std::string& text) {
  TRuns runs;
  for (const TEmojiRun& run : EmojiRuns(QString::fromStdString(text))) runs.emplace_back(run.Text.toStdString(), run.Emoji);
  return runs;
}

TEST(ColourEmoji, EmojiPicturesAreTheCharactersUnicodeShowsAsPictures) {
  struct Case {
    std::string text;
    TRuns runs;
  };
  const Case cases[] = {
      {"plain", {{"plain", false}}},
      {"a\U0001F600b", {{"a", false}, {"\U0001F600", true}, {"b", false}}},
      {"\U0001F44D\U0001F3FD\U0001F1F5\U0001F1F1", {{"\U0001F44D\U0001F3FD\U0001F1F5\U0001F1F1", true}}},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", {{"\U0001F468\u200D\U0001F469\u200D\U0001F467", true}, {"!", false}}},
      {"\u2764", {{"\u2764", false}}},                       // a heart is text unless asked
      {"\u2764\uFE0F", {{"\u2764\uFE0F", true}}},            // ... for a picture
      {"\U0001F600\uFE0E", {{"\U0001F600\uFE0E", false}}},   // a face asked to be text
      {"1\uFE0F\u20E3 ©", {{"1\uFE0F\u20E3", true}, {" ©", false}}},  // a keycap; © is text
      {"Łódź 東京", {{"Łódź 東京", false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunsOf(c.text), c.runs) << c.text;
}

}  // namespace
}  // namespace quill
