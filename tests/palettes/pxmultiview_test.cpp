// The thumbnail palette: entries, selection, layout, scrolling, painting and
// input, driven through a test host. The fixture is set up as the program's
// Images palette: 110 × 110 cells, one column, flat, navy 3-pixel selection,
// white cells with grey outlines and a black inner border, multi-selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/pxresample.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "platform/control/testhost.h"
#include "platform/gui/platformcanvas.h"

namespace quill {
namespace {

TPxFont Arial12() {
  TPxFont font;
  font.LogFont.SetFace("Arial");
  font.LogFont.Height = 12;
  font.Color = clBlack;
  return font;
}

void SetUpImagesPalette(TPxMultiView& view) {
  view.SetBorderStyle(bsNone);
  view.SetThumbWidth(110);
  view.SetThumbHeight(110);
  view.SetGridWidth(1);
  view.SetStyle(pxmsFlat);
  view.SetThumbnailsBackground(clWhite);
  view.SetThumbnailsBorderWidth(1);
  view.SetThumbnailsBorderColor(clGray);
  view.SetThumbnailsInternalBorder(true);
  view.SetSelectionWidth(3);
  view.SetSelectionColor(clNavy);
  view.SetEnableMultiSelect(true);
  view.SetBackground(14019327);
}

TPxBitmap Solid(int width, int height, TColor color) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  bitmap.Fill(color);
  return bitmap;
}

class MultiView : public ::testing::Test {
 protected:
  // The Images palette's place in the window: 135 wide, 331 high.
  static constexpr int kWidth = 135, kHeight = 331;

  TPxMultiView view;
  TTestHost host{Prepared(view), kWidth, kHeight};

  static TPxMultiView& Prepared(TPxMultiView& v) {
    SetUpImagesPalette(v);
    return v;
  }

  void AddEntries(int count) {
    for (int i = 0; i < count; ++i) view.AddEntryFromBitmap(Solid(20, 20, RGBColor(10 * i, 0, 0)));
  }

  std::vector<int> Selected() const {
    std::vector<int> selected;
    for (int i = 0; i < view.EntryCount(); ++i)
      if (view.IsEntrySelected(i)) selected.push_back(i);
    return selected;
  }

