/*
 * Checks the easel's object model without the mouse: the template's defaults, how handles are
 * given out and reused, frame geometry, property writes, the shared picture store, selection,
 * copies made by AddObject, and object states taken out and put back. The fixture hosts one easel
 * at 200 × 150 client pixels and records each OnSelectObject as "select" and each
 * OnVectorialChanged as "vectorial", in the order raised. It counts redraws as the host's
 * invalidations, so tests compare counts before and after a call rather than absolute values. Test
 * pictures come from a seeded fill, so equal seed, size and format give byte-equal pictures.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "easel/pxvectview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

// The template's handle: AddObject copies its record into each new object, and writes to it change
// no object on the page.
constexpr int kTemplate = TPxVectView::kTemplate;
// The handle the easel resolves to the most recently added slot; the tests' messages call it -2.
constexpr int kLastAdded = TPxVectView::kLastAdded;

// A picture whose pixels depend on `seed`.
TPxBitmap Picture(int seed, int width = 8, int height = 6, TPxPixelFormat format = pxpf24RGB) {
  // Each byte of row y at offset i holds seed + 3 × i + 7 × y, cut to a byte; for example seed 1
  // gives 7 at row 0, offset 2. Seeds that differ by less than 256 therefore differ in every byte.
  TPxBitmap picture(width, height, format);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < picture.RowLength(); ++i) picture.Scanline(y)[i] = static_cast<uint8_t>(seed + 3 * i + 7 * y);
  return picture;
}

// An easel in a test host that records the events it raises.
class VectViewTest : public ::testing::Test {
 protected:
  // Each handler also checks that the easel passes itself as the sender.
  VectViewTest() {
    view.OnSelectObject = [this](TPxView* sender) {
      EXPECT_EQ(sender, &view);
      events.push_back("select");
    };
    view.OnVectorialChanged = [this](TPxView* sender) {
      EXPECT_EQ(sender, &view);
      events.push_back("vectorial");
    };
  }

  // Only differences of this count mean anything, since building the easel and adding objects
  // already invalidate.
  int Redraws() const { return static_cast<int>(host.invalidated.size()); }

  // Handles in z-order, index 0 first; an object made again later is appended at the end, which
  // the tests call the top.
  std::vector<int> ZOrder() const {
    std::vector<int> handles;
    for (int i = 0; i < view.ObjectsCount(); ++i) handles.push_back(view.ObjectAt(i));
    return handles;
  }

  // Handles in the order they were selected, which SelectObject keeps.
  std::vector<int> Selection() const {
    std::vector<int> handles;
    for (int i = 0; i < view.SelObjectsCount(); ++i) handles.push_back(view.SelObjects(i));
    return handles;
  }

  TPxVectView view;
  TTestHost host{view, 200, 150};
  std::vector<std::string> events;
};

// --- the template ----------------------------------------------------------------

TEST(VectViewLibrary, TheEaselUsesTheSmoothingLibraryWhileItLives) {
  // The count is read first so that easels alive elsewhere do not matter; one easel adds exactly
  // one use, and destroying it gives that use back.
  const int before = TPxCanvasLibrary::UseCount();
  {
    TPxVectView easel;
    EXPECT_EQ(TPxCanvasLibrary::UseCount(), before + 1);
    EXPECT_TRUE(TPxCanvasLibrary::Available());
  }
  EXPECT_EQ(TPxCanvasLibrary::UseCount(), before);
}

TEST_F(VectViewTest, TemplateStartsWithItsDefaults) {
  const TPxVObject& t = *view.Object(kTemplate);
  EXPECT_EQ(t.Frame, (TPxVFrame{0, 0, 63, 63}));
  EXPECT_EQ(t.Kind, pxvkNone);
  EXPECT_EQ(t.Transparency, 255);
  EXPECT_FALSE(t.AspectRatio);
  EXPECT_EQ(t.PenColor, clWindowText);
  EXPECT_EQ(t.PenStyle, psSolid);
  EXPECT_EQ(t.PenWidth, 1);
  EXPECT_EQ(t.BrushColor, 0x00FFFFFFu);
  EXPECT_EQ(t.BrushStyle, bsClear);
  EXPECT_FALSE(t.Highlight);
  EXPECT_FALSE(t.Text.has_value());
  ASSERT_TRUE(t.Font.has_value());
  EXPECT_EQ(t.Font->Face(), "Arial");
  EXPECT_EQ(t.Font->Height, -11) << "the easel's 8-point font, in page pixels";
  EXPECT_EQ(t.Font->Weight, fwNormal);
  EXPECT_EQ(t.TextAlignment, 0);
  EXPECT_FALSE(t.TextAutoGrow);
  EXPECT_TRUE(t.TextLockFont);
  EXPECT_TRUE(t.TextEditable);
  EXPECT_TRUE(t.CharFormatIndices.empty());
  EXPECT_TRUE(t.CharFormats.empty());
  EXPECT_EQ(t.ExtraLineSpacing, 0);
  EXPECT_EQ(t.TextBorderColor, 0x00FFFFFFu);
  EXPECT_EQ(t.TextBorderStyle, psSolid);
  EXPECT_EQ(t.FixedLineHeight, 0);
  EXPECT_EQ(t.TextMargins, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_EQ(t.TextCharBrushStyle, bsSolid);
  EXPECT_EQ(t.Style, pxvsSelectable | pxvsMovable | pxvsSizeable | pxvsVisible);
  EXPECT_TRUE(t.CurvePoints.empty());

  const TPxVSoftShadow& shadow = t.SoftShadow;
  EXPECT_FALSE(shadow.Enabled());
  EXPECT_EQ(shadow.Radius(), 3.0);
  EXPECT_EQ(shadow.OffsetX(), 0);
  EXPECT_EQ(shadow.OffsetY(), 0);
  EXPECT_EQ(shadow.Intensity(), 100);
  EXPECT_EQ(shadow.ShadowColor(), (TRGB{0, 0, 0}));

  // The template starts with a 64 × 64 placeholder picture even though its kind is none, and it is
  // that entry's only user.
  const TPxBitmap* placeholder = view.ObjBitmap(kTemplate);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->Width(), 64);
  EXPECT_EQ(placeholder->Height(), 64);
  EXPECT_EQ(placeholder->PixelFormat(), pxpf24RGB);
  EXPECT_EQ(placeholder->PixelRGB(32, 10).r, 0xD0) << "the red disc of the error sign";
  EXPECT_EQ(view.PictureStore().UseCount(t.Picture), 1);

  // Easel-wide settings start with sharing, antialiasing, zoomed pen widths and select-on-press
  // on, and a one-step separated undo.
  EXPECT_TRUE(view.ShareBitmaps());
  EXPECT_TRUE(view.ObjAntialias());
  EXPECT_TRUE(view.ZoomObjectsWidth());
  EXPECT_TRUE(view.SelectOnMouseDown());
  EXPECT_TRUE(view.ObjGripImage().IsEmpty());
  EXPECT_EQ(view.ObjUndoLimit(), 1);
  EXPECT_FALSE(view.ObjAutoUndo());
  EXPECT_EQ(view.ObjUndoMode(), pxumSeparated);
  EXPECT_EQ(view.ObjectsCount(), 0);
  EXPECT_EQ(view.SelObjectsCount(), 0);
}

// --- handles and the z-order ----------------------------------------------------------

TEST_F(VectViewTest, TheHighestHandleIsReusedAndLowerOnesLeaveGaps) {
  // Handles are slots counted up from 0, and the z-order starts in the order of adding.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view.AddObject(), i);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 1, 2}));

  // Removing the object in the highest slot shrinks the slot range, so the next add takes that
  // handle again.
  view.RemoveObject(2);
  EXPECT_EQ(view.AddObject(), 2) << "the highest slot is given up and taken again";

  // Removing a lower object leaves its slot empty; from here on, handles no longer equal z-order
  // indices.
  view.RemoveObject(1);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0, 2}));
  EXPECT_NE(view.ObjectAt(view.ObjectsCount() - 1), view.ObjectsCount() - 1) << "a gap";
  EXPECT_EQ(view.AddObject(), 3) << "the gap is not filled";
  // Indices outside the z-order read as handle 0, which is also a real handle, so a caller must
  // check the index against ObjectsCount itself.
  EXPECT_EQ(view.ObjectAt(-1), 0);
  EXPECT_EQ(view.ObjectAt(3), 0) << "out of range reads 0";

  // Removing the highest object gives up one slot only; the slot below it is
  // a gap, so -2 names no object until the next one is added.
  view.RemoveObject(3);
  // With slot 3 given up, slot 2 is now the highest and is given up too, while slot 1 stays an
  // empty gap at the top.
  view.RemoveObject(2);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0}));
  // The highest slot is that gap, so -2 resolves to nothing: Object gives null and ObjKind reads
  // pxvkNone.
  EXPECT_EQ(view.Object(kLastAdded), nullptr);
  EXPECT_EQ(view.ObjKind(kLastAdded), pxvkNone);
  // A write and a removal through -2 both fall on the empty slot and change nothing.
  view.SetObjLeft(kLastAdded, 5);
  view.RemoveObject(kLastAdded);
  EXPECT_EQ(ZOrder(), (std::vector<int>{0}));
  // The slot range stops above the gap, so the new object takes 2 and slot 1 stays empty.
  EXPECT_EQ(view.AddObject(), 2);
  view.SetObjLeft(kLastAdded, 5);
  EXPECT_EQ(view.ObjLeft(2), 5);
}

TEST_F(VectViewTest, HandlesThatNameNoObjectAreIgnoredAndReadAsZero) {
  const int h = view.AddObject();
  view.SetObjPenWidth(h, 4);
  const int redraws = Redraws();
  // The list covers negative handles other than the template and -2, the first slot above the only
  // object, a far slot and the most negative int; every write must be dropped and every read must
  // give 0 or null.
  for (int bad : {-4, -3, 1, 1000, std::numeric_limits<int>::min()}) {
    view.SetObjPenWidth(bad, 9);
    view.SetObjBitmap(bad, nullptr);
    view.SelectObject(bad);
    view.RemoveObject(bad);
    EXPECT_EQ(view.ObjPenWidth(bad), 0) << bad;
    EXPECT_EQ(view.ObjWidth(bad), 0);
    EXPECT_EQ(view.ObjBitmap(bad), nullptr);
    EXPECT_EQ(view.ObjSoftShadow(bad), nullptr);
    EXPECT_FALSE(view.IsSelectedObject(bad));
  }
  EXPECT_EQ(view.ObjPenWidth(h), 4);
  // None of the ignored calls redraws or raises an event.
  EXPECT_EQ(Redraws(), redraws);
  EXPECT_TRUE(events.empty());
}

// --- geometry ----------------------------------------------------------------------------

TEST_F(VectViewTest, FramePropertiesMoveAndSizeTheFrame) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    TPxVFrame before;
    std::function<void(TPxVectView&, int)> change;
    TPxVFrame after;
  };
  // Frames are inclusive, so width = |X2 - X1| + 1. Setting the width puts X2 at X1 + width - 1:
  // width 10 on {50, 0, 20, 10} gives X2 = 59. Setting the left moves both ends by the same step:
  // left 100 on {50, 0, 20, 10} moves by 50, giving {100, 0, 70, 10}. An end that would leave the
  // int32 range stops at its limit.
  const Case cases[] = {
      {"width 1 puts x2 on x1", {10, 10, 40, 40}, [](TPxVectView& v, int h) { v.SetObjWidth(h, 1); }, {10, 10, 10, 40}},
      {"height", {10, 10, 40, 40}, [](TPxVectView& v, int h) { v.SetObjHeight(h, 5); }, {10, 10, 40, 14}},
      {"left keeps a reversed frame's signed width", {50, 0, 20, 10},
       [](TPxVectView& v, int h) { v.SetObjLeft(h, 100); }, {100, 0, 70, 10}},
      {"top keeps a reversed frame's signed height", {0, 30, 10, 5},
       [](TPxVectView& v, int h) { v.SetObjTop(h, -10); }, {0, -10, 10, -35}},
      {"width on a reversed frame measures from x1", {50, 0, 20, 10},
       [](TPxVectView& v, int h) { v.SetObjWidth(h, 10); }, {50, 0, 59, 10}},
      {"a move past the coordinate range stops at its edge", {0, 0, kMax, 10},
       [](TPxVectView& v, int h) { v.SetObjLeft(h, 1000); }, {1000, 0, kMax, 10}},
      {"so does a size", {kMin, 0, 0, 0}, [](TPxVectView& v, int h) { v.SetObjWidth(h, kMin); }, {kMin, 0, kMin, 0}},
  };
  const int h = view.AddObject();
  for (const Case& c : cases) {
    view.Object(h)->Frame = c.before;
    c.change(view, h);
    EXPECT_EQ(view.Object(h)->Frame, c.after) << c.what;
  }

  // X1 = X2 still counts one pixel of width; 10 to 40 is 31 pixels high.
  view.Object(h)->Frame = TPxVFrame{10, 10, 10, 40};
  EXPECT_EQ(view.ObjWidth(h), 1);
  EXPECT_EQ(view.ObjHeight(h), 31);
  // A reversed frame reports X1 and Y1 as its left and top, and its sizes are counted unsigned:
  // |20 - 50| + 1 = 31, |5 - 30| + 1 = 26.
  view.Object(h)->Frame = TPxVFrame{50, 30, 20, 5};
  EXPECT_EQ(view.ObjLeft(h), 50);
  EXPECT_EQ(view.ObjTop(h), 30);
  EXPECT_EQ(view.ObjWidth(h), 31);
  EXPECT_EQ(view.ObjHeight(h), 26);
  // The true width here is one more than int32 holds, so it is read as the largest int32.
  view.Object(h)->Frame = TPxVFrame{kMin, kMin, kMax, kMax};
  EXPECT_EQ(view.ObjWidth(h), kMax) << "held at the largest width";
}

// --- property writes ------------------------------------------------------------------------

TEST_F(VectViewTest, ObjectWritesRedrawAndTemplateWritesDoNot) {
  const TPxBitmap picture = Picture(1);
  TPxFont font;
  font.Color = clRed;
  const std::vector<std::function<void(int)>> writes = {
      [&](int h) { view.SetObjKind(h, pxvkBox); },
      [&](int h) { view.SetObjLeft(h, 3); },
      [&](int h) { view.SetObjTop(h, 3); },
      [&](int h) { view.SetObjWidth(h, 3); },
      [&](int h) { view.SetObjHeight(h, 3); },
      [&](int h) { view.SetObjPenColor(h, clRed); },
      [&](int h) { view.SetObjPenWidth(h, 3); },
      [&](int h) { view.SetObjBrushColor(h, clRed); },
      [&](int h) { view.SetObjBrushStyle(h, bsCross); },
      [&](int h) { view.SetObjHighlight(h, true); },
      [&](int h) { view.SetObjTransparency(h, 300); },
      [&](int h) { view.SetObjAspectRatio(h, true); },
      [&](int h) { view.SetObjBitmap(h, &picture); },
      [&](int h) { view.SetObjFont(h, font); },
      [&](int h) { view.SetObjTextLockFont(h, false); },
      [&](int h) { view.SetObjTextCharBrushStyle(h, bsClear); },
      [&](int h) { view.SetObjTextBorderStyle(h, psClear); },
  };
  const int h = view.AddObject();
  // Each write goes first to the template, which must not redraw, then to the object and through
  // -2, which resolves to the same object and must redraw each time.
  for (size_t i = 0; i < writes.size(); ++i) {
    int before = Redraws();
    writes[i](kTemplate);
    EXPECT_EQ(Redraws(), before) << "write " << i << " on the template";
    writes[i](h);
    EXPECT_GT(Redraws(), before) << "write " << i << " on an object";
    before = Redraws();
    writes[i](kLastAdded);
    EXPECT_GT(Redraws(), before) << "write " << i << " through -2";
  }
  // Transparency is kept as written even above 255, on objects and on the template alike.
  EXPECT_EQ(view.ObjTransparency(h), 300) << "stored without clamping";
  EXPECT_EQ(view.ObjTransparency(kTemplate), 300);
  EXPECT_TRUE(events.empty());
}

TEST_F(VectViewTest, KindAndFontWritesKeepTheTextObjectsFontRecord) {
  const int box = view.AddObject();
  // AddObject copies the template's font only into text objects, so a new object of the template's
  // default kind has none.
  EXPECT_FALSE(view.Object(box)->Font.has_value()) << "only text objects keep a font";
  // Turning an object into text gives it a font equal to the template's.
  view.SetObjKind(box, pxvkText);
  ASSERT_TRUE(view.Object(box)->Font.has_value());
  EXPECT_EQ(*view.Object(box)->Font, *view.Object(kTemplate)->Font);

  TPxFont font;
  font.LogFont.SetFace("Liberation Serif");
  font.LogFont.Height = -133;
  font.Color = clRed;
  // SetObjFont keeps only the logical font; its colour is written to the pen colour.
  view.SetObjFont(box, font);
  EXPECT_EQ(*view.Object(box)->Font, font.LogFont);
  EXPECT_EQ(view.ObjPenColor(box), clRed) << "the font colour becomes the pen colour";
  // Leaving the text kind and coming back does not replace a font the object already holds.
  view.SetObjKind(box, pxvkBox);
  view.SetObjKind(box, pxvkText);
  EXPECT_EQ(view.Object(box)->Font->Height, -133) << "a font it has is kept";
}

// --- pictures ------------------------------------------------------------------------------

TEST_F(VectViewTest, TwoAddsOfOnePictureShareOneEntryAndRemovingOneKeepsTheOther) {
  // "Add" of the Images Palette: the template takes the picture, then a copy
  // of the template becomes the new object.
  const TPxBitmap picture = Picture(7);
  // With the template a picture, AddObject gives each copy the template's picture entry, one more
  // use per copy.
  view.SetObjKind(kTemplate, pxvkPicture);
  std::vector<int> handles;
  for (int i = 0; i < 2; ++i) {
    // Setting the same picture on the template again finds its existing entry instead of adding a
    // second one.
    view.SetObjBitmap(kTemplate, &picture);
    handles.push_back(view.AddObject());
  }
  const int entry = view.Object(handles[0])->Picture;
  EXPECT_EQ(view.Object(handles[1])->Picture, entry);
  EXPECT_EQ(view.Object(kTemplate)->Picture, entry);
  EXPECT_EQ(view.PictureStore().UseCount(entry), 3) << "two objects and the template";
  EXPECT_EQ(view.ObjBitmap(handles[0]), view.ObjBitmap(handles[1])) << "one bitmap, not copies";

  // Removing one user lowers the count; the entry and its pixels stay for the other users.
  view.RemoveObject(handles[0]);
  EXPECT_EQ(view.PictureStore().UseCount(entry), 2);
  ASSERT_NE(view.ObjBitmap(handles[1]), nullptr);
  EXPECT_TRUE(SamePicture(*view.ObjBitmap(handles[1]), picture));

  // Two objects given the same picture directly share its entry with count 2.
  const TPxBitmap other = Picture(50);
  const int a = view.AddObject(), b = view.AddObject();
  // The second object is handed an equal picture, finds the entry made for the first and adds its
  // use there.
  view.SetObjBitmap(a, &other);
  view.SetObjBitmap(b, &other);
  EXPECT_EQ(view.Object(a)->Picture, view.Object(b)->Picture);
  EXPECT_EQ(view.PictureStore().UseCount(view.Object(a)->Picture), 2);
}

TEST_F(VectViewTest, SharingComparesSizeFormatAlphaAndRowsFromTheLastEntryDown) {
  // Objects holding pictures keep their entries alive; `h` tries others.
  const auto held = [&](const TPxBitmap& picture) {
    const int holder = view.AddObject();
    view.SetObjBitmap(holder, &picture);
    return view.Object(holder)->Picture;
  };
  const int h = view.AddObject();
  // Reusing one object releases its previous entry each time, so a freed slot cannot be mistaken
  // for a match.
  const auto entryOf = [&](const TPxBitmap& picture) {
    view.SetObjBitmap(h, &picture);
    return view.Object(h)->Picture;
  };

  TPxBitmap withAlpha = Picture(1);
  // A single alpha byte makes this picture differ from the plain one of the same seed.
  withAlpha.AlphaChannel().Scanline(1)[2] = 50;
  const int plainEntry = held(Picture(1)), alphaEntry = held(withAlpha);
  ASSERT_NE(plainEntry, alphaEntry);
  EXPECT_EQ(entryOf(Picture(1)), plainEntry);
  EXPECT_EQ(entryOf(TPxBitmap(withAlpha)), alphaEntry);

  TPxBitmap otherAlpha = withAlpha;
  otherAlpha.AlphaChannel().Scanline(2)[3] = 9;
  TPxBitmap differentRow = Picture(1);
  differentRow.Scanline(5)[23] ^= 1;
  TPxBitmap wider = Picture(1, 9, 6);
  // Each picture differs from a held entry in one respect only: one alpha byte, one bit of one row
  // byte, or a width of 9 instead of 8. Each must get an entry of its own.
  for (const TPxBitmap* unlike : {&otherAlpha, &differentRow, &wider}) {
    const int entry = entryOf(*unlike);
    EXPECT_NE(entry, plainEntry);
    EXPECT_NE(entry, alphaEntry);
  }
  const int greyEntry = held(Picture(1, 8, 6, pxpf8Grey));
  EXPECT_NE(entryOf(Picture(1, 8, 6, pxpf8Palette)), greyEntry) << "the same bytes in another format are another picture";

  // Two equal entries made while sharing was off: sharing takes the later.
  view.SetShareBitmaps(false);
  const TPxBitmap twin = Picture(30);
  const int first = view.AddObject(), second = view.AddObject();
  view.SetObjBitmap(first, &twin);
  view.SetObjBitmap(second, &twin);
  ASSERT_NE(view.Object(first)->Picture, view.Object(second)->Picture);
  // Once sharing is back on, the search runs from the last entry down, so the match found is the
  // higher of the two entry numbers.
  view.SetShareBitmaps(true);
  const int third = view.AddObject();
  view.SetObjBitmap(third, &twin);
  EXPECT_EQ(view.Object(third)->Picture, std::max(view.Object(first)->Picture, view.Object(second)->Picture));
}

TEST_F(VectViewTest, ReleasedEntriesAreFreedAndTheirSlotsReused) {
  const int h = view.AddObject();
  const TPxBitmap a = Picture(1), b = Picture(2);
  view.SetObjBitmap(h, &a);
  const int entry = view.Object(h)->Picture;
  // A null picture releases the entry and sets the index to -1; being its last user frees the
  // entry.
  view.SetObjBitmap(h, nullptr);
  EXPECT_EQ(view.Object(h)->Picture, -1);
  EXPECT_EQ(view.ObjBitmap(h), nullptr);
  EXPECT_EQ(view.PictureStore().Picture(entry), nullptr) << "freed with its last user";
  // The freed slot is the first empty one, so the next new picture lands in it.
  view.SetObjBitmap(h, &b);
  EXPECT_EQ(view.Object(h)->Picture, entry) << "the first empty entry is taken";

  // Handing an object its own stored picture back keeps it.
  view.SetObjBitmap(h, view.ObjBitmap(h));
  // Passing the stored bitmap itself must neither free it nor add a use; the count stays at 1.
  ASSERT_NE(view.ObjBitmap(h), nullptr);
  EXPECT_TRUE(SamePicture(*view.ObjBitmap(h), b));
  EXPECT_EQ(view.PictureStore().UseCount(entry), 1);

  // Without sharing, a copied picture object gets its own copy of the bitmap.
  view.SetShareBitmaps(false);
  // With sharing off, the copy's picture is a new entry with equal pixels rather than a second use
  // of the template's entry.
  view.SetObjKind(kTemplate, pxvkPicture);
  const int copy = view.AddObject();
  EXPECT_NE(view.Object(copy)->Picture, view.Object(kTemplate)->Picture);
  EXPECT_TRUE(SamePicture(*view.ObjBitmap(copy), *view.ObjBitmap(kTemplate)));
}

TEST_F(VectViewTest, RemoveAllObjectsKeepsTheTemplatePicture) {
  // A copy of the placeholder is taken first, to check later that the template's pixels came
  // through the clear unchanged.
  const TPxBitmap placeholder = *view.ObjBitmap(kTemplate);
  const TPxBitmap a = Picture(1), b = Picture(2);
  view.SetObjKind(kTemplate, pxvkPicture);
  const int shared = view.AddObject();
  const int own = view.AddObject();
  view.SetObjBitmap(own, &a);
  view.SetObjBitmap(view.AddObject(), &b);
  view.SelectObject(shared);
  view.SelectObject(own);
  events.clear();

  // The clear drops the selection and raises only OnVectorialChanged.
  view.RemoveAllObjects();
  EXPECT_EQ(events, (std::vector<std::string>{"vectorial"})) << "the selection goes without an event";
  EXPECT_EQ(view.ObjectsCount(), 0);
  EXPECT_EQ(view.SelObjectsCount(), 0);
  // Only the template's entry is left, now at index 0 with its one use, and handles start again
  // from 0.
  EXPECT_EQ(view.PictureStore().EntryCount(), 1);
  EXPECT_EQ(view.Object(kTemplate)->Picture, 0);
  EXPECT_EQ(view.PictureStore().UseCount(0), 1);
  ASSERT_NE(view.ObjBitmap(kTemplate), nullptr);
  EXPECT_TRUE(SamePicture(*view.ObjBitmap(kTemplate), placeholder));
  EXPECT_EQ(view.AddObject(), 0) << "the slots start again";
}

// --- selection ---------------------------------------------------------------------------------

TEST_F(VectViewTest, SelectionKeepsOrderAndRaisesOnSelectObject) {
  // Selecting an object that is already selected neither changes the order nor raises an event.
  const int a = view.AddObject(), b = view.AddObject(), c = view.AddObject();
  view.SelectObject(c);
  view.SelectObject(a);
  view.SelectObject(a);
  EXPECT_EQ(Selection(), (std::vector<int>{c, a}));
  EXPECT_EQ(events.size(), 2u) << "an object already selected raises nothing";
  EXPECT_TRUE(view.IsSelectedObject(a));
  EXPECT_FALSE(view.IsSelectedObject(b));
  // Selection indices out of range read as 0, as ObjectAt's do.
  EXPECT_EQ(view.SelObjects(2), 0);
  EXPECT_EQ(view.SelObjects(-1), 0);

  view.SelectObject(kLastAdded);
  EXPECT_TRUE(view.IsSelectedObject(c)) << "-2 is the last added object, already selected";
  // This style leaves out pxvsSelectable, so the object cannot be selected.
  view.Object(b)->Style = pxvsVisible;
  events.clear();
  view.SelectObject(b);
  EXPECT_EQ(events.size(), 1u) << "raised even for an object that cannot be selected";
  EXPECT_FALSE(view.IsSelectedObject(b));

  // Deselecting raises OnSelectObject whenever it is called, so that the
  // window's controls follow the selection even when nothing changed.
  events.clear();
  // Deselecting raises OnSelectObject whether or not the object was selected.
  view.DeselectObject(b);
  EXPECT_EQ(events.size(), 1u) << "not selected: raised all the same";
  EXPECT_EQ(Selection(), (std::vector<int>{c, a}));
  view.DeselectObject(c);
  EXPECT_EQ(Selection(), (std::vector<int>{a}));
  EXPECT_EQ(events.size(), 2u);
  view.DeselectObject(c);
  EXPECT_EQ(events.size(), 3u) << "deselected twice";
  EXPECT_EQ(Selection(), (std::vector<int>{a}));
}

TEST_F(VectViewTest, DeselectAllObjectsRaisesOnSelectObjectEvenWhenEmpty) {
  const int redraws = Redraws();
  view.DeselectAllObjects();
  EXPECT_EQ(events, (std::vector<std::string>{"select"}));
  EXPECT_GT(Redraws(), redraws);
}

// Removing an unselected object raises only OnVectorialChanged; removing a selected one raises the
// deselect's OnSelectObject first.
TEST_F(VectViewTest, RemovingASelectedObjectDeselectsItFirst) {
  const int a = view.AddObject(), b = view.AddObject();
  view.SelectObject(a);
  events.clear();
  view.RemoveObject(b);
  EXPECT_EQ(events, (std::vector<std::string>{"vectorial"}));
  view.RemoveObject(a);
  EXPECT_EQ(events, (std::vector<std::string>{"vectorial", "select", "vectorial"}));
  EXPECT_EQ(view.SelObjectsCount(), 0);

  // A handler that removes the object itself while it is being removed.
  const int c = view.AddObject();
  view.SelectObject(c);
  // The handler's removal runs inside the outer removal's deselect step; the object must end up
  // removed once, leaving no objects.
  view.OnSelectObject = [&](TPxView*) { view.RemoveObject(c); };
  view.RemoveObject(c);
  EXPECT_EQ(view.ObjectsCount(), 0);
  EXPECT_EQ(view.Object(c), nullptr);
}

// --- copies -------------------------------------------------------------------------------------

TEST_F(VectViewTest, AddObjectCopiesShareNothingWithTheTemplate) {
  TPxVObject& t = *view.Object(kTemplate);
  t.Kind = pxvkText;
  // A reversed frame on the template shows whether each copy normalises it.
  t.Frame = TPxVFrame{40, 30, 10, 5};
  t.Text = "Hello";
  t.CharFormatIndices = {0, 0, 1, 1, 1};
  t.CharFormats.resize(2);
  t.CharFormats[1].Height = -20;
  t.SoftShadow.SetRadius(5);
  t.SoftShadow.SetShadowColor(TRGB{1, 2, 3});
  const int redraws = Redraws();

  // Adding redraws but raises no event, not even OnVectorialChanged.
  const int h = view.AddObject();
  EXPECT_TRUE(events.empty()) << "AddObject raises no event";
  EXPECT_GT(Redraws(), redraws);
  TPxVObject& copy = *view.Object(h);
  EXPECT_EQ(copy.Frame, (TPxVFrame{10, 5, 40, 30})) << "normalised";
  EXPECT_EQ(copy.Text, "Hello");
  EXPECT_EQ(copy.Font, t.Font);
  EXPECT_EQ(copy.CharFormatIndices, t.CharFormatIndices);
  ASSERT_EQ(copy.CharFormats.size(), 2u);
  EXPECT_EQ(copy.SoftShadow, t.SoftShadow);
  EXPECT_EQ(copy.Picture, -1) << "only picture objects take the template's picture";

  // Changes made through the easel reach only the object they name: the
  // copy's font and shadow leave the template's alone, and the template's,
  // changed afterwards, leave the copy's.
  TPxFont mono{*t.Font, clNavy};
  // The copy gets a different height, face and colour, so leaks in either direction show.
  mono.LogFont.Height = -50;
  mono.LogFont.SetFace("Liberation Mono");
  // Setting the copy's font also sets the copy's pen colour to navy, while the template's stays
  // clWindowText.
  view.SetObjFont(h, mono);
  view.ObjSoftShadow(h)->SetRadius(9);
  view.ObjSoftShadow(h)->SetEnabled(true);
  EXPECT_EQ(t.Font->Height, -11);
  EXPECT_EQ(t.Font->Face(), "Arial");
  EXPECT_EQ(t.PenColor, clWindowText);
  EXPECT_EQ(t.SoftShadow.Radius(), 5);
  EXPECT_FALSE(t.SoftShadow.Enabled());
  TPxFont serif{*t.Font, clMaroon};
  serif.LogFont.SetFace("Liberation Serif");
  // Changes to the template afterwards must not reach the copy already made.
  view.SetObjFont(kTemplate, serif);
  view.ObjSoftShadow(kTemplate)->SetIntensity(10);
  view.SetObjPenWidth(kTemplate, 7);
  EXPECT_EQ(copy.Font->Face(), "Liberation Mono");
  EXPECT_EQ(copy.Font->Height, -50);
  EXPECT_EQ(copy.SoftShadow.Intensity(), 100);
  EXPECT_EQ(copy.PenWidth, 1);
  EXPECT_EQ(copy.PenColor, clNavy);
  EXPECT_EQ(copy.Text, "Hello");
  EXPECT_EQ(copy.CharFormats[1].Height, -20);

  // A curve gets its own points and keeps its frame as drawn; other kinds
  // drop the text parts and the points.
  t.Kind = pxvkCurve;
  // A curve copy takes the points and the reference box; it does not take the text, the font or
  // the char formats.
  t.CurvePoints = {TPoint{1, 2}, TPoint{3, 4}};
  t.CurveReferenceBox = TPxVFrame{1, 2, 3, 4};
  TPxVObject& curve = *view.Object(view.AddObject());
  EXPECT_EQ(curve.Frame, t.Frame) << "a curve is not normalised";
  EXPECT_FALSE(curve.Text.has_value());
  EXPECT_FALSE(curve.Font.has_value());
  EXPECT_TRUE(curve.CharFormats.empty());
  EXPECT_EQ(curve.CurveReferenceBox, t.CurveReferenceBox);
  // Editing the copy's points must leave the template's list as it was.
  curve.CurvePoints[1].X = 99;
  curve.CurvePoints.push_back(TPoint{5, 6});
  EXPECT_EQ(t.CurvePoints, (std::vector<TPoint>{TPoint{1, 2}, TPoint{3, 4}}));

  // A line keeps the reversed frame as well, but drops the points.
  t.Kind = pxvkLine;
  const TPxVObject& line = *view.Object(view.AddObject());
  EXPECT_EQ(line.Frame, t.Frame) << "a line keeps its direction";
  EXPECT_TRUE(line.CurvePoints.empty());
}

// What a copy keeps of a template that holds every owned part, kind by kind:
// the picture only as a picture, the text parts only as text, the points only
// as a curve; lines and curves keep their frame as drawn, the rest is
// normalised.
TEST_F(VectViewTest, AddObjectKeepsTheOwnedPartsOfItsKindOnly) {
  // The template keeps its placeholder picture, and the text, formats and points are added, so
  // every owned part is present for each kind.
  TPxVObject& t = *view.Object(kTemplate);
  const int picture = t.Picture;
  ASSERT_GE(picture, 0) << "the template holds its placeholder picture";
  t.Frame = TPxVFrame{40, 30, 10, 5};
  t.Text = "Hi";
  t.CharFormatIndices = {0, 0};
  t.CharFormats.resize(1);
  t.CurvePoints = {TPoint{1, 2}, TPoint{3, 4}};
  t.SoftShadow.SetOffsetX(4);
  for (TPxVObjectKind kind : {pxvkNone, pxvkLine, pxvkBox, pxvkEllipse, pxvkPicture, pxvkCurve, pxvkText}) {
    SCOPED_TRACE(int(kind));
    t.Kind = kind;
    // The count is read anew for each kind, because picture copies stay alive and each adds one
    // use.
    const int users = view.PictureStore().UseCount(picture);
    const TPxVObject& copy = *view.Object(view.AddObject());
    EXPECT_EQ(copy.Kind, kind);
    // Only a picture copy takes the template's entry; every other kind gets -1 and leaves the
    // count alone.
    EXPECT_EQ(copy.Picture, kind == pxvkPicture ? picture : -1);
    EXPECT_EQ(view.PictureStore().UseCount(picture), users + (kind == pxvkPicture ? 1 : 0));
    EXPECT_EQ(copy.Text.has_value(), kind == pxvkText);
    EXPECT_EQ(copy.Font.has_value(), kind == pxvkText);
    EXPECT_EQ(copy.CharFormatIndices.size(), kind == pxvkText ? 2u : 0u);
    EXPECT_EQ(copy.CharFormats.size(), kind == pxvkText ? 1u : 0u);
    EXPECT_EQ(copy.CurvePoints.size(), kind == pxvkCurve ? 2u : 0u);
    // Only lines and curves keep the frame as drawn; the others get {10, 5, 40, 30}.
    const bool asDrawn = kind == pxvkLine || kind == pxvkCurve;
    EXPECT_EQ(copy.Frame, asDrawn ? t.Frame : (TPxVFrame{10, 5, 40, 30}));
    EXPECT_EQ(copy.SoftShadow, t.SoftShadow);
    EXPECT_EQ(copy.PenWidth, t.PenWidth);
  }
}

// --- object states ------------------------------------------------------------------

// An object taken as a state and put back, removed and made again in its
// slot, comes back whole: its record, its place in the z-order (made again
// on top) and its picture, shared by reference, not copied.
TEST_F(VectViewTest, ObjectStatesPutObjectsBackInTheirSlotsWithTheirPictures) {
  const TPxBitmap picture = Picture(5);
  view.SetObjKind(kTemplate, pxvkPicture);
  const int a = view.AddObject();
  view.SetObjBitmap(a, &picture);
  const int b = view.AddObject();
  view.SetObjBitmap(b, &picture);
  const int c = view.AddObject();
  view.SetObjTransparency(c, 40);

  // A state holds the record with its picture index cleared to -1, and the stored bitmap itself
  // beside it.
  const auto stateA = view.ObjectState(a);
  const auto stateC = view.ObjectState(c);
  ASSERT_TRUE(stateA && stateC);
  EXPECT_EQ(stateA->Record.Picture, -1);
  EXPECT_EQ(stateA->Picture.get(), view.ObjBitmap(a)) << "the stored picture itself";
  // The template and an empty slot give no state.
  EXPECT_FALSE(view.ObjectState(kTemplate).has_value());
  EXPECT_FALSE(view.ObjectState(7).has_value());

  // Setting no state removes the object and its use of the picture, so b's entry is left with one
  // user.
  view.SetObjectState(a, std::nullopt);
  view.SetObjectState(c, std::nullopt);
  EXPECT_EQ(ZOrder(), std::vector<int>{b});
  EXPECT_EQ(view.PictureStore().UseCount(view.Object(b)->Picture), 1);

  // Putting a state back makes the object again in its own slot and on top, so putting back c and
  // then a gives b, c, a.
  view.SetObjectState(c, stateC);
  view.SetObjectState(a, stateA);
  EXPECT_EQ(ZOrder(), (std::vector<int>{b, c, a}));
  // Listed handles go first in the given order; the ones left out keep their order above them.
  view.SetZOrder({a, b});
  EXPECT_EQ(ZOrder(), (std::vector<int>{a, b, c})) << "left out: stays on top";
  EXPECT_EQ(view.ObjTransparency(c), 40);
  // The restored bitmap is found in the store again, so a shares b's entry rather than making a
  // copy.
  EXPECT_EQ(view.ObjBitmap(a), view.ObjBitmap(b)) << "one entry again";
  EXPECT_EQ(view.PictureStore().UseCount(view.Object(a)->Picture), 2);
  EXPECT_EQ(*view.ObjectState(a), *stateA);
}

// A picture held outside the store is turned in a copy: what the holder
// keeps stays as it was, while every object sharing the entry turns.
TEST_F(VectViewTest, ATurnLeavesAPictureHeldOutsideTheStoreAsItWas) {
  const TPxBitmap picture = Picture(9, 8, 6);
  view.SetObjKind(kTemplate, pxvkPicture);
  const int a = view.AddObject();
  view.SetObjBitmap(a, &picture);
  const int b = view.AddObject();
  view.SetObjBitmap(b, &picture);
  // The state's bitmap is held outside the store while the entry turns.
  const auto held = view.ObjectState(a)->Picture;
  // A quarter turn swaps the 8 × 6 picture's sides, so the turned picture is 6 wide.
  view.RotateObject(a, rcObject, 90);
  EXPECT_TRUE(SamePicture(*held, picture)) << "the holder's picture is untouched";
  EXPECT_EQ(view.ObjBitmap(a)->Width(), 6);
  EXPECT_EQ(view.ObjBitmap(b), view.ObjBitmap(a)) << "both objects show the turned picture";
  EXPECT_NE(view.ObjBitmap(a), held.get());
}

TEST_F(VectViewTest, SetSelectionSelectsLiveObjectsOnceAndRaisesOnSelectObject) {
  const int a = view.AddObject();
  const int b = view.AddObject();
  events.clear();
  // Handle 9 names no object and is skipped, and the second b is skipped as a duplicate; the whole
  // call raises one event.
  view.SetSelection({b, 9, a, b});
  EXPECT_EQ(Selection(), (std::vector<int>{b, a}));
  EXPECT_EQ(events, std::vector<std::string>{"select"});
}

}  // namespace
}  // namespace quill
