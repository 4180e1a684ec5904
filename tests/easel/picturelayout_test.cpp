// The page layouts: the collage's rows and frames to the pixel, its cover,
// the grid's cells and pictures fitted in them.
#include "easel/picturelayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quill {
namespace {

// Ten photographs of mixed proportions: landscape, portrait, square and
// one panorama. A4 portrait at the easel's 10 pixels per millimetre, with
// 5 mm margins and gaps.
const std::vector<double> kTenPhotos = {1.5, 2.0 / 3, 1.0, 4.0 / 3, 3.0, 0.75, 1.5, 1.0, 2.0 / 3, 16.0 / 9};
const TPageArea kA4{2100, 2970, 50, 50};

bool Overlap(const TObjectBounds& a, const TObjectBounds& b) {
  return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

// Every rule of a collage that must hold to the pixel.
void ExpectSoundCollage(const std::vector<double>& aspects, const TPageArea& area, bool justified) {
  const std::vector<int> rows = CollageRows(aspects, area);
  const std::vector<TObjectBounds> frames = CollageLayout(aspects, area);
  ASSERT_EQ(frames.size(), aspects.size());
  int total = 0;
  for (int r : rows) total += r;
  ASSERT_EQ(total, static_cast<int>(aspects.size())) << "every picture in a row, in order";
  for (size_t i = 0; i < frames.size(); ++i) {
    const TObjectBounds& f = frames[i];
    SCOPED_TRACE(i);
    EXPECT_GE(f.Left, area.Margin);
    EXPECT_GE(f.Top, area.Margin);
    EXPECT_LE(f.Right(), area.PageWidth - area.Margin);
    EXPECT_LE(f.Bottom(), area.PageHeight - area.Margin);
    // Nothing cropped: the height is what the width asks, within half a pixel.
    EXPECT_LE(std::abs(static_cast<double>(f.Height) - static_cast<double>(f.Width) / aspects[i]), 0.5);
    for (size_t j = i + 1; j < frames.size(); ++j) EXPECT_FALSE(Overlap(f, frames[j])) << "with " << j;
  }
  size_t first = 0;
  int64_t previousBottom = -1;
  for (int count : rows) {
    const size_t last = first + static_cast<size_t>(count) - 1;
    int64_t bottom = 0;
    for (size_t i = first; i <= last; ++i) {
      EXPECT_EQ(frames[i].Top, frames[first].Top) << "a row's pictures share their top";
      if (i > first) {
        EXPECT_EQ(frames[i].Left, frames[i - 1].Right() + area.Gap) << "the gap across, exactly";
      }
      bottom = std::max(bottom, frames[i].Bottom());
    }
    if (justified) {
      EXPECT_EQ(frames[first].Left, area.Margin) << "the row starts at the left margin";
      EXPECT_EQ(frames[last].Right(), area.PageWidth - area.Margin) << "and ends at the right margin";
    }
    if (previousBottom >= 0) {
      EXPECT_EQ(frames[first].Top, previousBottom + area.Gap) << "the gap down, exactly";
    }
    previousBottom = bottom;
    first = last + 1;
  }
}

TEST(Collage, TenMixedPhotosOnA4FillTheRoomToTheRulesPixel) {
  ExpectSoundCollage(kTenPhotos, kA4, true);
  EXPECT_EQ(CollageRows(kTenPhotos, kA4), (std::vector<int>{2, 2, 1, 5}));
  const auto frames = CollageLayout(kTenPhotos, kA4);
  // The exact frames of this set (regression: they follow from the rules above).
  const std::vector<TObjectBounds> expected = {
      {50, 50, 1350, 900},    {1450, 50, 600, 900},   {50, 1000, 836, 836},  {936, 1000, 1114, 836},
      {50, 1886, 2000, 667},  {50, 2603, 237, 316},   {337, 2603, 474, 316}, {861, 2603, 316, 316},
      {1227, 2603, 211, 317}, {1488, 2603, 562, 316},
  };
  EXPECT_EQ(frames, expected);
  const double coverage = CollageCoverage(frames, CollageRows(kTenPhotos, kA4), kA4);
  EXPECT_GE(coverage, 0.97);
  EXPECT_LE(coverage, 1.0);
}

TEST(Collage, OtherSetsKeepTheRules) {
  struct Case {
    const char* name;
    std::vector<double> aspects;
    TPageArea area;
    bool justified;
  } cases[] = {
      {"one landscape", {1.5}, kA4, true},
      // A lone portrait justified to the width would be taller than the page: scaled and centred.
      {"one tall portrait", {0.5}, kA4, false},
      // Too tall however broken: the rows are scaled down together and centred.
      {"landscape page, no gaps", {1.5, 1.5, 0.75, 1.0, 2.0}, {2970, 2100, 0, 0}, false},
      {"forty photos", [] {
         std::vector<double> v;
         for (int i = 0; i < 40; ++i) v.push_back(kTenPhotos[static_cast<size_t>(i) % kTenPhotos.size()]);
         return v;
       }(), kA4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSoundCollage(c.aspects, c.area, c.justified);
  }
}

TEST(Collage, ForMorePhotosTheRowsStillCoverTheRoom) {
  std::vector<double> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(kTenPhotos[static_cast<size_t>(i) % kTenPhotos.size()]);
  const auto frames = CollageLayout(forty, kA4);
  EXPECT_GE(CollageCoverage(frames, CollageRows(forty, kA4), kA4), 0.97);
}

TEST(Collage, NothingToLayOutGivesNoFrames) {
  EXPECT_TRUE(CollageLayout({}, kA4).empty());
  EXPECT_TRUE(CollageLayout({1.0, 0.0}, kA4).empty()) << "a picture of no width";
  EXPECT_TRUE(CollageLayout({1.0, NAN}, kA4).empty());
  EXPECT_TRUE(CollageLayout({1.0}, TPageArea{100, 100, 50, 0}).empty()) << "margins take the page";
}

TEST(Grid, CellsFillTheRoomWithExactGaps) {
  // 2100 - 100 - 2 x 50 = 1900 across three columns: 634, 633, 633.
  const auto cells = GridCells(2, 3, kA4);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0], (TObjectBounds{50, 50, 634, 1410}));
  EXPECT_EQ(cells[1], (TObjectBounds{734, 50, 633, 1410}));
  EXPECT_EQ(cells[2], (TObjectBounds{1417, 50, 633, 1410}));
  EXPECT_EQ(cells[3], (TObjectBounds{50, 1510, 634, 1410}));
  EXPECT_EQ(cells[5].Right(), 2050);
  EXPECT_EQ(cells[5].Bottom(), 2920);
  EXPECT_TRUE(GridCells(0, 3, kA4).empty());
}

TEST(Grid, TheAutomaticShapeGivesThePicturesMostRoom) {
  struct Case {
    int count;
    double aspect;
    int rows, columns;
  } cases[] = {{1, 1.5, 1, 1}, {2, 1.5, 2, 1}, {4, 1.0, 2, 2}, {10, 1.5, 5, 2}, {6, 0.75, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const TGridShape shape = AutomaticGrid(c.count, c.aspect, kA4);
    EXPECT_EQ(shape.Rows, c.rows);
    EXPECT_EQ(shape.Columns, c.columns);
  }
}

TEST(Grid, APictureFittedInACellIsWholeAndCentred) {
  const TObjectBounds cell{50, 50, 634, 1410};
  EXPECT_EQ(FittedInCell(1.5, cell), (TObjectBounds{50, 543, 634, 423}));  // 634 / 1.5 = 422.7
  EXPECT_EQ(FittedInCell(0.4, cell), (TObjectBounds{85, 50, 564, 1410}));  // 1410 x 0.4 = 564
}

}  // namespace
}  // namespace quill