  // A click on the middle of entry k's cell.
  void Click(int k, TShiftState shift = 0) {
    const TPoint p = view.EntryPosition(k);
    const int x = p.X - view.ViewX() + 50, y = p.Y - view.ViewY() + 50;
    view.MouseDown(mbLeft, shift | ssLeft, x, y);
    view.MouseUp(mbLeft, shift, x, y);
  }
};

// --- layout and scrolling ---------------------------------------------------

TEST_F(MultiView, ThreeEntriesLieOneRowApartAndTheWheelIsClampedToTheLimit) {
  AddEntries(3);
  EXPECT_EQ(view.EntryPosition(0), (TPoint{4, 4}));
  EXPECT_EQ(view.EntryPosition(1), (TPoint{4, 118}));
  EXPECT_EQ(view.EntryPosition(2), (TPoint{4, 232}));
  EXPECT_EQ(view.VirtualHeight(), 346);
  EXPECT_EQ(view.ClientHeight(), 331);
  EXPECT_EQ(view.MaxViewY(), 15);
  EXPECT_TRUE(host.bars[sbVertical].Visible);

  int changes = 0;
  view.OnViewChange = [&](TPxView*, int change) {
    EXPECT_EQ(change, 0);
    ++changes;
  };
  view.MouseWheel(0, -120, 10, 10);
  EXPECT_EQ(view.ViewY(), 15);
  EXPECT_EQ(changes, 1);
  view.MouseWheel(0, 120, 10, 10);
  EXPECT_EQ(view.ViewY(), 0);
}

TEST_F(MultiView, AnEmptyPaletteMeasuresOneCellAndHasNoBars) {
  EXPECT_EQ(view.VirtualWidth(), 4 + 110 + 4);
  EXPECT_EQ(view.VirtualHeight(), 4 + 110 + 4);
  EXPECT_EQ(view.MaxViewY(), 0);
  EXPECT_FALSE(host.bars[sbVertical].Visible);
  EXPECT_FALSE(host.bars[sbHorizontal].Visible);
}

TEST_F(MultiView, SmallWheelStepsAddUpToOneRowPerNotch) {
  AddEntries(5);  // virtual height 574, limit 243
  for (int i = 0; i < 7; ++i) view.MouseWheel(0, -15, 10, 10);
  EXPECT_EQ(view.ViewY(), 0) << "105 units are less than a notch";
  view.MouseWheel(0, -15, 10, 10);
  EXPECT_EQ(view.ViewY(), 114);
  // Turning back starts afresh rather than paying off what was left.
  view.MouseWheel(0, -60, 10, 10);
  view.MouseWheel(0, 120, 10, 10);
  EXPECT_EQ(view.ViewY(), 0);
}

TEST_F(MultiView, ScrollBarStepsMoveByRowsAndPages) {
  AddEntries(10);  // virtual height 1144, limit 813
  const TScrollBarState bar = host.bars[sbVertical];
  EXPECT_TRUE(bar.Visible);
  EXPECT_EQ(bar.Max, 65535);
  const double unit = (331.0 + 813 - 1) / 65536;
  EXPECT_EQ(bar.Page, static_cast<int>(331 / unit));

  view.Scroll(sbVertical, scLineDown, 0);
  EXPECT_EQ(view.ViewY(), 114);
  view.Scroll(sbVertical, scPageDown, 0);
  EXPECT_EQ(view.ViewY(), 114 + 331);
  view.Scroll(sbVertical, scBottom, 0);
  EXPECT_EQ(view.ViewY(), 813);
  EXPECT_EQ(host.bars[sbVertical].Position, static_cast<int>(813 / unit));
  view.Scroll(sbVertical, scTrack, 32768);
  EXPECT_EQ(view.ViewY(), static_cast<int>(32768 * unit));
  view.Scroll(sbVertical, scTop, 0);
  EXPECT_EQ(view.ViewY(), 0);
}

TEST_F(MultiView, AGridOfAsManyColumnsAsFitFollowsTheClientWidth) {
  view.SetGridWidth(-1);
  host.scrollBarExtent = 17;
  view.SetBounds(400, 331);
  AddEntries(7);
  // (400 - 4) div 114 = 3 columns: 7 entries take 3 rows, no vertical bar.
  EXPECT_EQ(view.Columns(), 3);
  EXPECT_EQ(view.EntryPosition(4), (TPoint{4 + 114, 4 + 114}));
  EXPECT_EQ(view.VirtualHeight(), 4 + 2 * 114 + 114);
  EXPECT_EQ(view.EntryRow(6), 2);
  EXPECT_EQ(view.EntryColumn(6), 0);
}

// --- selection ----------------------------------------------------------------

TEST_F(MultiView, RemovingAnEntryKeepsTheSamePictureOrItsSuccessorCurrent) {
  struct Case {
    int current, removed, expected;
  };
  for (const Case& c : {Case{2, 2, 2}, Case{4, 4, 3}, Case{3, 0, 2}, Case{1, 3, 1}}) {
    SCOPED_TRACE(c.current * 10 + c.removed);
    view.RemoveAllEntries();
    AddEntries(5);
    view.SetSelectedIndex(c.current);
    view.RemoveEntry(c.removed);
    EXPECT_EQ(view.EntryCount(), 4);
    EXPECT_EQ(view.SelectedIndex(), c.expected);
    EXPECT_EQ(Selected(), std::vector<int>{c.expected});
  }
  // Without a current entry nothing is selected again.
  view.ClearSelection();
  view.RemoveEntry(0);
  EXPECT_EQ(view.SelectedIndex(), -1);
  view.RemoveEntry(7);
  EXPECT_EQ(view.EntryCount(), 3);
}

// A page shared for a save is read where the store keeps it, and stays as it
// was when the entry is changed or removed afterwards.
TEST_F(MultiView, AnEntrySharedForASaveStaysAsItWasWhateverBecomesOfTheEntry) {
  view.AddEntryFromBitmap(Solid(30, 20, clRed));
  view.AddEntry();
  view.StoreBitmap(1, Solid(30, 20, clLime));
  const std::shared_ptr<const TPxBitmap> first = view.ShareEntryBitmap(0);
  const std::shared_ptr<const TPxBitmap> second = view.ShareEntryBitmap(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Storage(), pxstExternal) << "not a copy";
  EXPECT_EQ(view.ShareEntryBitmap(5), nullptr);

  view.CheckOutBitmap(0)->Fill(clBlue);
  view.CheckInBitmap(0);
  view.RemoveEntry(1);
  view.AddEntryFromBitmap(Solid(30, 20, clWhite));
  view.AddEntryFromBitmap(Solid(30, 20, clWhite));
  for (int y : {0, 19}) {
    EXPECT_EQ(first->PixelRGB(29, y), ToRGB(clRed));
    EXPECT_EQ(second->PixelRGB(0, y), ToRGB(clLime));
  }
}

TEST_F(MultiView, AddingSelectsTheNewEntryAloneWhileInsertingLeavesTheSelectionAsItWas) {
  AddEntries(3);
  EXPECT_EQ(view.SelectedIndex(), 2);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  view.InsertEntry(0);
  EXPECT_EQ(view.EntryCount(), 4);
  EXPECT_EQ(view.SelectedIndex(), 2) << "the index value is not shifted";
  EXPECT_EQ(view.EntryWidth(0), 0);
  view.InsertEntry(99);
  EXPECT_EQ(view.EntryCount(), 5);
}

TEST_F(MultiView, ClearSelectionDeselectsEveryEntry) {
  AddEntries(4);
  Click(1);
  Click(3, ssCtrl);
  std::vector<int> deselected;
  view.OnImageDeselect = [&](TPxView*, int index) { deselected.push_back(index); };
  view.ClearSelection();
  EXPECT_EQ(view.SelectedIndex(), -1);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(deselected, (std::vector<int>{1, 3}));
}

TEST_F(MultiView, RemoveSelectedEntriesRemovesFromTheHighestDown) {
  AddEntries(6);
  for (int i = 0; i < 6; ++i) view.TopCaption(i)->SetCaption(std::to_string(i));
  Click(1);
  Click(4, ssCtrl);
  Click(2, ssCtrl);
  view.RemoveSelectedEntries();
  ASSERT_EQ(view.EntryCount(), 3);
  EXPECT_EQ(view.TopCaption(0)->Caption(), "0");
  EXPECT_EQ(view.TopCaption(1)->Caption(), "3");
  EXPECT_EQ(view.TopCaption(2)->Caption(), "5");
}

TEST_F(MultiView, StepSelectionOnAnEmptyPaletteDoesNothing) {
  for (int d = 0; d < 8; ++d) view.StepSelection(d);
  EXPECT_EQ(view.SelectedIndex(), -1);
  EXPECT_EQ(view.ViewY(), 0);
}

TEST_F(MultiView, StepToTheLastEntryShowsItsBottomBorderAsTheLastRow) {
  AddEntries(6);
  view.SetSelectedIndex(0);
  view.SetViewY(0);
  view.StepSelection(pxsdLast);
  EXPECT_EQ(view.SelectedIndex(), 5);
  // Cell 5 at y = 574; its bottom border ends at row 574 + 110 + 4 - 1.
  EXPECT_EQ(view.ViewY(), 574 + 110 + 4 - 331);
  EXPECT_EQ(view.ViewY(), view.MaxViewY());

  // Back to the first scrolls to the top; one up from there does nothing.
  view.StepSelection(pxsdFirst);
  EXPECT_EQ(view.ViewY(), 0);
  view.StepSelection(pxsdRowUp);
  EXPECT_EQ(view.SelectedIndex(), 0);
}

TEST_F(MultiView, StepSelectionMovesByOneRowOrPageAndScrollsOnlyWhenNeeded) {
  AddEntries(10);
  view.SetSelectedIndex(0);
  view.StepSelection(pxsdNext);
  EXPECT_EQ(view.SelectedIndex(), 1);
  EXPECT_EQ(view.ViewY(), 0) << "cell 1 is fully visible";
  view.StepSelection(pxsdRowDown);
  EXPECT_EQ(view.SelectedIndex(), 2);
  // Cell 2 (y 232..341) reaches below the 331-row client.
  EXPECT_EQ(view.ViewY(), 232 + 110 + 4 - 331);
  // A page is (331 - 4) div 114 = 2 rows of one cell.
  view.StepSelection(pxsdPageDown);
  EXPECT_EQ(view.SelectedIndex(), 4);
  view.StepSelection(pxsdPageUp);
  EXPECT_EQ(view.SelectedIndex(), 2);
  view.StepSelection(pxsdLast);
  view.StepSelection(pxsdPrevious);
  EXPECT_EQ(view.SelectedIndex(), 8);
  EXPECT_EQ(view.ViewY(), 813) << "cell 8 is fully visible at the bottom";
  view.StepSelection(pxsdRowUp);
  view.StepSelection(pxsdRowUp);
  view.StepSelection(pxsdRowUp);
  EXPECT_EQ(view.SelectedIndex(), 5);
  EXPECT_EQ(view.ViewY(), 574 - 4);
}

// --- captions -------------------------------------------------------------------

TEST_F(MultiView, ATopCaptionInArial12RaisesTheUpperGapTo14AndItNeverShrinks) {
  view.SetTopCaptionFont(Arial12());
  view.AddEntry();
  EXPECT_EQ(view.UpperGap(), 0);
  view.TopCaption(0)->SetCaption("Holiday.jpg");
  EXPECT_EQ(view.UpperGap(), 14);
  view.TopCaption(0)->SetCaption("a");
  EXPECT_EQ(view.UpperGap(), 14);
  view.BottomCaption(0)->SetCaption("x");
  EXPECT_EQ(view.BottomGap(), view.TopCaption(0)->Font() == view.BottomCaption(0)->Font() ? 14 : view.BottomGap());
  EXPECT_EQ(view.TopCaption(5), nullptr);
}

TEST(FitCaptionText, ALongNameKeepsItsTailAfterThreeDots) {
  TPxBitmap none;
  TPlatformCanvas canvas(none);
  canvas.Font() = Arial12();
  const std::string name = "C:/Pictures/A very long holiday photograph file name.jpg";
  ASSERT_GT(canvas.TextWidth(name), 110);
  const std::string shown = FitCaptionText(canvas, name, 110, true);
  ASSERT_EQ(shown.substr(0, 3), "...");
  const std::string tail = shown.substr(3);
  EXPECT_EQ(name.substr(name.size() - tail.size()), tail);
  EXPECT_LE(canvas.TextWidth(shown), 110);
  // One more character of the name would not fit.
  EXPECT_GT(canvas.TextWidth("..." + name.substr(name.size() - tail.size() - 1)), 110);

  const std::string end = FitCaptionText(canvas, name, 110, false);
  EXPECT_EQ(end.substr(end.size() - 3), "...");
  EXPECT_EQ(name.substr(0, end.size() - 3), end.substr(0, end.size() - 3));
  EXPECT_EQ(FitCaptionText(canvas, "short", 110, true), "short");
  // Nothing fits 5 pixels: the shortening stops with one character left.
  EXPECT_EQ(FitCaptionText(canvas, "abcdef", 5, true), "...f");
}

// A name of many scripts loses whole characters only: what stays beside the
// dots is always a run of the clusters it was made of.
TEST(FitCaptionText, UnicodeNamesAreCutBetweenWholeCharacters) {
  TPxBitmap none;
  TPlatformCanvas canvas(none);
  canvas.Font() = Arial12();
  const std::vector<std::vector<std::string>> names = {
      {"Ł", "ó", "d", "ź", " ", "—", " ", "П", "р", "и", "в", "е", "т", " ", "Α", "θ", "ή", "ν", "α", ".", "j", "p", "g"},
      {"東", "京", "の", "夏", "祭", "り", "写", "真", "集", "二", "〇", "二", "六", ".", "p", "n", "g"},
      {"e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301",
       "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301", "e\u0301"},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F5\U0001F1F1", "\U0001F44D\U0001F3FD",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F5\U0001F1F1", "\U0001F44D\U0001F3FD",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F5\U0001F1F1", "\U0001F44D\U0001F3FD"},
  };
  const auto join = [](auto first, auto last) {
    std::string text;
    for (auto it = first; it != last; ++it) text += *it;
    return text;
  };
  for (const std::vector<std::string>& clusters : names) {
    const std::string name = join(clusters.begin(), clusters.end());
    ASSERT_GT(canvas.TextWidth(name), 60) << name;
    const std::string head = FitCaptionText(canvas, name, 60, true);
    ASSERT_EQ(head.substr(0, 3), "...") << name;
    const std::string tail = FitCaptionText(canvas, name, 60, false);
    ASSERT_EQ(tail.substr(tail.size() - 3), "...") << name;
    bool headWhole = false, tailWhole = false;
    for (size_t k = 1; k < clusters.size(); ++k) {
      headWhole = headWhole || head.substr(3) == join(clusters.begin() + k, clusters.end());
      tailWhole = tailWhole || tail.substr(0, tail.size() - 3) == join(clusters.begin(), clusters.end() - k);
    }
    EXPECT_TRUE(headWhole) << head;
    EXPECT_TRUE(tailWhole) << tail;
    EXPECT_LE(canvas.TextWidth(head), 60) << head;
  }
}

// --- painting --------------------------------------------------------------------

class MultiViewPaint : public MultiView {
 protected:
  // The Images palette's captions: 14-row top and bottom gaps.
  void SetGaps() {
    view.SetUpperGap(14);
    view.SetBottomGap(14);
  }
  TRGB At(int x, int y) { return host.PaintAll().PixelRGB(x, y); }
};

TEST_F(MultiViewPaint, AWidePictureGetsAReducedThumbnailCentredInTheImageArea) {
  SetGaps();
  view.AddEntryFromBitmap(Solid(1100, 300, clRed));
  view.ClearSelection();
  const TPxBitmap& buffer = host.PaintAll();
  ASSERT_TRUE(view.HasThumbnail(0));
  const TPxImageRecord* thumb = view.EntryThumbnail(0);
  EXPECT_EQ(view.ThumbnailStore().Width(thumb), 110);
  EXPECT_EQ(view.ThumbnailStore().Height(thumb), 30);
  EXPECT_EQ(view.ThumbnailStore().FirstUserValue(thumb), 1100);
  EXPECT_EQ(view.ThumbnailStore().SecondUserValue(thumb), 300);
  EXPECT_EQ(view.EntryImageRect(0), (TRect{0, 0, 110, 30}));
  // Cell at (4, 4): the image area starts at row 18 and is 82 rows high, so
  // the thumbnail lies at (4, 44) .. (113, 73), framed by the inner border.
  const int X = 4, Y = 4;
  EXPECT_EQ(buffer.PixelRGB(X, Y + 40), ToRGB(clBlack));
  EXPECT_EQ(buffer.PixelRGB(X + 109, Y + 69), ToRGB(clBlack));
  EXPECT_EQ(buffer.PixelRGB(X + 1, Y + 41), ToRGB(clRed));
  EXPECT_EQ(buffer.PixelRGB(X + 108, Y + 68), ToRGB(clRed));
  EXPECT_EQ(buffer.PixelRGB(X + 50, Y + 39), ToRGB(clWhite));
  EXPECT_EQ(buffer.PixelRGB(X + 50, Y + 70), ToRGB(clWhite));
  // The grey outline just outside the cell, the background beyond it.
  EXPECT_EQ(buffer.PixelRGB(X - 1, Y + 50), ToRGB(clGray));
  EXPECT_EQ(buffer.PixelRGB(X + 110, Y + 50), ToRGB(clGray));
  EXPECT_EQ(buffer.PixelRGB(X - 2, Y + 50), ToRGB(14019327));
}

TEST_F(MultiViewPaint, ASmallPictureIsEnlargedToTheImageArea) {
  SetGaps();
  view.AddEntryFromBitmap(Solid(41, 41, clLime));
  view.ClearSelection();
  host.PaintAll();
  const TPxImageRecord* thumb = view.EntryThumbnail(0);
  EXPECT_EQ(view.ThumbnailStore().Width(thumb), 82);
  EXPECT_EQ(view.ThumbnailStore().Height(thumb), 82);
  const int X = 4, Y = 4;
  EXPECT_EQ(At(X + 14, Y + 14), ToRGB(clBlack));
  EXPECT_EQ(At(X + 14 + 81, Y + 14 + 81), ToRGB(clBlack));
  EXPECT_EQ(At(X + 15, Y + 15), ToRGB(clLime));
  EXPECT_EQ(At(X + 13, Y + 50), ToRGB(clWhite));

  // Without enlarging, a picture that fits keeps its size.
  view.SetEnlargeSmallImages(false);
  host.PaintAll();
  EXPECT_EQ(view.ThumbnailStore().Width(view.EntryThumbnail(0)), 41);
}

TEST_F(MultiViewPaint, AReducedBilevelPictureBecomesGreyAndAnEnlargedOneKeepsItsPixels) {
  TPxBitmap bilevel(220, 220, pxpf1Bit);  // all black
  for (int y = 0; y < 220; ++y)
    for (int x = 0; x < 220; x += 2) bilevel.Scanline(y)[x / 8] |= uint8_t(0x80 >> (x % 8));  // every other column white
  view.AddEntryFromBitmap(bilevel);
  view.ClearSelection();
  host.PaintAll();
  TPxBitmap thumbnail;
  view.ThumbnailStore().ReadInto(view.EntryThumbnail(0), thumbnail);
  ASSERT_EQ(thumbnail.Width(), 110);
  // Box means of half-white columns: grey, not black or white.
  const TRGB middle = thumbnail.PixelRGB(55, 55);
  EXPECT_GT(middle.r, 60);
  EXPECT_LT(middle.r, 200);
}

TEST_F(MultiViewPaint, TheThumbnailIsTheNearestPixelScalingOfTheWholeImage) {
  // A palette picture with a partly transparent alpha channel, whose every
  // row and column differ, reduced on one axis and enlarged on the other.
  TPxBitmap picture(300, 40, pxpf8Palette);
  for (int i = 0; i < 256; ++i) picture.Palette()[i] = TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  TPxBitmap& alpha = picture.AlphaChannel();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 300; ++x) {
      picture.Scanline(y)[x] = static_cast<uint8_t>(x * 3 + y * 11);
      alpha.Scanline(y)[x] = static_cast<uint8_t>(x < 150 ? 255 : y * 6);
    }
  alpha.SetFull(false);
  view.AddEntryFromBitmap(picture);
  host.PaintAll();
  TPxBitmap thumbnail;
  view.ThumbnailStore().ReadInto(view.EntryThumbnail(0), thumbnail);
  // The scale 110 / 300, held as a double, lies a hair below the quotient:
  // 300 × s truncates to 109.
  ASSERT_EQ(thumbnail.Width(), 109);
  ASSERT_EQ(thumbnail.Height(), 14);

