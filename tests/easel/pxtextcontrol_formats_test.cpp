// The character format record, the format table with its use counts, and
// lending and preparing formatted text.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "textcontrol_fixture.h"

namespace quill {
namespace {

using testing::Format;
using testing::Lend;

// Pins the record's memory layout: a 280-byte record with the use count at byte 0, a length byte
// at 4 followed by the face characters and zero fill up to 259, then the height, style, colours,
// brush style and alignment in little-endian order.
TEST(PxCharFormat, RoundTripsByteForByteAtItsOffsets) {
  TPxCharFormat f{};
  f.UseCount = 7;
  SetFaceName(f, "Arial");
  f.Height = -13;
  f.Style = fsBold | fsUnderline;
  f.Color = 0x00112233;
  f.BackColor = 0x00445566;
  f.BackBrushStyle = bsSolid;
  f.Alignment = taJustify;

  std::array<uint8_t, 280> bytes{};
  std::memcpy(bytes.data(), &f, sizeof f);
  EXPECT_EQ(bytes[0], 7);
  // The length byte is 5, the length of "Arial", and the five letters follow it.
  EXPECT_EQ(bytes[4], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[5]), 5), "Arial");
  for (int i = 10; i < 260; ++i) ASSERT_EQ(bytes[i], 0) << "face byte " << i;
  // -13 as a little-endian 32-bit value.
  const std::array<uint8_t, 4> height{0xF3, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(std::equal(height.begin(), height.end(), &bytes[260]));
  EXPECT_EQ(bytes[264], 5);
  // The style set takes byte 264; the three bytes after it stay zero.
  EXPECT_EQ(bytes[265] | bytes[266] | bytes[267], 0);
  // The colour is little-endian: 0x33 comes first and 0x11 is two bytes on.
  EXPECT_EQ(bytes[268], 0x33);
  EXPECT_EQ(bytes[270], 0x11);
  EXPECT_EQ(bytes[272], 0x66);
  EXPECT_EQ(bytes[276], bsSolid);
  EXPECT_EQ(bytes[277], taJustify);
  // The two trailing padding bytes must stay zero so that a byte copy compares equal.
  EXPECT_EQ(bytes[278] | bytes[279], 0);

  TPxCharFormat back;
  std::memcpy(&back, bytes.data(), sizeof back);
  EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0);
}

TEST(PxCharFormat, SameFormatComparesAllButTheUseCount) {
  TPxCharFormat a = Format(-12), b = Format(-12);
  b.UseCount = 99;
  EXPECT_TRUE(SameFormat(a, b));
  // A shorter face clears the bytes the longer one left behind.
  SetFaceName(b, "Liberation Sans Narrow");
  SetFaceName(b, "Liberation Sans");
  EXPECT_TRUE(SameFormat(a, b));
  // Padding takes part in the comparison, so a stray padding byte makes two formats differ.
  b.Padding2[1] = 1;
  EXPECT_FALSE(SameFormat(a, b));
}

