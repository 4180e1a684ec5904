/*
 * Tests conversion between Windows-1252 bytes and Unicode, one character at a time and as whole
 * UTF-8 strings, including every byte round-tripping and unmappable or malformed input being
 * replaced.
 */
#include "common/win1252.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Win1252, CurlyQuotesAndEllipsisBecomeTheirUnicodeCharacters) {
  EXPECT_EQ(Win1252ToUnicode(0x93), U'\u201C');
  EXPECT_EQ(Win1252ToUnicode(0x94), U'\u201D');
  EXPECT_EQ(Win1252ToUnicode(0x85), U'\u2026');
  EXPECT_EQ(Win1252ToUtf8("\x93Quillmere\x94 \x85"), "\u201CQuillmere\u201D \u2026");
}

TEST(Win1252, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const auto back = UnicodeToWin1252(Win1252ToUnicode(static_cast<unsigned char>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  // The string starts at byte 1, so it holds no embedded zero; the loop above still checks byte 0.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToWin1252(Win1252ToUtf8(all)), all);
}

TEST(Win1252, CharactersOutsideTheCodePageAreReplaced) {
  EXPECT_FALSE(UnicodeToWin1252(U'\u4E2D').has_value());
  EXPECT_EQ(Utf8ToWin1252("a\u4E2Db"), "a?b");
  // A truncated multi-byte sequence and a stray continuation byte.
  EXPECT_EQ(Utf8ToWin1252("a\xE2\x80"), "a?");
  // The second argument replaces the default '?' as the substitute character.
  EXPECT_EQ(Utf8ToWin1252("\x80x", '_'), "_x");
}

}  // namespace
}  // namespace quill