  TPxBitmap expected(109, 14, pxpf8Palette);
  Resample(picture, expected, rfNone);
  expected.ConvertTo(pxpf24RGB);
  ASSERT_TRUE(thumbnail.HasAlphaChannel());
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 109; ++x) {
      ASSERT_EQ(thumbnail.PixelRGB(x, y), expected.PixelRGB(x, y)) << x << "," << y;
      ASSERT_EQ(thumbnail.AlphaChannel().Scanline(y)[x], expected.AlphaChannel().Scanline(y)[x]) << x << "," << y;
    }
}

TEST_F(MultiViewPaint, WithTheSmoothFilterThinLinesStayWholeInTheThumbnail) {
  // A white picture with a two-pixel horizontal line and a vertical one,
  // reduced ten times. The nearest pixel takes rows and columns 0, 10, 20...
  // and misses both lines; the smooth filter keeps them as grey lines, dark
  // in every column and row they cross.
  TPxBitmap page = Solid(1100, 1100, clWhite);
  for (int x = 100; x < 1000; ++x)
    for (const int y : {505, 506}) reinterpret_cast<TRGB*>(page.Scanline(y))[x] = TRGB{};
  for (int y = 100; y < 1000; ++y)
    for (const int x : {303, 304}) reinterpret_cast<TRGB*>(page.Scanline(y))[x] = TRGB{};
  view.AddEntryFromBitmap(page);

  struct Case {
    TResampleFilter filter;
    bool linesShow;
  };
  for (const Case c : {Case{rfNone, false}, Case{rfSmooth, true}}) {
    view.SetThumbnailFilter(c.filter);
    host.PaintAll();
    TPxBitmap thumbnail;
    view.ThumbnailStore().ReadInto(view.EntryThumbnail(0), thumbnail);
    ASSERT_EQ(thumbnail.Width(), 110);
    // The darkest level of the rows 48..52 in each column the horizontal
    // line crosses, and of the columns 28..32 in each row of the vertical one.
    int lightestOfLine = 0;
    for (int i = 12; i < 98; ++i) {
      int darkestAcross = 255, darkestAlong = 255;
      for (int k = -2; k <= 2; ++k) {
        darkestAcross = std::min<int>(darkestAcross, thumbnail.PixelRGB(i, 50 + k).r);
        darkestAlong = std::min<int>(darkestAlong, thumbnail.PixelRGB(30 + k, i).r);
      }
      lightestOfLine = std::max({lightestOfLine, darkestAcross, darkestAlong});
    }
    if (c.linesShow)
      EXPECT_LT(lightestOfLine, 225) << "a gap in a line";
    else
      EXPECT_EQ(lightestOfLine, 255) << "the nearest pixel misses the lines";
  }
}

