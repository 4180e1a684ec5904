// The align, distribute, same-size and centre rules on a table of frames.
#include "easel/objectarrange.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

// Three objects, selected in this order: the first is the model of the
// same-size commands.
const std::vector<TObjectBounds> kFrames = {
    {100, 50, 200, 100},   // a: x 100..299, y 50..149
    {400, 300, 51, 31},    // b: x 400..450, y 300..330
    {20, 700, 600, 401},   // c: x 20..619, y 700..1100
};

TEST(ObjectArrange, EveryAlignAndSameSizeCommandOnATableOfFrames) {
  using B = TObjectBounds;
  struct Case {
    const char* name;
    std::vector<TObjectBounds> (*command)(std::vector<TObjectBounds>);
    std::vector<TObjectBounds> expected;
  } cases[] = {
      // The bounds of all three: x 20..619 (width 600), y 50..1100 (height 1051).
      {"left", [](auto v) { return Aligned(v, TAlignEdge::Left); },
       {B{20, 50, 200, 100}, B{20, 300, 51, 31}, B{20, 700, 600, 401}}},
      // Centre 20 + 600/2: a starts at 20 + (600-200)/2 = 220; b at 20 + 549/2 = 294 (the half pixel right).
      {"centre", [](auto v) { return Aligned(v, TAlignEdge::Centre); },
       {B{220, 50, 200, 100}, B{294, 300, 51, 31}, B{20, 700, 600, 401}}},
      {"right", [](auto v) { return Aligned(v, TAlignEdge::Right); },
       {B{420, 50, 200, 100}, B{569, 300, 51, 31}, B{20, 700, 600, 401}}},
      {"top", [](auto v) { return Aligned(v, TAlignEdge::Top); },
       {B{100, 50, 200, 100}, B{400, 50, 51, 31}, B{20, 50, 600, 401}}},
      // 50 + (1051-100)/2 = 525; 50 + 1020/2 = 560; 50 + 650/2 = 375.
      {"middle", [](auto v) { return Aligned(v, TAlignEdge::Middle); },
       {B{100, 525, 200, 100}, B{400, 560, 51, 31}, B{20, 375, 600, 401}}},
      {"bottom", [](auto v) { return Aligned(v, TAlignEdge::Bottom); },
       {B{100, 1001, 200, 100}, B{400, 1070, 51, 31}, B{20, 700, 600, 401}}},
      {"same width", [](auto v) { return SameMeasure(v, TSameMeasure::Width); },
       {B{100, 50, 200, 100}, B{400, 300, 200, 31}, B{20, 700, 200, 401}}},
      {"same height", [](auto v) { return SameMeasure(v, TSameMeasure::Height); },
       {B{100, 50, 200, 100}, B{400, 300, 51, 100}, B{20, 700, 600, 100}}},
      {"same size", [](auto v) { return SameMeasure(v, TSameMeasure::Size); },
       {B{100, 50, 200, 100}, B{400, 300, 200, 100}, B{20, 700, 200, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.command(kFrames), c.expected);
  }
}

TEST(ObjectArrange, DistributingKeepsTheOutermostAndMakesTheGapsEqual) {
  // Four objects out of order; horizontally a (0..99) and d (900..999) stay.
  const std::vector<TObjectBounds> frames = {
      {900, 0, 100, 10}, {0, 40, 100, 10}, {150, 80, 50, 10}, {160, 5, 201, 10}};
  const auto spread = Distributed(frames, TAxis::Horizontal);
  EXPECT_EQ(spread[0], frames[0]);
  EXPECT_EQ(spread[1], frames[1]);
  // Room between the outer two: 100..899 = 800 pixels, less 50 + 201 inside:
  // 549 spare in three gaps of 183.
  EXPECT_EQ(spread[2].Left, 100 + 183);
  EXPECT_EQ(spread[3].Left, 100 + 183 + 50 + 183);
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(spread[i].Top, frames[i].Top) << "only across";

  // Gaps that do not divide evenly differ by one pixel at most.
  const std::vector<TObjectBounds> column = {{0, 0, 5, 10}, {0, 30, 5, 10}, {0, 33, 5, 10}, {0, 100, 5, 10}};
  const auto down = Distributed(column, TAxis::Vertical);
  const int64_t gap1 = down[1].Top - down[0].Bottom(), gap2 = down[2].Top - down[1].Bottom(),
                gap3 = down[3].Top - down[2].Bottom();
  EXPECT_EQ(gap1 + gap2 + gap3, 100 - 10 - 20);
  EXPECT_LE(std::max({gap1, gap2, gap3}) - std::min({gap1, gap2, gap3}), 1);
  for (size_t i = 0; i < column.size(); ++i) EXPECT_EQ(down[i].Left, column[i].Left);

  // Two objects have nothing between them to spread.
  const std::vector<TObjectBounds> two(frames.begin(), frames.begin() + 2);
  EXPECT_EQ(Distributed(two, TAxis::Horizontal), two);
}

TEST(ObjectArrange, CentringOnThePageMovesTheObjectsTogether) {
  struct Case {
    bool horizontally, vertically;
    TObjectBounds expected;
  } cases[] = {
      // A4 page 2100 x 2970; one object 525 x 394 at (10, 20).
      {true, false, {787, 20, 525, 394}},   // (2100 - 525) / 2 = 787.5
      {false, true, {10, 1288, 525, 394}},  // (2970 - 394) / 2 = 1288
      {true, true, {787, 1288, 525, 394}},
  };
  for (const Case& c : cases) {
    const auto centred = CentredOnPage({{10, 20, 525, 394}}, 2100, 2970, c.horizontally, c.vertically);
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_EQ(centred[0], c.expected);
  }
  // Centring a span on a shorter one and back restores it (a quarter turn and back).
  EXPECT_EQ(CentredStart(100, 301, 40), 230);
  EXPECT_EQ(CentredStart(230, 40, 301), 100);
  // Larger than the page: it sticks out as much on both sides.
  EXPECT_EQ(CentredOnPage({{0, 0, 2200, 10}}, 2100, 2970, true, false)[0].Left, -50);
  // Several keep their places among themselves.
  const auto both = CentredOnPage({{0, 0, 100, 100}, {200, 100, 100, 100}}, 1000, 1000, true, true);
  EXPECT_EQ(both[0], (TObjectBounds{350, 400, 100, 100}));
  EXPECT_EQ(both[1], (TObjectBounds{550, 500, 100, 100}));
}

}  // namespace
}  // namespace quill
