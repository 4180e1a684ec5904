// The thumbnail palette on screens of every density: cells laid out, hit and
// selected in logical pixels, drawn in device pixels with thumbnails made at
// the device size of their place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "palettes/pxmultiview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

constexpr TColor kBackground = 14019327;  // the palettes' warm background

TPxBitmap Solid(int width, int height, TColor color) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  bitmap.Fill(color);
  return bitmap;
}

// The Images palette as the program sets it up (110 × 110 cells with 14-row
// caption gaps in one column, grey outlines, a black inner border), 135 × 331
// logical pixels, on a screen of the parameter's ratio.
class PaletteDensityTest : public ::testing::TestWithParam<double> {
 protected:
  TPxMultiView view;
  TTestHost host{Prepared(view), 135, 331};

  static TPxMultiView& Prepared(TPxMultiView& v) {
    v.SetBorderStyle(bsNone);
    v.SetThumbWidth(110);
    v.SetThumbHeight(110);
    v.SetGridWidth(1);
    v.SetStyle(pxmsFlat);
    v.SetThumbnailsBackground(clWhite);
    v.SetThumbnailsBorderWidth(1);
    v.SetThumbnailsBorderColor(clGray);
    v.SetThumbnailsInternalBorder(true);
    v.SetSelectionWidth(3);
    v.SetSelectionColor(clNavy);
    v.SetEnableMultiSelect(true);
    v.SetBackground(kBackground);
    v.SetUpperGap(14);
    v.SetBottomGap(14);
    return v;
  }

  PaletteDensityTest() { host.ratio = GetParam(); }
  TDeviceScale Device() const { return TDeviceScale{GetParam()}; }

  // One character per device pixel of row `y` from column `from` to `to`:
  // background b, outline g, cell w, inner border k, picture r, other ?.
  static std::string Classes(const TPxBitmap& buffer, int y, int from, int to) {
    std::string shown;
    for (int x = from; x < to; ++x) {
      const TRGB p = buffer.PixelRGB(x, y);
      shown += p == ToRGB(kBackground) ? 'b'
               : p == ToRGB(clGray)    ? 'g'
               : p == ToRGB(clWhite)   ? 'w'
               : p == ToRGB(clBlack)   ? 'k'
               : p == ToRGB(clRed)     ? 'r'
                                       : '?';
    }
    return shown;
  }
};

// The runs of equal characters in `classes`: "bbgk" is {b, 2}, {g, 1}, {k, 1}.
std::vector<std::pair<char, int>> Runs(const std::string& classes) {
  std::vector<std::pair<char, int>> runs;
  for (char c : classes) {
    if (runs.empty() || runs.back().first != c)
      runs.emplace_back(c, 1);
    else
      ++runs.back().second;
  }
  return runs;
}

// The classes of the runs, each once: "bgkrkgb".
std::string Sequence(const std::vector<std::pair<char, int>>& runs) {
  std::string sequence;
  for (const auto& run : runs) sequence += run.first;
  return sequence;
}

INSTANTIATE_TEST_SUITE_P(Ratios, PaletteDensityTest, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "x" + std::to_string(static_cast<int>(info.param * 100));
                         });

// Positions, hits and selection are those of ratio 1.
TEST_P(PaletteDensityTest, CellsHaveTheSameLogicalLayoutAtEveryRatio) {
  for (int i = 0; i < 3; ++i) view.AddEntryFromBitmap(Solid(1100, 300, clRed));
  const TPxBitmap& buffer = host.PaintAll();
  EXPECT_EQ(buffer.Width(), Device().Extent(view.ClientWidth()));
  EXPECT_EQ(buffer.Height(), Device().Extent(331));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(view.EntryPosition(k), (TPoint{4, 4 + 114 * k}));
    EXPECT_EQ(view.EntryImageRect(k), (TRect{0, 0, 110, 30}));
    EXPECT_EQ(view.HitTest(4, 4 + 114 * k), k);
    EXPECT_EQ(view.HitTest(113, 113 + 114 * k), k);
    EXPECT_EQ(view.HitTest(50, 114 + 114 * k), -1);  // the border below the cell
  }
  view.MouseDown(mbLeft, ssLeft, 60, 150);
  view.MouseUp(mbLeft, 0, 60, 150);
  EXPECT_EQ(view.SelectedIndex(), 1);
  EXPECT_EQ(view.VirtualHeight(), 114 * 3 + 4);
}