TEST_F(MultiViewPaint, TheThumbnailIsRenderedOnceAndRenderedAgainAfterUpdate) {
  view.AddEntryFromBitmap(Solid(300, 200, clBlue));
  host.PaintAll();
  const TPxImageRecord* first = view.EntryThumbnail(0);
  ASSERT_NE(first, nullptr);
  view.Invalidate();
  host.PaintAll();
  EXPECT_EQ(view.EntryThumbnail(0), first);
  EXPECT_EQ(view.ThumbnailStore().RecordCount(), 1);
  view.Update();
  EXPECT_FALSE(view.HasThumbnail(0));
  host.PaintAll();
  EXPECT_TRUE(view.HasThumbnail(0));
  view.DropThumbnail(0);
  EXPECT_EQ(view.ThumbnailStore().RecordCount(), 0);
}

// A codec for the tests: one byte names a solid 300 × 200 picture of that
// shade of green. Decodings are counted, and those made off the thread
// that paints.
std::atomic<int> greenDecodings = 0, greenDecodingsElsewhere = 0;
std::thread::id paintingThread;
bool DecodeGreen(std::span<const uint8_t> bytes, TPxBitmap& bitmap) {
  ++greenDecodings;
  if (std::this_thread::get_id() != paintingThread) ++greenDecodingsElsewhere;
  if (bytes.size() != 1) return false;
  bitmap = Solid(300, 200, RGBColor(0, bytes[0], 0));
  return true;
}