TEST(PxTextControlFormats, ChangingAFaceFindsTheExistingEntry) {
  TPxTextControl c;
  const TPxCharFormat arial = Format(-12, 0, clBlack, 0, "Arial");
  const TPxCharFormat liberation = Format(-12);
  // Lend counts uses from the indices: entry 0 is used once and entry 1 twice.
  Lend(c, "abc", {arial, liberation}, {0, 1, 1});
  ASSERT_EQ(c.CharFormats()[0].UseCount, 1);
  ASSERT_EQ(c.CharFormats()[1].UseCount, 2);

  TPxCharFormat changed = c.CharFormat(1);
  SetFaceName(changed, "Arial");
  // The changed format equals entry 0, so character 1 points at entry 0 and no new entry is added.
  c.SetCharFormat(1, changed);
  EXPECT_EQ(c.CharFormats().size(), 2u);
  EXPECT_EQ(c.CharFormatIndices(), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(c.CharFormats()[0].UseCount, 2);
  EXPECT_EQ(c.CharFormats()[1].UseCount, 1);

  // A new format is appended with a count of its own.
  c.SetCharFormat(2, Format(-20));
  ASSERT_EQ(c.CharFormats().size(), 3u);
  EXPECT_EQ(c.CharFormatIndices()[2], 2);
  // An entry whose count drops to zero stays in the table until RemoveUnusedFormats runs.
  EXPECT_EQ(c.CharFormats()[1].UseCount, 0);
  EXPECT_EQ(c.CharFormats()[2].UseCount, 1);
}

TEST(PxTextControlFormats, RemoveUnusedFormatsRenumbers) {
  TPxTextControl c;
  // The indices {4, 1, 3, 4} give the counts 0, 1, 0, 1, 2.
  Lend(c, "abcd", {Format(-10), Format(-11), Format(-12), Format(-13), Format(-14)}, {4, 1, 3, 4});
  // Counts were counted afresh: 0 and 2 are unused.
  c.RemoveUnusedFormats();
  ASSERT_EQ(c.CharFormats().size(), 3u);
  EXPECT_EQ(c.CharFormats()[0].Height, -11);
  EXPECT_EQ(c.CharFormats()[1].Height, -13);
  EXPECT_EQ(c.CharFormats()[2].Height, -14);
  // Old entries 1, 3 and 4 become 0, 1 and 2, so the indices {4, 1, 3, 4} become {2, 0, 1, 2}.
  EXPECT_EQ(c.CharFormatIndices(), (std::vector<int32_t>{2, 0, 1, 2}));
  EXPECT_EQ(c.CharFormats()[2].UseCount, 2);
}

TEST(PxTextControlFormats, PrepareTextMakesTheMissingParts) {
  TPxTextControl c;
  c.SetFont(testing::ControlFont(-15, clRed));
  c.SetCharBrush({clYellow, bsSolid});
  c.SetAlignment(taCenter);
  // The text stops at the embedded NUL, so only "hello" is kept.
  c.SetText(std::string("hello\0world", 11));
  c.PrepareText();
  EXPECT_EQ(c.Text(), "hello");
  EXPECT_EQ(c.CharFormatIndices(), std::vector<int32_t>(5, 0));
  ASSERT_EQ(c.CharFormats().size(), 1u);
  const TPxCharFormat& f = c.CharFormats()[0];
  // The single entry built from the control's font, brush and alignment is shared by all five
  // characters.
  EXPECT_EQ(f.UseCount, 5);
  EXPECT_EQ(FaceNameOf(f), "Liberation Sans");
  EXPECT_EQ(f.Height, -15);
  EXPECT_EQ(f.Color, clRed);
  EXPECT_EQ(f.BackColor, clYellow);
  EXPECT_EQ(f.BackBrushStyle, bsSolid);
  EXPECT_EQ(f.Alignment, taCenter);
  EXPECT_TRUE(SameFormat(c.TypingFormat(), f));
  EXPECT_EQ(c.Caret(), 0);
  EXPECT_FALSE(c.HasSelection());
}

TEST(PxTextControlFormats, PrepareTextRepairsIndicesOutsideTheTable) {
  TPxTextControl c;
  // Indices 7 and -3 fall outside the two-entry table and are reset to 0, so entry 0 is counted
  // twice.
  Lend(c, "abc", {Format(-12), Format(-14)}, {1, 7, -3});
  EXPECT_EQ(c.CharFormatIndices(), (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(c.CharFormats()[0].UseCount, 2);
  EXPECT_EQ(c.CharFormats()[1].UseCount, 1);
}

TEST(PxTextControlFormats, EmptyTextGetsNoEntryAndComesBackAsNothing) {
  TPxTextControl c;
  c.SetText(std::nullopt);
  c.PrepareText();
  EXPECT_TRUE(c.CharFormats().empty());
  EXPECT_FALSE(c.TakeText().has_value());

  c.SetText(std::nullopt);
  c.PrepareText();
  // Typing into the empty text creates the first format entry with a count of 1.
  c.InsertChar('x');
  EXPECT_EQ(c.TakeText(), std::optional<std::string>("x"));
  EXPECT_EQ(c.TakeCharFormatIndices(), std::vector<int32_t>{0});
  const std::vector<TPxCharFormat> formats = c.TakeCharFormats();
  ASSERT_EQ(formats.size(), 1u);
  EXPECT_EQ(formats[0].UseCount, 1);
  // The Take calls move the text and the table out and leave the control empty.
  EXPECT_TRUE(c.Text().empty());
}

TEST(PxTextControlFormats, InsertAndDeleteKeepTheCounts) {
  TPxTextControl c;
  // With no indices given, every character uses entry 0.
  Lend(c, "ab", {Format(-12)});
  c.SetCaret(1);
  c.SetTypingFormat(Format(-30));
  // The typing format is not in the table, so it is appended as entry 1, and the caret moves past
  // the inserted character.
  c.InsertChar('X');
  EXPECT_EQ(c.Text(), "aXb");
  EXPECT_EQ(c.Caret(), 2);
  EXPECT_EQ(c.CharFormatIndices(), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(c.CharFormats()[1].UseCount, 1);

  c.SetSelection(0, 2);
  // Deleting "aX" lowers entry 0 from 2 to 1 and entry 1 from 1 to 0, and the caret moves to the
  // start of the selection.
  c.DeleteSelection();
  EXPECT_EQ(c.Text(), "b");
  EXPECT_EQ(c.Caret(), 0);
  EXPECT_FALSE(c.HasSelection());
  EXPECT_EQ(c.CharFormats()[0].UseCount, 1);
  EXPECT_EQ(c.CharFormats()[1].UseCount, 0);
  c.DeleteChar(1);  // past the end: nothing
  EXPECT_EQ(c.Text(), "b");
}

}  // namespace
}  // namespace quill