// Thumbnails are made at the device size of the logical place the cell
// gives them, and made again when the ratio changes.
TEST_P(PaletteDensityTest, ThumbnailsAreMadeAtTheDeviceSizeOfTheirPlace) {
  view.AddEntryFromBitmap(Solid(1100, 300, clRed));
  host.PaintAll();
  const TPxImageRecord* thumb = view.EntryThumbnail(0);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(view.ThumbnailStore().Width(thumb), Device().Length(110));
  EXPECT_EQ(view.ThumbnailStore().Height(thumb), Device().Length(30));

  host.ratio = GetParam() == 2 ? 1 : 2;
  host.PaintAll();
  thumb = view.EntryThumbnail(0);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(view.ThumbnailStore().Width(thumb), host.ratio == 2 ? 220 : 110);
  EXPECT_EQ(view.ThumbnailStore().RecordCount(), 1);
}

// Across a cell the device pixels run from the outline through the cell, the
// inner border and the picture and back without a pixel of background
// between them, whatever the ratio; one logical pixel is Length(1) wide.
TEST_P(PaletteDensityTest, TheBandsOfACellMeetWithoutGaps) {
  view.AddEntryFromBitmap(Solid(1100, 300, clRed));  // 110 × 30 at (4, 44)
  view.ClearSelection();
  const TDeviceScale d = Device();
  const TPxBitmap& buffer = host.PaintAll();
  const int across = d.Edge(44 + 15);
  const std::string row = Classes(buffer, across, 0, d.Edge(118));
  const auto rowRuns = Runs(row);
  ASSERT_EQ(Sequence(rowRuns), "bgkrkgb") << row;
  for (size_t run : {1u, 2u, 4u, 5u}) EXPECT_EQ(rowRuns[run].second, d.Length(1)) << row;
  // Down the middle: cell above and below the picture, framed by its border.
  std::string column;
  for (int y = 0; y < d.Edge(118); ++y) column += Classes(buffer, y, d.Edge(60), d.Edge(60) + 1);
  const auto columnRuns = Runs(column);
  ASSERT_EQ(Sequence(columnRuns), "bgwkrkwgb") << column;
  for (size_t run : {1u, 3u, 5u, 7u}) EXPECT_EQ(columnRuns[run].second, d.Length(1)) << column;
  // The picture starts at the device position of its logical place.
  EXPECT_EQ(row.find('r'), static_cast<size_t>(d.Edge(4) + d.Length(1)));
}

// The selection frame keeps its logical geometry: with the focus, 3 logical
// pixels centred one pixel outside the cell.
TEST_P(PaletteDensityTest, TheSelectionFrameLiesWhereItDoesAtRatioOne) {
  view.AddEntryFromBitmap(Solid(20, 20, clRed));
  view.SetSelectedIndex(0);
  host.SetFocus();
  const TDeviceScale d = Device();
  const TPxBitmap& buffer = host.PaintAll();
  const int x = d.Edge(54);
  EXPECT_EQ(buffer.PixelRGB(x, d.Edge(3)), ToRGB(clNavy));
  EXPECT_EQ(buffer.PixelRGB(x, d.Edge(2)), ToRGB(clNavy));
  EXPECT_NE(buffer.PixelRGB(x, d.Edge(6)), ToRGB(clNavy));
  EXPECT_NE(buffer.PixelRGB(x, d.Edge(1) - 1), ToRGB(clNavy));
}

// Captions are written with fonts of the device size within their bands: the
// ink of a top caption is the ratio times as tall as at ratio 1.
TEST_P(PaletteDensityTest, CaptionsAreWrittenAtTheDeviceSize) {
  TPxFont arial;
  arial.LogFont.SetFace("Arial");
  arial.LogFont.Height = 12;
  view.SetTopCaptionFont(arial);
  view.AddEntryFromBitmap(Solid(50, 50, clLime));
  view.TopCaption(0)->SetCaption("Hlj");
  view.ClearSelection();
  const auto inkRows = [&](const TPxBitmap& buffer, int top, int bottom) {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < buffer.Width(); ++x)
        if (buffer.PixelRGB(x, y).g < 128) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return first < 0 ? 0 : last - first + 1;
  };
  const TDeviceScale d = Device();
  const int dense = inkRows(host.PaintAll(), d.Edge(4), d.Edge(4 + 14));
  host.ratio = 1;
  const int plain = inkRows(host.PaintAll(), 4, 18);
  ASSERT_GT(plain, 5);
  EXPECT_NEAR(dense, plain * GetParam(), 2);
}

}  // namespace
}  // namespace quill