class ShownThumbnails : public MultiViewPaint {
 protected:
  void SetUp() override {
    greenDecodings = greenDecodingsElsewhere = 0;
    paintingThread = std::this_thread::get_id();
  }
  // Six green pictures, kept as their bytes or as pixels, in a palette of
  // smooth thumbnails as the program's; the palette then shows its last
  // three, entries 3, 4 and 5.
  static void Fill(TPxMultiView& palette, bool encoded) {
    palette.SetThumbnailFilter(rfSmooth);
    palette.SetUpperGap(14);
    palette.SetBottomGap(14);
    for (int i = 0; i < 6; ++i) {
      const uint8_t shade = static_cast<uint8_t>(40 * i + 30);
      TPxBitmap picture = Solid(300, 200, RGBColor(0, shade, 0));
      if (encoded)
        palette.AddEntryFromBitmap(std::move(picture), TPxEncodedImage{{shade}, DecodeGreen});
      else
        palette.AddEntryFromBitmap(std::move(picture));
    }
    palette.StepSelection(pxsdLast);
  }
  // The cells are the same as for the pictures kept as pixels.
  void ExpectPaintedAsPixels(const TPxBitmap& painted) {
    TPxMultiView plain;
    TTestHost plainHost{Prepared(plain), kWidth, kHeight};
    Fill(plain, false);
    const TPxBitmap& expected = plainHost.PaintAll();
    ASSERT_EQ(painted.Width(), expected.Width());
    ASSERT_EQ(painted.Height(), expected.Height());
    for (int y = 0; y < painted.Height(); ++y)
      ASSERT_EQ(std::memcmp(painted.Scanline(y), expected.Scanline(y), painted.RowLength()), 0) << "row " << y;
  }
};

// The store holds the pixels of only its last two pictures kept as bytes,
// entries 4 and 5: they give their thumbnails before any other picture is
// decoded, so only entry 3 is decoded.
TEST_F(ShownThumbnails, PicturesHeldDecodedGiveTheirThumbnailsBeforeOthersAreDecoded) {
  Fill(view, true);
  ASSERT_LE(view.EntryPosition(2).Y + 110, view.ViewY());
  ASSERT_GT(view.EntryPosition(3).Y + 110, view.ViewY());
  const TPxBitmap painted = host.PaintAll();
  EXPECT_EQ(greenDecodings.load(), 1);
  ExpectPaintedAsPixels(painted);
}

// With entries 0 and 1 read last, none of the pictures shown is held: they
// are decoded side by side, each once, off the painting thread, and are not
// held afterwards.
TEST_F(ShownThumbnails, PicturesNotHeldAreDecodedSideBySideOnceEach) {
  Fill(view, true);
  TPxBitmap read;
  view.CopyEntryBitmap(0, read);
  view.CopyEntryBitmap(1, read);
  greenDecodings = greenDecodingsElsewhere = 0;
  const TPxBitmap painted = host.PaintAll();
  EXPECT_EQ(greenDecodings.load(), 3);
  EXPECT_EQ(greenDecodingsElsewhere.load(), 3);
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(view.ImageStore().IsDecoded(view.EntryImage(i))) << i;
  ExpectPaintedAsPixels(painted);
}

TEST_F(MultiViewPaint, TheShadowedThumbnailKeepsItsSizeAndKnowsWhereThePictureIs) {
  view.SetThumbWidth(100);
  view.SetThumbHeight(141);
  view.SetThumbnailsInternalBorder(false);
  view.ThumbnailShadow().SetEnabled(true);
  view.AddEntryFromBitmap(Solid(100, 141, clRed));
  view.ClearSelection();
  const TPxBitmap& buffer = host.PaintAll();
  const TPxImageRecord* thumb = view.EntryThumbnail(0);
  EXPECT_EQ(view.ThumbnailStore().Width(thumb), 100);
  EXPECT_EQ(view.ThumbnailStore().Height(thumb), 141);
  EXPECT_EQ(view.EntryImageRect(0), (TRect{8, 8, 91, 132}));
  // The picture shrank into the image rectangle; the margin around it shows
  // the cell or the shadow, not the picture.
  EXPECT_EQ(buffer.PixelRGB(4 + 50, 4 + 70), ToRGB(clRed));
  // The shadow falls to the lower right: grey there, the white cell at the
  // upper left.
  for (const TPoint p : {TPoint{1, 70}, TPoint{50, 1}}) {
    const TRGB light = buffer.PixelRGB(4 + p.X, 4 + p.Y);
    EXPECT_GT(light.g, 240) << p.X << "," << p.Y;
    EXPECT_EQ(light.g, light.r);
  }
  for (const TPoint p : {TPoint{92, 70}, TPoint{50, 133}}) {
    const TRGB dark = buffer.PixelRGB(4 + p.X, 4 + p.Y);
    EXPECT_LT(dark.g, 200) << p.X << "," << p.Y;
    EXPECT_EQ(dark.g, dark.r) << "grey, not red";
  }
}

TEST_F(MultiViewPaint, TheSelectionFrameIsNavyAndWiderWithTheFocus) {
  AddEntries(2);
  view.SetSelectedIndex(0);
  const int X = 4, Y = 4;
  // Without the focus: one pixel on the cell's edge (n div 2 = 0 outside).
  EXPECT_EQ(At(X + 50, Y), ToRGB(clNavy));
  EXPECT_NE(At(X + 50, Y - 2), ToRGB(clNavy));
  host.SetFocus();
  // With it: 3 pixels centred one pixel outside the cell.
  EXPECT_EQ(At(X + 50, Y - 2), ToRGB(clNavy));
  EXPECT_EQ(At(X + 50, Y - 1), ToRGB(clNavy));
  EXPECT_EQ(At(X + 50, Y), ToRGB(clNavy));
  EXPECT_NE(At(X + 50, Y + 2), ToRGB(clNavy));
  // The other cell has only its grey outline.
  EXPECT_EQ(At(X + 50, Y + 114 - 1), ToRGB(clGray));
}

TEST_F(MultiViewPaint, CaptionsAreWrittenInTheirBands) {
  view.SetTopCaptionFont(Arial12());
  view.SetBottomCaptionFont(Arial12());
  view.AddEntryFromBitmap(Solid(50, 50, clLime));
  view.TopCaption(0)->SetCaption("WWWW");
  view.BottomCaption(0)->SetCaption("WWWW");
  view.ClearSelection();
  const TPxBitmap& buffer = host.PaintAll();
  auto darkIn = [&](int top, int bottom) {
    int dark = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 4; x < 114; ++x) dark += buffer.PixelRGB(x, y).g < 128 ? 1 : 0;
    return dark;
  };
  EXPECT_GT(darkIn(4, 4 + 14), 10) << "top caption";
  EXPECT_GT(darkIn(4 + 110 - 14, 4 + 110), 10) << "bottom caption";
}

// A caption in any script is written in its own letters: it looks unlike
// the question marks an 8-bit character set would have left of it.
TEST_F(MultiViewPaint, CaptionsOfEveryScriptAreWrittenInTheirLetters) {
  view.SetTopCaptionFont(Arial12());
  view.AddEntryFromBitmap(Solid(50, 50, clLime));
  view.ClearSelection();
  const auto band = [&](const std::string& caption) {
    view.TopCaption(0)->SetCaption(caption);
    const TPxBitmap& buffer = host.PaintAll();
    std::vector<TRGB> pixels;
    for (int y = 4; y < 4 + view.UpperGap(); ++y)
      for (int x = 4; x < 114; ++x) pixels.push_back(buffer.PixelRGB(x, y));
    return pixels;
  };
  const std::pair<std::string, std::string> captions[] = {
      {"Łódź.jpg", "?ód?.jpg"}, {"Привет", "??????"}, {"東京", "??"}, {"\U0001F600", "?"}};
  for (const auto& [caption, questionMarks] : captions) EXPECT_NE(band(caption), band(questionMarks)) << caption;
}

TEST_F(MultiViewPaint, TheWallpaperStaysFixedWhileTheCellsScroll) {
  TPxBitmap tile(3, 3, pxpf24RGB);
  tile.Fill(clWhite);
  tile.Scanline(0)[0] = 0;  // pixel (0, 0) without blue: a marker at every tile corner
  view.SetWallPaper(tile);
  view.SetWallPaperStyle(pxwoTile);
  AddEntries(5);
  view.ClearSelection();
  const TRGB corner = At(0, 0);
  view.SetViewY(100);
  EXPECT_EQ(At(0, 0), corner);
  // Columns 115..117 lie right of the cells and their outlines.
  EXPECT_EQ(corner, (TRGB{0, 255, 255}));
  EXPECT_EQ(At(117, 3), (TRGB{0, 255, 255}));
  EXPECT_EQ(At(115, 3), ToRGB(clWhite));
  EXPECT_EQ(At(116, 3), ToRGB(clWhite));
}

// --- input ---------------------------------------------------------------------------

TEST_F(MultiView, AClickInTheBorderBelowACellSelectsNothingAndItsLastRowSelectsIt) {
  AddEntries(3);
  view.ClearSelection();
  // Cell 0 spans rows 4..113; row 115 is in the border below it.
  EXPECT_EQ(view.HitTest(50, 115), -1);
  view.MouseDown(mbLeft, ssLeft, 50, 115);
  view.MouseUp(mbLeft, 0, 50, 115);
  EXPECT_EQ(view.SelectedIndex(), -1);
  EXPECT_EQ(view.Anchor(), -1);
  EXPECT_EQ(view.HitTest(50, 113), 0);
  view.MouseDown(mbLeft, ssLeft, 50, 113);
  view.MouseUp(mbLeft, 0, 50, 113);
  EXPECT_EQ(view.SelectedIndex(), 0);
  EXPECT_EQ(view.HitTest(3, 50), -1);
  EXPECT_EQ(view.HitTest(114, 50), -1);
  EXPECT_EQ(view.HitTest(50, 118 + 110 + 4 + 50), 2);
  EXPECT_EQ(view.HitTest(50, 400), -1);
  EXPECT_TRUE(host.focused) << "a press takes the focus";
}

TEST_F(MultiView, ShiftPlainAndCtrlClicksFollowTheAnchor) {
  AddEntries(6);
  Click(1);
  Click(4, ssShift);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(view.SelectedIndex(), 4);
  EXPECT_EQ(view.Anchor(), 1);

  // A plain press on a selected entry decides at the release.
  const TPoint p = view.EntryPosition(2);
  view.MouseDown(mbLeft, ssLeft, 50, p.Y + 50);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
  view.MouseUp(mbLeft, 0, 50, p.Y + 50);
  EXPECT_EQ(Selected(), std::vector<int>{2});

  Click(3, ssCtrl);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
  EXPECT_EQ(view.SelectedIndex(), 3);
  Click(3, ssCtrl);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  EXPECT_EQ(view.SelectedIndex(), -1);

  // Shift ranges from the anchor, which the Ctrl-clicks moved to 3.
  Click(0, ssShift);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(view.SelectedIndex(), 0);
}

TEST_F(MultiView, DraggingSelectsTheRangeFromThePressedEntry) {
  AddEntries(4);
  view.ClearSelection();
  view.MouseDown(mbLeft, ssLeft, 50, 118 + 50);  // entry 1
  view.MouseMove(ssLeft, 50, 232 + 50);          // entry 2
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
  view.MouseMove(ssLeft, 50, 2);  // the border above entry 0
  view.MouseMove(ssLeft, 50, 50);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
  view.MouseUp(mbLeft, 0, 50, 50);
  EXPECT_EQ(view.SelectedIndex(), 0);

  // A press in a border and a release over an entry selects that entry.
  view.MouseDown(mbLeft, ssLeft, 50, 116);
  view.MouseUp(mbLeft, 0, 50, 232 + 50);
  EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(MultiView, KeysStepTheSelectionAndShiftAddsToIt) {
  AddEntries(5);
  Click(1);
  uint16_t key = VK_DOWN;
  view.KeyDown(key, 0);
  EXPECT_EQ(view.SelectedIndex(), 2);
  EXPECT_EQ(view.Anchor(), 2);
  key = VK_DOWN;
  view.KeyDown(key, ssShift);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
  EXPECT_EQ(view.Anchor(), 2) << "keys with Shift keep the anchor";
  key = VK_HOME;
  view.KeyDown(key, ssCtrl);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 3}));
  key = VK_END;
  view.KeyDown(key, 0);
  EXPECT_EQ(Selected(), std::vector<int>{4});
  EXPECT_EQ(view.ViewY(), view.MaxViewY());
  key = 'A';
  view.KeyDown(key, 0);
  EXPECT_EQ(key, 'A') << "other keys are left to the window";
}

// --- storing and lending --------------------------------------------------------------

TEST_F(MultiView, APlatformBitmapIsStoredFromItsOwnRows) {
  const int index = view.AddEntry();
  std::vector<uint8_t> rows(RowStride(3, 24) * 2, 0);
  rows[0] = 1, rows[1] = 2, rows[2] = 3;  // pixel (0, 0): blue 1, green 2, red 3
  rows[RowStride(3, 24) + 6] = 9;          // pixel (2, 1): blue 9
  view.StoreVclBitmap(index, TPlatformBitmap{rows.data(), 3, 2, 24});
  EXPECT_EQ(view.EntryWidth(index), 3);
  EXPECT_EQ(view.EntryHeight(index), 2);
  EXPECT_EQ(view.ImageStore().FirstUserValue(view.EntryImage(index)), 3);
  TPxBitmap copy;
  view.CopyEntryBitmap(index, copy);
  EXPECT_EQ(copy.PixelFormat(), pxpf24RGB);
  EXPECT_EQ(copy.PixelRGB(0, 0), (TRGB{1, 2, 3}));
  EXPECT_EQ(copy.PixelRGB(2, 1), (TRGB{9, 0, 0}));
  view.StoreVclBitmap(index, TPlatformBitmap{rows.data(), 3, 2, 16});
  EXPECT_EQ(view.EntryWidth(index), 3) << "an unknown depth stores nothing";
}

TEST_F(MultiView, ALentImageComesBackWithItsChangesAndANewThumbnail) {
  view.AddEntryFromBitmap(Solid(40, 30, clRed));
  host.PaintAll();
  ASSERT_TRUE(view.HasThumbnail(0));
  TPxBitmap* lent = view.CheckOutBitmap(0);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(view.CheckOutBitmap(0), lent);
  lent->Fill(clBlue);
  view.CheckInBitmap(0);
  view.CheckInBitmap(0);
  EXPECT_FALSE(view.HasThumbnail(0));
  TPxBitmap copy;
  view.CopyEntryBitmap(0, copy);
  EXPECT_EQ(copy.PixelRGB(5, 5), ToRGB(clBlue));

  const TPlatformBitmap platform = view.CheckOutVclBitmap(0);
  EXPECT_EQ(platform.Width, 40);
  EXPECT_EQ(platform.BitCount, 24);
  EXPECT_EQ(platform.Bits, view.CheckOutBitmap(0)->Bits()) << "the lent bitmap's own rows";
  view.CheckInBitmap(0);
  view.CheckInBitmap(0);

  EXPECT_EQ(view.CheckOutBitmap(5), nullptr);
  EXPECT_EQ(view.EntryWidth(-1), 0);
  view.AddEntry();
  EXPECT_EQ(view.CheckOutBitmap(1), nullptr) << "an entry without image";
  view.CopyEntryBitmap(1, copy);
  EXPECT_EQ(copy.Width(), 40) << "left as it was";
}

TEST_F(MultiView, RemovingAllEntriesStartsBothStoresInNewFiles) {
  AddEntries(3);
  host.PaintAll();
  const std::string images = view.ImageStore().FileName(), thumbnails = view.ThumbnailStore().FileName();
  EXPECT_NE(images.find("ILIST-"), std::string::npos);
  EXPECT_NE(thumbnails.find("ICACHE-"), std::string::npos);
  view.RemoveAllEntries();
  EXPECT_EQ(view.EntryCount(), 0);
  EXPECT_EQ(view.SelectedIndex(), -1);
  EXPECT_NE(view.ImageStore().FileName(), images);
  EXPECT_NE(view.ThumbnailStore().FileName(), thumbnails);
  EXPECT_EQ(view.ImageStore().RecordCount(), 0);
}

TEST_F(MultiView, UnderTheUpdateLockNothingIsLaidOutUntilTheLastUnlock) {
  view.LockUpdate();
  view.LockUpdate();
  AddEntries(4);
  EXPECT_EQ(view.VirtualHeight(), 118);
  view.UnlockUpdate();
  EXPECT_EQ(view.VirtualHeight(), 118);
  view.UnlockUpdate();
  EXPECT_EQ(view.VirtualHeight(), 4 * 114 + 4);
}

// --- the parameter list of the MultiIO ------------------------------------------------------

// --- taking entries out and moving them --------------------------------------------

std::vector<uint64_t> Ids(const TPxMultiView& view) {
  std::vector<uint64_t> ids;
  for (int i = 0; i < view.EntryCount(); ++i) ids.push_back(view.EntryId(i));
  return ids;
}

// An entry taken out keeps its image in the store, its captions, data and
// MultiIO record, and comes back whole where it is put.
TEST_F(MultiView, ATakenEntryComesBackWholeWithItsRecord) {
  AddEntries(3);
  view.TopCaption(1)->SetCaption("second");
  view.MultiIO().EntryParams(1)->JpegQuality = 42;
  view.SetEntryData(1, std::make_shared<int>(7));
  const std::vector<uint64_t> ids = Ids(view);
  const uint64_t serial = view.EntryImageSerial(1);

  std::unique_ptr<TPxMultiView::TTakenEntry> taken = view.TakeEntry(1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->Id(), ids[1]);
  EXPECT_EQ(taken->ImageBytes(), 20u * 20u * 3u);
  EXPECT_EQ(Ids(view), (std::vector<uint64_t>{ids[0], ids[2]}));
  EXPECT_EQ(view.EntryIndex(ids[1]), -1);
  view.PutEntry(1, std::move(taken));
  EXPECT_EQ(Ids(view), ids);
  EXPECT_EQ(view.TopCaption(1)->Caption(), "second");
  EXPECT_EQ(view.MultiIO().EntryParams(1)->JpegQuality, 42);
  EXPECT_EQ(*std::static_pointer_cast<const int>(view.EntryData(1)), 7);
  EXPECT_EQ(view.EntryImageSerial(1), serial) << "the same image, not a copy";
  TPxBitmap image;
  view.CopyEntryBitmap(1, image);
  EXPECT_EQ(image.PixelRGB(5, 5).r, 10);
}

// Once the palette starts its stores afresh, an entry taken before cannot
// come back, and letting it go frees nothing of the new stores.
TEST_F(MultiView, AnEntryTakenBeforeTheStoresWereRenewedIsDropped) {
  AddEntries(2);
  std::unique_ptr<TPxMultiView::TTakenEntry> taken = view.TakeEntry(0);
  view.RemoveAllEntries();
  AddEntries(1);
  view.PutEntry(0, std::move(taken));
  EXPECT_EQ(view.EntryCount(), 1);
  TPxBitmap image;
  view.CopyEntryBitmap(0, image);
  EXPECT_EQ(image.Width(), 20);
}

TEST_F(MultiView, MovingEntriesKeepsTheSelectionOnTheSameEntries) {
  AddEntries(5);
  const std::vector<uint64_t> ids = Ids(view);
  view.SetSelection({1, 3}, 3);
  EXPECT_TRUE(view.MoveEntries({1, 3}, 0));
  EXPECT_EQ(Ids(view), (std::vector<uint64_t>{ids[1], ids[3], ids[0], ids[2], ids[4]}));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
  EXPECT_EQ(view.SelectedIndex(), 1);
  EXPECT_TRUE(view.MoveEntries({0, 1}, 5));
  EXPECT_EQ(Ids(view), (std::vector<uint64_t>{ids[0], ids[2], ids[4], ids[1], ids[3]}));
  EXPECT_FALSE(view.MoveEntries({3, 4}, 5)) << "already there";
}

// A press on a selected entry followed by a move beyond the drag distance
// moves the selected entries where the line shows; a press on an entry
// not selected still selects the range dragged over.
TEST_F(MultiView, DraggingASelectedEntryMovesTheSelection) {
  view.SetUserMovesEntries(true);
  view.SetDragDistance(10);
  AddEntries(3);
  const std::vector<uint64_t> ids = Ids(view);
  int moves = 0;
  view.OnEntriesMoved = [&](TPxView*) { ++moves; };
  view.SetSelection({2}, 2);
  view.SetViewY(view.MaxViewY());
  const auto at = [&](int k, int dy) {
    const TPoint p = view.EntryPosition(k);
    return TPoint{p.X - view.ViewX() + 50, p.Y - view.ViewY() + dy};
  };
  const TPoint from = at(2, 50);
  view.MouseDown(mbLeft, ssLeft, from.X, from.Y);
  view.MouseMove(ssLeft, from.X, from.Y - 6);
  EXPECT_EQ(view.DropPlace(), -1) << "within the drag distance";
  view.SetViewY(0);
  const TPoint to = at(0, 20);
  view.MouseMove(ssLeft, to.X, to.Y);
  EXPECT_EQ(view.DropPlace(), 0);
  view.MouseUp(mbLeft, 0, to.X, to.Y);
  EXPECT_EQ(Ids(view), (std::vector<uint64_t>{ids[2], ids[0], ids[1]}));
  EXPECT_EQ(Selected(), std::vector<int>{0});
  EXPECT_EQ(moves, 1);

  // Alt+Down and Alt+Up move it back and forth; at the end nothing moves.
  uint16_t key = VK_UP;
  view.KeyDown(key, ssAlt);
  EXPECT_EQ(moves, 1) << "the first entry cannot go up";
  key = VK_DOWN;
  view.KeyDown(key, ssAlt);
  EXPECT_EQ(Ids(view), (std::vector<uint64_t>{ids[0], ids[2], ids[1]}));
  EXPECT_EQ(moves, 2);

  // Without user moves a press on a selected entry and a drag select a range.
  view.SetUserMovesEntries(false);
  view.SetSelection({0}, 0);
  const TPoint start = at(0, 50), end = at(1, 50);
  view.MouseDown(mbLeft, ssLeft, start.X, start.Y);
  view.MouseMove(ssLeft, end.X, end.Y);
  view.MouseUp(mbLeft, 0, end.X, end.Y);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
  EXPECT_EQ(moves, 2);
}

TEST(MultiIO, AttachingGivesEveryExistingEntryADefaultRecord) {
  TPxMultiView view;
  view.AddEntry();
  view.AddEntry();
  TPxMultiIO& io = view.MultiIO();
  EXPECT_EQ(io.AttachedMView(), &view);
  EXPECT_EQ(io.ParamsCount(), 2);
  EXPECT_EQ(*io.EntryParams(1), TIOParamsVals{});
  EXPECT_EQ(io.EntryParams(2), nullptr);
  EXPECT_EQ(io.EntryParams(-1), nullptr);
  EXPECT_EQ(&view.MultiIO(), &io) << "made once";
}

TEST(MultiIO, TheListFollowsInsertsAndDeletesCopyingOnlyTheEncodingOptions) {
  TPxMultiView view;
  TPxMultiIO& io = view.MultiIO();
  view.AddEntry();
  TIOParamsVals& first = *io.EntryParams(0);
  first.FileName = "first.jpg";
  first.JpegQuality = 55;
  first.TiffCompression = 9;
  first.PngBackground = clRed;
  first.PngCompression = 9;
  first.GifInterlaced = true;
  first.GifDelayTime = 7;
  first.GifVersion = "GIF87a";
  first.DpiX = 300;
  first.PdfImageCompression = TPdfCompression::PdfJpeg;
  first.PdfMediaWidth = 612;
  first.PdfInfoTitle = "t";

  // An insert at the end copies from the last record.
  view.InsertEntry(5);
  ASSERT_EQ(io.ParamsCount(), 2);
  const TIOParamsVals& added = *io.EntryParams(1);
  EXPECT_EQ(added.JpegQuality, 55);
  EXPECT_EQ(added.TiffCompression, 9);
  EXPECT_EQ(added.PngCompression, 9);
  EXPECT_TRUE(added.GifInterlaced);
  EXPECT_EQ(added.PdfImageCompression, TPdfCompression::PdfJpeg);
  EXPECT_EQ(added.FileName, "");
  EXPECT_EQ(added.DpiX, 0);
  EXPECT_EQ(added.PngBackground, clBlack);
  EXPECT_EQ(added.GifDelayTime, 0);
  EXPECT_EQ(added.GifVersion, "GIF89a");
  EXPECT_EQ(added.PdfMediaWidth, 595);
  EXPECT_EQ(added.PdfInfoTitle, "");

  // An insert at 0 copies from the record it displaces and goes before it.
  io.EntryParams(1)->JpegQuality = 33;
  view.InsertEntry(0);
  ASSERT_EQ(io.ParamsCount(), 3);
  EXPECT_EQ(io.EntryParams(0)->JpegQuality, 55);
  EXPECT_EQ(io.EntryParams(1)->FileName, "first.jpg");

  view.RemoveEntry(1);
  ASSERT_EQ(io.ParamsCount(), 2);
  EXPECT_EQ(io.EntryParams(0)->FileName, "");
  EXPECT_EQ(io.EntryParams(1)->JpegQuality, 33);
  view.RemoveAllEntries();
  EXPECT_EQ(io.ParamsCount(), 0);
  view.InsertEntry(0);
  EXPECT_EQ(*io.EntryParams(0), TIOParamsVals{}) << "nothing to copy from";
}

TEST(MultiIO, MovesAndSwapsReorderTheRecords) {
  TPxMultiView view;
  TPxMultiIO& io = view.MultiIO();
  for (int i = 0; i < 4; ++i) {
    view.AddEntry();
    io.EntryParams(i)->ImageIndex = i;
  }
  auto order = [&] {
    std::vector<int> o;
    for (int i = 0; i < io.ParamsCount(); ++i) o.push_back(io.EntryParams(i)->ImageIndex);
    return o;
  };
  view.NotifyChangeListeners(pxmcMove, {0, 2});
  EXPECT_EQ(order(), (std::vector<int>{1, 2, 0, 3}));
  view.NotifyChangeListeners(pxmcMove, {1, 9});
  EXPECT_EQ(order(), (std::vector<int>{1, 0, 3, 2}));
  for (const std::vector<int>& ignored : {std::vector<int>{-1, 2}, {2, -1}, {4, 0}, {2, 2}})
    view.NotifyChangeListeners(pxmcMove, ignored);
  EXPECT_EQ(order(), (std::vector<int>{1, 0, 3, 2}));
  view.NotifyChangeListeners(pxmcSwap, {0, 3});
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 3, 1}));
  view.NotifyChangeListeners(pxmcDelete, {7});
  EXPECT_EQ(io.ParamsCount(), 4);
}

}  // namespace
}  // namespace quill
