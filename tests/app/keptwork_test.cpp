// The kept work: written on closing and in the background, brought back at
// the next start, and damaged work set aside. Every case keeps its work in
// a scratch folder of its own, never in the user's data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QApplication>
#include <QSlider>
#include <QTextBrowser>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "album/document.h"
#include "app/albummode.h"
#include "app/commandline.h"
#include "app/keptwork.h"
#include "app/keptworkkeeper.h"
#include "app/mainwindow.h"
#include "common/picturehash.h"
#include "easel/pxpicturestore.h"
#include "easel/pxtextcontrol_clipboard.h"
#include "fakeclock.h"
#include "findnamed.h"
#include "output/pximagewriter.h"
#include "../album/objectchecks.h"
#include "imageformats/imageio.h"
#include "palettes/pxmultiio.h"
#include "system/folderswap.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// A picture whose every pixel tells its place, with a half-transparent
// alpha channel when asked.
TPxBitmap Picture(int width, int height, uint8_t seed, bool alpha = false) {
  TPxBitmap b(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Scanline(y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 7 + seed);
      p[1] = static_cast<uint8_t>(y * 5 + seed);
      p[2] = static_cast<uint8_t>((x ^ y) + seed);
    }
  if (alpha) {
    TPxBitmap& a = b.AlphaChannel();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) a.Scanline(y)[x] = static_cast<uint8_t>((x + y) * 9);
    a.SetFull(false);
  }
  return b;
}

// A photograph-like picture: smooth colour with grain, which JPEG keeps at a
// realistic size.
TPxBitmap Grainy(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  TPxBitmap b(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Scanline(y) + 3 * x;
      const int grain = static_cast<int>(random() % 40);
      p[0] = static_cast<uint8_t>((x * 255 / width + seed * 40 + grain) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 255 / height + grain) & 0xFF);
      p[2] = static_cast<uint8_t>(((x + y) * 128 / (width + height) + seed * 13 + grain) & 0xFF);
    }
  return b;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KeptWork : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("quill_kept_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
  }
  void TearDown() override { fs::remove_all(base); }

  TKeptWorkPlace Place() const { return TKeptWorkPlace(base.string()); }
  fs::path Current() const { return base / "work"; }
  // The names beside the work: no stray folder should be among them.
  std::set<std::string> BaseNames() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(base)) names.insert(e.path().filename().string());
    return names;
  }
  // The work and the lock a window takes on it, nothing else.
  static std::set<std::string> WorkAndLock() { return {"work", "work.lock"}; }

  std::unique_ptr<TForm1> NewForm() {
    auto form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  // The work of the round trip: two pictures in the Images Palette, one of
  // them on the easel twice and the other once, a text in three formats, a
  // shadowed half-transparent box, a curve, and two pages.
  void FillWork(TForm1& form) {
    TPxMultiView& images = form.ImagesPalette();
    const int i1 = images.AddEntryFromBitmap(Picture(64, 48, 10));
    images.TopCaption(i1)->SetCaption("Frame 1");
    images.BottomCaption(i1)->SetCaption("beach.jpg");
    images.MultiIO().EntryParams(i1)->FileName = "/photos/beach.jpg";
    images.MultiIO().EntryParams(i1)->JpegQuality = 93;
    images.MultiIO().EntryParams(i1)->JpegMarkers = {TJpegMarker{0xE1, {1, 2, 3}}};
    const int i2 = images.AddEntryFromBitmap(Picture(30, 40, 99, true));
    images.TopCaption(i2)->SetCaption("Frame 2");
    images.InfoCaption(i2)->SetCaption("30 x 40");
    images.InfoCaption(i2)->SetBackgroundStyle(bsClear);
    images.SetEntryBackground(i2, 0x123456);
    images.SetSelection({0, 1}, 1);

    TEaselView& easel = form.Easel();
    const TPxBitmap p1 = Picture(64, 48, 10);
    const TPxBitmap p2 = Picture(30, 40, 99, true);
    const auto picture = [&](const TPxBitmap& p, int left) {
      easel.SetObjKind(-1, pxvkPicture);
      easel.SetObjBitmap(-1, &p);
      const int h = easel.AddObject();
      easel.SetObjLeft(h, left);
      return h;
    };
    picture(p1, 10);
    picture(p1, 300);
    picture(p2, 600);

    easel.SetObjKind(-1, pxvkText);
    const int text = easel.AddObject();
    TPxVObject& t = *easel.Object(text);
    t.Frame = TPxVFrame{100, 900, 700, 1100};
    t.Text = "Hi, you!";
    t.TextLockFont = false;
    t.CharFormats = {Format("Arial", -40, fsBold, 0x0000FF, taLeftJustify),
                     Format("Times New Roman", -55, fsItalic | fsUnderline, 0x00FF00, taCenter),
                     Format("Courier New", -30, 0, 0xFF0000, taRightJustify)};
    t.CharFormatIndices = {0, 0, 0, 1, 1, 1, 2, 2};
    t.CharFormats[0].UseCount = 3;
    t.CharFormats[1].UseCount = 3;
    t.CharFormats[2].UseCount = 2;
    t.TextMargins = {1.5, 2.25, 0.1, 3};

    easel.SetObjKind(-1, pxvkBox);
    const int box = easel.AddObject();
    easel.Object(box)->Frame = TPxVFrame{400, 400, 900, 700};
    easel.SetObjBrushStyle(box, bsSolid);
    easel.SetObjBrushColor(box, 0x3366CC);
    easel.SetObjTransparency(box, 128);
    easel.ObjSoftShadow(box)->SetEnabled(true);
    easel.ObjSoftShadow(box)->SetRadius(6.5);
    easel.ObjSoftShadow(box)->SetOffsetX(12);
    easel.ObjSoftShadow(box)->SetOffsetY(-7);
    easel.ObjSoftShadow(box)->SetIntensity(60);
    easel.ObjSoftShadow(box)->SetShadowColor(TRGB{10, 20, 30});

    easel.SetObjKind(-1, pxvkCurve);
    const int curve = easel.AddObject();
    TPxVObject& c = *easel.Object(curve);
    c.Frame = TPxVFrame{1200, 1500, 1600, 1900};
    c.CurvePoints = {{0, 0}, {50, 80}, {120, 10}, {200, 200}};
    c.CurveReferenceBox = TPxVFrame{0, 0, 200, 200};
    easel.SetObjPenWidth(curve, 4);
    easel.SelectObject(box);
    easel.SelectObject(text);

    TPxMultiView& pages = form.PagesPalette();
    for (int k = 0; k < 2; ++k) {
      const int p = pages.AddEntryFromBitmap(Picture(210, 297, static_cast<uint8_t>(40 * k)));
      pages.TopCaption(p)->SetCaption("Page " + std::to_string(k + 1));
      pages.TopCaption(p)->SetBackgroundStyle(bsClear);
    }
  }

  // The objects drawn into a copy of the page, as "Add" under the Pages
  // Palette flattens them.
  static TPxBitmap Flattened(TForm1& form) {
    TPxBitmap page = form.Easel().ViewBitmap();
    form.Easel().DrawObjectsTo(page, pxdcPage, true);
    return page;
  }

  static TPxBitmap EntryImage(TPxMultiView& view, int index) {
    TPxBitmap b;
    view.CopyEntryBitmap(index, b);
    return b;
  }

  static QString HelpStrip(TForm1& form) { return form.findChild<QTextBrowser*>()->toPlainText(); }

  static bool IsEmptyStart(TForm1& form) {
    return form.ImagesPalette().EntryCount() == 0 && form.PagesPalette().EntryCount() == 0 &&
           form.Easel().ObjectsCount() == 0 && form.Easel().ViewBitmap().Width() == 2100 &&
           form.Easel().ViewBitmap().Height() == 2970 && form.Easel().ViewBitmap().PixelRGB(1000, 1000) == TRGB{255, 255, 255};
  }

  void WriteOnce() {
    auto form = NewForm();
    form->KeepWork(Place(), false);
    FillWork(*form);
    form->close();
  }

  fs::path base;
  TFakeClock fake;
};

// What FillWork puts into a window, as read from it.
struct TFilledWork {
  TPxBitmap Flattened;
  std::vector<TPxVObject> Objects;
  std::vector<int> Handles;
  TPxVObject Template;
  std::vector<TPxBitmap> Pages;
  TIOParamsVals Params;
};

TFilledWork ReadFilledWork(TForm1& form) {
  TFilledWork w;
  w.Flattened = form.Easel().ViewBitmap();
  form.Easel().DrawObjectsTo(w.Flattened, pxdcPage, true);
  for (int z = 0; z < form.Easel().ObjectsCount(); ++z) {
    w.Handles.push_back(form.Easel().ObjectAt(z));
    w.Objects.push_back(*form.Easel().Object(w.Handles.back()));
  }
  w.Template = *form.Easel().Object(-1);
  for (int k = 0; k < form.PagesPalette().EntryCount(); ++k) {
    TPxBitmap page;
    form.PagesPalette().CopyEntryBitmap(k, page);
    w.Pages.push_back(std::move(page));
  }
  w.Params = *form.ImagesPalette().MultiIO().EntryParams(0);
  return w;
}

// The window holds the work FillWork made, as `before` read it.
void ExpectFilledWork(const TFilledWork& before, TForm1& after) {
  const std::vector<TPxVObject>& objects = before.Objects;
  const std::vector<int>& handles = before.Handles;
  TEaselView& easel = after.Easel();
  ASSERT_EQ(easel.ObjectsCount(), static_cast<int>(objects.size()));
  for (size_t z = 0; z < objects.size(); ++z) {
    EXPECT_EQ(easel.ObjectAt(static_cast<int>(z)), handles[z]);
    ExpectSameRecord(objects[z], *easel.Object(handles[z]), "object " + std::to_string(z));
  }
  ExpectSameRecord(before.Template, *easel.Object(-1), "template");
  // The two objects of the first picture share one entry of the store; the
  // pictures come back pixel for pixel, the alpha channel included.
  const TPxVObject& first = *easel.Object(handles[0]);
  EXPECT_EQ(first.Picture, easel.Object(handles[1])->Picture);
  EXPECT_NE(first.Picture, easel.Object(handles[2])->Picture);
  EXPECT_EQ(easel.PictureStore().UseCount(first.Picture), 2);
  EXPECT_TRUE(SamePicture(*easel.ObjBitmap(handles[0]), Picture(64, 48, 10)));
  EXPECT_TRUE(SamePicture(*easel.ObjBitmap(handles[2]), Picture(30, 40, 99, true)));
  EXPECT_EQ(easel.SelObjectsCount(), 2);
  EXPECT_EQ(easel.SelObjects(0), handles[4]);
  TPxBitmap flattened = easel.ViewBitmap();
  easel.DrawObjectsTo(flattened, pxdcPage, true);
  EXPECT_TRUE(SamePicture(flattened, before.Flattened));

  TPxMultiView& images = after.ImagesPalette();
  ASSERT_EQ(images.EntryCount(), 2);
  EXPECT_EQ(images.TopCaption(0)->Caption(), "Frame 1");
  EXPECT_EQ(images.BottomCaption(0)->Caption(), "beach.jpg");
  EXPECT_EQ(images.InfoCaption(1)->Caption(), "30 x 40");
  EXPECT_EQ(images.InfoCaption(1)->BackgroundStyle(), bsClear);
  EXPECT_EQ(images.EntryBackground(1), 0x123456u);
  EXPECT_TRUE(*images.MultiIO().EntryParams(0) == before.Params);
  EXPECT_EQ(images.SelectedIndex(), 1);
  EXPECT_EQ(images.MultiSelectedEntries(), (std::vector<int>{0, 1}));
  TPxBitmap image;
  images.CopyEntryBitmap(1, image);
  EXPECT_TRUE(SamePicture(image, Picture(30, 40, 99, true)));

  TPxMultiView& kept = after.PagesPalette();
  ASSERT_EQ(kept.EntryCount(), 2);
  for (int k = 0; k < 2; ++k) {
    TPxBitmap page;
    kept.CopyEntryBitmap(k, page);
    EXPECT_TRUE(SamePicture(page, before.Pages[static_cast<size_t>(k)])) << "page " << k;
    EXPECT_EQ(kept.TopCaption(k)->Caption(), "Page " + std::to_string(k + 1));
  }
}

TEST_F(KeptWork, ClosingKeepsTheWorkAndTheNextStartBringsItBack) {
  auto before = NewForm();
  before->KeepWork(Place(), false);
  FillWork(*before);
  const TFilledWork filled = ReadFilledWork(*before);
  ASSERT_TRUE(before->close());
  before.reset();
  struct stat info {};
  ASSERT_EQ(::stat(Current().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  auto after = NewForm();
  after->KeepWork(Place(), false);
  ExpectFilledWork(filled, *after);
}

// Counts the events of each kind that reach a widget past the application's
// own filters.
class TEventsReaching : public QObject {
 public:
  explicit TEventsReaching(QWidget& widget) { widget.installEventFilter(this); }
  int Count(QEvent::Type type) const { return seen_.count(type); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    seen_.insert(event->type());
    return false;
  }

 private:
  std::multiset<QEvent::Type> seen_;
};

// A person at the window while the work comes back: the wheel reaches the
// palettes, but a key and a click on a command are dropped, and the work
// comes back whole. Once it is back, the window takes input again.
TEST_F(KeptWork, TheWindowAnswersWhileTheWorkComesBackAndNothingChangesIt) {
  auto before = NewForm();
  before->KeepWork(Place(), false);
  FillWork(*before);
  const TFilledWork filled = ReadFilledWork(*before);
  ASSERT_TRUE(before->close());
  before.reset();

  auto form = NewForm();
  auto* palette = testing_app::FindNamed<QWidget>(*form, "MultiView1");
  auto* command = testing_app::FindNamed<QAbstractButton>(*form, "bt_Fit");
  ASSERT_TRUE(palette && command);
  const TEventsReaching atPalette(*palette);
  const TEventsReaching atCommand(*command);
  const auto wheel = [&] {
    QWheelEvent event(QPointF(5, 5), palette->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(palette, &event);
  };
  const auto key = [&](Qt::Key k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(palette, &press);
  };
  const auto click = [&] {
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, command->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, command->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(command, &press);
    QCoreApplication::sendEvent(command, &release);
  };
  // Acts once the first picture is in the Images Palette.
  int entriesWhenActed = -1;
  std::function<void()> act = [&] {
    if (form->ImagesPalette().EntryCount() == 0) {
      QMetaObject::invokeMethod(form.get(), act, Qt::QueuedConnection);
      return;
    }
    entriesWhenActed = form->ImagesPalette().EntryCount();
    wheel();
    key(Qt::Key_Delete);
    click();
  };
  QMetaObject::invokeMethod(form.get(), act, Qt::QueuedConnection);
  form->KeepWork(Place(), false);

  EXPECT_EQ(entriesWhenActed, 1);
  EXPECT_EQ(atPalette.Count(QEvent::Wheel), 1);
  EXPECT_EQ(atPalette.Count(QEvent::KeyPress), 0);
  EXPECT_EQ(atCommand.Count(QEvent::MouseButtonPress), 0);
  ExpectFilledWork(filled, *form);

  key(Qt::Key_Right);
  click();
  EXPECT_EQ(atPalette.Count(QEvent::KeyPress), 1);
  EXPECT_EQ(atCommand.Count(QEvent::MouseButtonPress), 1);
}

// Work kept by the previous version of the program (format 1: pages as
// flattened bitmaps only), as that version wrote it from FillWork's work,
// comes back whole; its pages, which kept no objects, are edited again as
// one picture each.
TEST_F(KeptWork, WorkKeptByVersionOneComesBackWhole) {
  fs::create_directories(base);
  fs::copy(QUILL_KEPT_WORK_V1, Current(), fs::copy_options::recursive);
  fs::permissions(Current(), fs::perms::owner_all, fs::perm_options::replace);
  auto reference = NewForm();
  FillWork(*reference);
  const TFilledWork filled = ReadFilledWork(*reference);
  reference.reset();

  auto after = NewForm();
  after->KeepWork(Place(), false);
  EXPECT_FALSE(HelpStrip(*after).contains(QStringLiteral("set aside"))) << HelpStrip(*after).toStdString();
  ExpectFilledWork(filled, *after);
  EXPECT_EQ(PageSourceOf(after->PagesPalette(), 0), nullptr);
  EXPECT_TRUE(after->AlbumPath().isEmpty()) << "an untitled album";
  after->PagesPalette().SetSelection({1}, 1);
  after->findChild<QAction*>(QStringLiteral("EditPage1"))->trigger();
  ASSERT_EQ(after->Easel().ObjectsCount(), 1);
  EXPECT_TRUE(SamePicture(*after->Easel().ObjBitmap(after->Easel().ObjectAt(0)), filled.Pages[1]));
}

// The 8-bit text (Windows-1252) of work kept before comes back as the same
// letters, and once kept again (as UTF-8) comes back the same.
TEST_F(KeptWork, EightBitTextKeptBeforeComesBackAsTheSameLetters) {
  fs::create_directories(base);
  fs::copy(QUILL_KEPT_WORK_V1, Current(), fs::copy_options::recursive);
  fs::permissions(Current(), fs::perms::owner_all, fs::perm_options::replace);
  const QByteArray eightBit("Caf\xE9 \x96 100 \x80 \x93ok\x94");
  {
    QFile file(QString::fromStdString((fs::path(Current()) / kKeptManifestName).string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject easel = json["easel"].toObject();
    QJsonArray objects = easel["objects"].toArray();
    int texts = 0;
    for (qsizetype k = 0; k < objects.size(); ++k) {
      QJsonObject object = objects[k].toObject();
      if (!object["text"].isString()) continue;
      object["text"] = QString::fromLatin1(eightBit.toBase64());
      object["formatIndices"] = QJsonArray::fromVariantList(QVariantList(eightBit.size(), 0));
      objects[k] = object;
      ++texts;
    }
    ASSERT_EQ(texts, 1);
    easel["objects"] = objects;
    json["easel"] = easel;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(json).toJson());
  }
  const auto keptText = [](TForm1& form) {
    std::vector<std::string> texts;
    for (int z = 0; z < form.Easel().ObjectsCount(); ++z)
      if (const auto& text = form.Easel().Object(form.Easel().ObjectAt(z))->Text) texts.push_back(*text);
    return texts;
  };
  const std::vector<std::string> letters{"Café – 100 € “ok”"};
  auto after = NewForm();
  after->KeepWork(Place(), false);
  EXPECT_FALSE(HelpStrip(*after).contains(QStringLiteral("set aside"))) << HelpStrip(*after).toStdString();
  EXPECT_EQ(keptText(*after), letters);
  ASSERT_TRUE(after->close());
  after.reset();
  auto again = NewForm();
  again->KeepWork(Place(), false);
  EXPECT_EQ(keptText(*again), letters);
}

// Work kept by the previous version (format 2: every picture and page as
// PNG, pages with their objects), as that version wrote it from FillWork's
// work with a page added of the easel's objects and moved first, comes back
// whole, the page made of objects with them; written again in this
// version's format, it comes back the same.
TEST_F(KeptWork, WorkKeptByVersionTwoComesBackWhole) {
  fs::create_directories(base);
  fs::copy(QUILL_KEPT_WORK_V2, Current(), fs::copy_options::recursive);
  fs::permissions(Current(), fs::perms::owner_all, fs::perm_options::replace);
  auto reference = NewForm();
  FillWork(*reference);
  reference->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton2"))->click();
  reference->PagesPalette().MoveEntry(2, 0);
  const TFilledWork filled = ReadFilledWork(*reference);
  const std::shared_ptr<const TPageSource> made = PageSourceOf(reference->PagesPalette(), 0);
  ASSERT_NE(made, nullptr);
  reference.reset();

  const auto expectWork = [&](TForm1& after) {
    EXPECT_FALSE(HelpStrip(after).contains(QStringLiteral("set aside"))) << HelpStrip(after).toStdString();
    ASSERT_EQ(after.Easel().ObjectsCount(), static_cast<int>(filled.Objects.size()));
    for (size_t z = 0; z < filled.Objects.size(); ++z)
      ExpectSameRecord(filled.Objects[z], *after.Easel().Object(after.Easel().ObjectAt(static_cast<int>(z))),
                       "object " + std::to_string(z));
    TPxMultiView& images = after.ImagesPalette();
    ASSERT_EQ(images.EntryCount(), 2);
    EXPECT_TRUE(SamePicture(EntryImage(images, 0), Picture(64, 48, 10)));
    EXPECT_TRUE(SamePicture(EntryImage(images, 1), Picture(30, 40, 99, true)));
    EXPECT_TRUE(*images.MultiIO().EntryParams(0) == filled.Params);
    TPxMultiView& pages = after.PagesPalette();
    ASSERT_EQ(pages.EntryCount(), 3);
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(SamePicture(EntryImage(pages, k), filled.Pages[static_cast<size_t>(k)])) << "page " << k;
    const std::shared_ptr<const TPageSource> source = PageSourceOf(pages, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->Objects.size(), made->Objects.size());
    for (size_t i = 0; i < made->Objects.size(); ++i)
      ExpectSameRecord(made->Objects[i].Record, source->Objects[i].Record, "page object " + std::to_string(i));
    EXPECT_TRUE(after.AlbumPath().isEmpty());
  };
  auto after = NewForm();
  after->KeepWork(Place(), false);
  expectWork(*after);
  ASSERT_TRUE(after->close());
  after.reset();
  const TWork written = ReadKeptManifest(Current().string());
  EXPECT_EQ(written.Pages.Entries.at(0).File, "") << "a page of objects keeps no image";
  auto again = NewForm();
  again->KeepWork(Place(), false);
  expectWork(*again);
}

// Twenty photographs read from JPEG files, placed two to a page on ten
// pages, each begun as a new page: the kept work holds each JPEG once, byte
// for byte (the Images Palette's entry and the objects that show it share
// it), and no image of the pages made, so it is at most 1.1 times the
// photographs' bytes and 1 MB a page (the easel's own page is one of them).
// The pages come back drawn from their objects, pixel for pixel.
TEST_F(KeptWork, PhotographsAreKeptAsTheirJpegFilesOnce) {
  fs::create_directories(base / "photos");
  std::vector<std::string> files;
  std::vector<std::string> jpegs;
  uintmax_t jpegBytes = 0;
  for (int i = 0; i < 20; ++i) {
    files.push_back((base / "photos" / ("photo" + std::to_string(i) + ".jpg")).string());
    ASSERT_TRUE(WriteImageFile(Grainy(800, 600, static_cast<unsigned>(i)), TIOParamsVals{}, files.back()));
    jpegs.push_back(FileBytes(files.back()));
    jpegBytes += jpegs.back().size();
  }
  auto form = NewForm();
  form->KeepWork(Place(), false);
  form->DropFiles(files);
  TPxMultiView& images = form->ImagesPalette();
  ASSERT_EQ(images.EntryCount(), 20);
  TEaselView& easel = form->Easel();
  for (int page = 0; page < 10; ++page) {
    form->findChild<QAction*>(QStringLiteral("NewPage2"))->trigger();
    for (int k = 0; k < 2; ++k) {
      const TPxBitmap picture = EntryImage(images, 2 * page + k);
      easel.SetObjKind(-1, pxvkPicture);
      easel.SetObjBitmap(-1, &picture);
      const int h = easel.AddObject();
      easel.Object(h)->Frame = TPxVFrame{100, 100 + 1400 * k, 1900, 1450 + 1400 * k};
    }
    form->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton2"))->click();
  }
  TPxMultiView& pages = form->PagesPalette();
  ASSERT_EQ(pages.EntryCount(), 10);
  std::vector<TPxBitmap> made;
  for (int k = 0; k < 10; ++k) made.push_back(EntryImage(pages, k));
  std::vector<uint64_t> photographs;
  for (int i = 0; i < 20; ++i) photographs.push_back(PictureHash(EntryImage(images, i)));
  ASSERT_TRUE(form->close());
  form.reset();

  uintmax_t kept = 0;
  std::multiset<std::string> keptFiles;
  for (const auto& e : fs::directory_iterator(Current())) {
    kept += fs::file_size(e.path());
    keptFiles.insert(FileBytes(e.path()));
  }
  EXPECT_LE(kept, jpegBytes * 11 / 10 + 10 * 1000 * 1000) << "the photographs' JPEG files: " << jpegBytes;
  for (size_t i = 0; i < jpegs.size(); ++i) EXPECT_EQ(keptFiles.count(jpegs[i]), 1u) << files[i];

  // The photographs' files are not needed to bring the work back.
  fs::remove_all(base / "photos");
  auto after = NewForm();
  after->KeepWork(Place(), false);
  EXPECT_FALSE(HelpStrip(*after).contains(QStringLiteral("set aside"))) << HelpStrip(*after).toStdString();
  ASSERT_EQ(after->ImagesPalette().EntryCount(), 20);
  ASSERT_EQ(after->PagesPalette().EntryCount(), 10);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(SamePicture(EntryImage(after->PagesPalette(), k), made[static_cast<size_t>(k)])) << k;
  // In the palette again as their JPEG files' bytes, which decode to the
  // photographs read at first.
  TPxMultiView& restored = after->ImagesPalette();
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(restored.ImageStore().IsEncoded(restored.EntryImage(i))) << i;
    EXPECT_EQ(restored.ImageStore().BlockSize(restored.EntryImage(i)), jpegs[static_cast<size_t>(i)].size()) << i;
    EXPECT_EQ(PictureHash(EntryImage(restored, i)), photographs[static_cast<size_t>(i)]) << i;
  }
}

// Earlier versions named kept pictures by the hash of their pixels they
// took then. Work they kept still stores each picture once: an easel
// picture of an entry's photograph shares the entry's JPEG file, and one of
// its own stays the PNG it was, though neither is named by today's hash.
// The photograph stays its JPEG file too when its entry has been checked
// out and in since (as "Add Image to Page" does) and its file is gone.
TEST_F(KeptWork, PicturesNamedByAnEarlierVersionAreStillFoundByTheirPixels) {
  fs::create_directories(base / "photos");
  const std::string photo = (base / "photos" / "photo.jpg").string();
  ASSERT_TRUE(WriteImageFile(Grainy(400, 300, 3), TIOParamsVals{}, photo));
  const TPxBitmap drawn = Picture(50, 40, 77);
  TPxBitmap photograph;
  {
    auto form = NewForm();
    form->KeepWork(Place(), false);
    form->DropFiles({photo});
    ASSERT_EQ(form->ImagesPalette().EntryCount(), 1);
    photograph = EntryImage(form->ImagesPalette(), 0);
    TEaselView& easel = form->Easel();
    for (const TPxBitmap* picture : std::initializer_list<const TPxBitmap*>{&photograph, &drawn}) {
      easel.SetObjKind(-1, pxvkPicture);
      easel.SetObjBitmap(-1, picture);
      easel.AddObject();
    }
    ASSERT_TRUE(form->close());
  }
  // The folder as an earlier version wrote it: the same files under the
  // names its hash gave them.
  std::string manifest = FileBytes(Current() / kKeptManifestName);
  const auto hex = [](uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text);
  };
  for (const TPxBitmap* picture : std::initializer_list<const TPxBitmap*>{&photograph, &drawn}) {
    const std::string now = hex(PictureHash(*picture)), earlier = hex(EarlierPictureHash(*picture));
    for (const auto& e : fs::directory_iterator(Current()))
      if (const std::string name = e.path().filename().string(); name.find(now) != std::string::npos) {
        std::string renamed = name;
        renamed.replace(name.find(now), 16, earlier);
        fs::rename(e.path(), Current() / renamed);
      }
    for (size_t at; (at = manifest.find(now)) != std::string::npos;) manifest.replace(at, 16, earlier);
  }
  std::ofstream(Current() / kKeptManifestName, std::ios::binary) << manifest;
  const auto keptPictures = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Current()))
      if (const std::string name = e.path().filename().string(); name.starts_with("original-") || name.starts_with("picture-"))
        names.insert(name);
    return names;
  };
  const std::set<std::string> asEarlierKept = keptPictures();
  ASSERT_EQ(asEarlierKept.size(), 2u);
  ASSERT_TRUE(asEarlierKept.begin()->starts_with("original-")) << "the photograph and its easel picture share one file";

  // Without the photograph's file, a picture not found among them would be
  // written anew as a PNG file. A page added makes the next write.
  fs::remove_all(base / "photos");
  const TPxBitmap page = Picture(21, 29, 5);
  {
    auto form = NewForm();
    form->KeepWork(Place(), false);
    ASSERT_EQ(form->Easel().ObjectsCount(), 2);
    form->ImagesPalette().CheckOutBitmap(0);
    form->ImagesPalette().CheckInBitmap(0);
    form->PagesPalette().AddEntryFromBitmap(page);
    ASSERT_TRUE(form->close());
  }
  std::set<std::string> expected = asEarlierKept;
  expected.insert("picture-" + hex(PictureHash(page)) + ".png");
  EXPECT_EQ(keptPictures(), expected);

  auto form = NewForm();
  form->KeepWork(Place(), false);
  TEaselView& easel = form->Easel();
  ASSERT_EQ(easel.ObjectsCount(), 2);
  EXPECT_TRUE(SamePicture(*easel.ObjBitmap(easel.ObjectAt(0)), photograph));
  EXPECT_TRUE(SamePicture(*easel.ObjBitmap(easel.ObjectAt(1)), drawn));
  EXPECT_TRUE(SamePicture(EntryImage(form->ImagesPalette(), 0), photograph));
}

// A picture read from a file is kept as that file's bytes, without its
// pixels being read again, only while the file is as it was read and the
// entry's image is the one read from it; otherwise the entry's own pixels
// are kept. Either way what comes back is the entry's image.
TEST_F(KeptWork, APictureIsKeptAsItsFileOnlyWhileFileAndEntryAreAsRead) {
  struct Case {
    const char* name;
    TPxBitmap picture;
    const char* extension;
    std::function<void(const fs::path& file, TPxMultiView& images)> change;
    bool keptAsTheFile;
  };
  const auto nothing = [](const fs::path&, TPxMultiView&) {};
  const Case cases[] = {
      {"JPEG as read", Grainy(120, 90, 1), ".jpg", nothing, true},
      {"PNG with alpha as read", Picture(40, 30, 7, true), ".png", nothing, true},
      {"file rewritten",
       Grainy(120, 90, 2),
       ".jpg",
       [](const fs::path& file, TPxMultiView&) {
         ASSERT_TRUE(WriteImageFile(Grainy(120, 90, 3), TIOParamsVals{}, file.string()));
       },
       false},
      {"file removed", Grainy(120, 90, 4), ".jpg", [](const fs::path& file, TPxMultiView&) { fs::remove(file); }, false},
      {"entry's image changed",
       Grainy(120, 90, 5),
       ".jpg",
       [](const fs::path&, TPxMultiView& images) {
         TPxBitmap* image = images.CheckOutBitmap(0);
         image->Scanline(0)[0] ^= 0xFF;
         images.CheckInBitmap(0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = base / c.name;
    fs::create_directories(folder);
    const fs::path file = folder / (std::string("picture") + c.extension);
    ASSERT_TRUE(WriteImageFile(c.picture, TIOParamsVals{}, file.string()));
    const std::string bytesRead = FileBytes(file);
    auto form = NewForm();
    form->DropFiles({file.string()});
    TPxMultiView& images = form->ImagesPalette();
    ASSERT_EQ(images.EntryCount(), 1);
    c.change(file, images);
    const TPxBitmap entry = EntryImage(images, 0);

    const auto fetch = [&](int p, uint64_t s, TPxBitmap& b) { return form->CopyEntryImage(p, s, b); };
    const std::string kept = (folder / "work").string();
    const TWork work = WriteKeptWork(kept, form->SnapshotWork({}, QStringLiteral("test")), fetch);
    const std::string name = work.Images.Entries.at(0).File;
    EXPECT_EQ(name.starts_with(kKeptOriginalPrefix), c.keptAsTheFile) << name;
    if (c.keptAsTheFile) {
      EXPECT_TRUE(FileBytes(kept + "/" + name) == bytesRead);
    }
    EXPECT_TRUE(SamePicture(ReadKeptImage(kept, name), entry)) << name;

    // An album document stores the picture the same way.
    const TStoredPictures stored =
        WriteAlbumDocument((folder / "album.quillmere").string(), form->SnapshotWork({}, QStringLiteral("test")), fetch, {});
    const auto asRead = std::find_if(stored.begin(), stored.end(),
                                     [&](const auto& p) { return p.second.Bytes && *p.second.Bytes == bytesRead; });
    EXPECT_EQ(asRead != stored.end(), c.keptAsTheFile);
    if (asRead != stored.end()) {
      EXPECT_EQ(asRead->first, PictureHash(entry));
    }
  }
}

// Pages keep the objects they were made from, in their order, through the
// kept work: each page edited again after the next start shows its own.
TEST_F(KeptWork, PagesKeepTheirObjectsAndOrder) {
  auto before = NewForm();
  before->KeepWork(Place(), false);
  FillWork(*before);
  before->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton2"))->click();  // page 3, made of the objects
  TPxMultiView& pages = before->PagesPalette();
  ASSERT_EQ(pages.EntryCount(), 3);
  const std::shared_ptr<const TPageSource> made = PageSourceOf(pages, 2);
  ASSERT_NE(made, nullptr);
  pages.MoveEntry(2, 0);  // and first among the pages
  const TPxBitmap page = EntryImage(pages, 0);
  ASSERT_TRUE(before->close());
  before.reset();

  auto after = NewForm();
  after->KeepWork(Place(), false);
  TPxMultiView& kept = after->PagesPalette();
  ASSERT_EQ(kept.EntryCount(), 3);
  EXPECT_TRUE(SamePicture(EntryImage(kept, 0), page));
  const std::shared_ptr<const TPageSource> source = PageSourceOf(kept, 0);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(PageSourceOf(kept, 1), nullptr) << "the pages FillWork put in directly kept no objects";
  ASSERT_EQ(source->Objects.size(), made->Objects.size());
  for (size_t i = 0; i < made->Objects.size(); ++i) {
    ExpectSameRecord(made->Objects[i].Record, source->Objects[i].Record, "object " + std::to_string(i));
    ASSERT_EQ(!made->Objects[i].Picture, !source->Objects[i].Picture);
    if (made->Objects[i].Picture) {
      EXPECT_TRUE(SamePicture(*made->Objects[i].Picture, *source->Objects[i].Picture));
    }
  }
  // The two objects of one picture share it, in the page as on the easel.
  EXPECT_EQ(source->Objects[0].Picture, source->Objects[1].Picture);
  EXPECT_EQ(source->Page.Width, 21000);
  EXPECT_EQ(source->Page.Color, clWhite);
}

TEST_F(KeptWork, ASecondWriteLinksTheUnchangedImagesAndTheFolderHoldsNoStrayFile) {
  WriteOnce();
  const auto countPng = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(Current())) n += e.path().extension() == ".png";
    return n;
  };
  // Two entries, whose files the easel's two pictures of the same pixels
  // share, two pages, the page.
  EXPECT_EQ(countPng(), 5);
  auto form = NewForm();
  form->KeepWork(Place(), false);
  form->PagesPalette().RemoveEntry(0);
  form->close();
  EXPECT_EQ(countPng(), 4);
  for (const auto& e : fs::directory_iterator(Current())) {
    struct stat info {};
    ASSERT_EQ(::stat(e.path().c_str(), &info), 0);
    // Unchanged files are links to those of the previous folder, which is gone.
    EXPECT_EQ(info.st_nlink, 1u) << e.path();
  }
  EXPECT_EQ(BaseNames(), WorkAndLock());
}

TEST_F(KeptWork, AnInterruptedWriteLeavesThePreviousWorkWhole) {
  WriteOnce();
  const std::string manifest = FileBytes(Current() / kKeptManifestName);

  // A write that stops after its second image, as a full disk would stop it.
  auto form = NewForm();
  form->KeepWork(Place(), false);
  form->ImagesPalette().AddEntryFromBitmap(Picture(20, 20, 3));
  const TKeptWorkKeeper::TFileMap files;
  EXPECT_THROW(WriteKeptWork(Current().string(), form->SnapshotWork(files, QStringLiteral("x")),
                             [&](int p, uint64_t s, TPxBitmap& b) { return form->CopyEntryImage(p, s, b); }, nullptr,
                             [](int written) {
                               if (written == 2) throw EInOutError("No space left on device");
                             }),
               EInOutError);
  EXPECT_EQ(FileBytes(Current() / kKeptManifestName), manifest);
  EXPECT_EQ(BaseNames(), WorkAndLock());

  // The easel's page is encoded beside the other pictures: a write stopped
  // while a large new page is still being encoded, and one whose page
  // cannot be encoded, fail the same way and leave nothing behind.
  const auto image = [](TKeptImage::TRole role, int side) {
    TKeptImage kept;
    kept.Role = role;
    kept.Bitmap = std::make_shared<const TPxBitmap>(Picture(side, side, 77));
    return kept;
  };
  for (const auto& [pageSide, stopAfter] : {std::pair{2400, 1}, std::pair{0, 0}}) {
    TKeptSnapshot snapshot;
    snapshot.Work.Easel.Pictures.resize(1);
    snapshot.Images = {image(TKeptImage::krPicture, 20), image(TKeptImage::krPage, pageSide)};
    EXPECT_THROW(WriteKeptWork(Current().string(), std::move(snapshot), nullptr, nullptr,
                               [stopAfter](int written) {
                                 if (written == stopAfter) throw EInOutError("No space left on device");
                               }),
                 EInOutError);
    EXPECT_EQ(FileBytes(Current() / kKeptManifestName), manifest);
    EXPECT_EQ(BaseNames(), WorkAndLock());
  }

  // A crash leaves its unfinished folder behind, and one between the two
  // renames of a replacement leaves the old folder aside: both still read.
  fs::create_directory(base / "work.new-crash1");
  fs::copy_file(Current() / kKeptManifestName, base / "work.new-crash1" / kKeptManifestName);
  fs::rename(Current(), base / "work.old");
  form.reset();
  auto again = NewForm();
  again->KeepWork(Place(), false);
  EXPECT_EQ(again->ImagesPalette().EntryCount(), 2);
  EXPECT_EQ(again->PagesPalette().EntryCount(), 2);
  EXPECT_EQ(again->Easel().ObjectsCount(), 6);
}

TEST_F(KeptWork, ClosingWhileTheWorkComesBackKeepsTheWholeWork) {
  WriteOnce();
  const std::string manifest = FileBytes(Current() / kKeptManifestName);
  auto form = NewForm();
  // The close arrives while the palettes fill, between two entries.
  QMetaObject::invokeMethod(form.get(), [&] { form->close(); }, Qt::QueuedConnection);
  form->KeepWork(Place(), false);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->Keeper()->Stopped());
  EXPECT_EQ(FileBytes(Current() / kKeptManifestName), manifest);
  EXPECT_EQ(BaseNames(), WorkAndLock());
}

// A second window (on another display, say) finds the kept work owned by
// the first: it neither reads it nor ever writes it, and says so.
TEST_F(KeptWork, ASecondWindowLeavesTheKeptWorkToTheFirst) {
  WriteOnce();
  auto first = NewForm();
  // What the help strip says while the palettes fill.
  QString during;
  QMetaObject::invokeMethod(first.get(), [&] { during = HelpStrip(*first); }, Qt::QueuedConnection);
  first->KeepWork(Place(), false);
  EXPECT_TRUE(during.contains(QLatin1String("Your work of the last session is coming back"))) << during.toStdString();
  EXPECT_EQ(first->ImagesPalette().EntryCount(), 2);
  EXPECT_TRUE(HelpStrip(*first).contains(QLatin1String("Your work of the last session is back.")))
      << HelpStrip(*first).toStdString();

  auto second = NewForm();
  second->KeepWork(Place(), false);
  EXPECT_TRUE(IsEmptyStart(*second));
  EXPECT_TRUE(second->Keeper()->Stopped());
  EXPECT_TRUE(HelpStrip(*second).contains(QLatin1String("Another Quillmere window keeps its work")))
      << HelpStrip(*second).toStdString();
  second->ImagesPalette().AddEntryFromBitmap(Picture(8, 8, 1));
  second->close();
  EXPECT_EQ(ReadKeptManifest(Current().string()).Images.Entries.size(), 2u);

  // The first window's work is the one kept; once it has closed, the next
  // window owns the work again.
  first->PagesPalette().RemoveAllEntries();
  first->close();
  EXPECT_EQ(ReadKeptManifest(Current().string()).Pages.Entries.size(), 0u);
  auto third = NewForm();
  third->KeepWork(Place(), false);
  EXPECT_FALSE(third->Keeper()->Stopped());
  EXPECT_EQ(third->ImagesPalette().EntryCount(), 2);
}

TEST_F(KeptWork, DamagedOrNewerWorkIsSetAsideAndTheProgramStartsEmpty) {
  struct TCase {
    const char* name;
    std::function<void(const fs::path& folder)> damage;
    const char* message;
  };
  const auto editManifest = [](const fs::path& folder, const std::function<void(QJsonObject&)>& edit) {
    QFile file(QString::fromStdString((folder / kKeptManifestName).string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    edit(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(json).toJson());
  };
  const auto firstEntryFile = [](const fs::path& folder) {
    return folder / ReadKeptManifest(folder.string()).Images.Entries[1].File;
  };
  const TCase cases[] = {
      {"newer version", [&](const fs::path& f) { editManifest(f, [](QJsonObject& j) { j["version"] = kKeptWorkVersion + 1; }); }, "newer version"},
      {"unknown version", [&](const fs::path& f) { editManifest(f, [](QJsonObject& j) { j["version"] = 0; }); }, "could not be read back"},
      {"truncated image",
       [&](const fs::path& f) {
         const fs::path png = firstEntryFile(f);
         fs::resize_file(png, fs::file_size(png) / 2);
       },
       "could not be read back"},
      {"missing image", [&](const fs::path& f) { fs::remove(firstEntryFile(f)); }, "could not be read back"},
      {"not JSON", [](const fs::path& f) { std::ofstream(f / kKeptManifestName) << "{\"format\":"; }, "could not be read back"},
      // Links and anything but plain files lead out of the folder: refused.
      {"a linked image",
       [&](const fs::path& f) {
         const fs::path png = firstEntryFile(f);
         fs::copy_file(png, f.parent_path() / "elsewhere.png");
         fs::remove(png);
         fs::create_symlink(f.parent_path() / "elsewhere.png", png);
       },
       "could not be read back"},
      {"a linked manifest",
       [&](const fs::path& f) {
         fs::copy_file(f / kKeptManifestName, f.parent_path() / "elsewhere.json");
         fs::remove(f / kKeptManifestName);
         fs::create_symlink(f.parent_path() / "elsewhere.json", f / kKeptManifestName);
       },
       "could not be read back"},
      {"a pipe in the manifest's place (opening it would wait for ever)",
       [&](const fs::path& f) {
         fs::remove(f / kKeptManifestName);
         ASSERT_EQ(::mkfifo((f / kKeptManifestName).c_str(), 0600), 0);
       },
       "could not be read back"},
      {"a pipe in an image's place",
       [&](const fs::path& f) {
         const fs::path png = firstEntryFile(f);
         fs::remove(png);
         ASSERT_EQ(::mkfifo(png.c_str(), 0600), 0);
       },
       "could not be read back"},
      {"the work a link to a folder elsewhere",
       [&](const fs::path& f) {
         fs::rename(f, f.parent_path() / "elsewhere");
         fs::create_directory_symlink(f.parent_path() / "elsewhere", f);
       },
       "could not be read back"},
      {"file outside the folder",
       [&](const fs::path& f) {
         editManifest(f, [](QJsonObject& j) {
           QJsonObject easel = j["easel"].toObject();
           easel["page"] = "../../etc/passwd.png";
           j["easel"] = easel;
         });
       },
       "could not be read back"},
      {"object naming a missing picture",
       [&](const fs::path& f) {
         editManifest(f, [](QJsonObject& j) {
           QJsonObject easel = j["easel"].toObject();
           QJsonArray objects = easel["objects"].toArray();
           QJsonObject o = objects[0].toObject();
           o["picture"] = 7;
           objects[0] = o;
           easel["objects"] = objects;
           j["easel"] = easel;
         });
       },
       "could not be read back"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    WriteOnce();
    c.damage(Current());
    // A pipe is not read here either: it would wait for a writer.
    const auto manifestOf = [](const fs::path& folder) {
      return fs::is_fifo(folder / kKeptManifestName) ? std::string("(a pipe)") : FileBytes(folder / kKeptManifestName);
    };
    const std::string manifest = manifestOf(Current());
    auto form = NewForm();
    form->KeepWork(Place(), false);
    EXPECT_TRUE(IsEmptyStart(*form));
    EXPECT_TRUE(HelpStrip(*form).contains(QLatin1String(c.message))) << HelpStrip(*form).toStdString();
    EXPECT_FALSE(fs::exists(Current()));
    // Set aside, not deleted: the folder is there under another name, as it was.
    int aside = 0;
    for (const auto& e : fs::directory_iterator(base))
      if (e.path().filename().string().starts_with("work.set-aside-")) {
        ++aside;
        EXPECT_EQ(manifestOf(e.path()), manifest);
        EXPECT_TRUE(HelpStrip(*form).contains(QString::fromStdString(e.path().filename().string())));
      }
    EXPECT_EQ(aside, 1);
  }
}

TEST_F(KeptWork, FreshStartsEmptyAndLeavesTheKeptWorkUntouched) {
  const TCommandLine command = ParseCommandLine({QStringLiteral("quillmere"), QStringLiteral("--fresh"), QStringLiteral("a.png")});
  EXPECT_EQ(command.mode, TCommandLine::clWindow);
  EXPECT_TRUE(command.fresh);
  EXPECT_EQ(command.files, std::vector<std::string>{"a.png"});
  EXPECT_FALSE(IsCommandLineMode({QStringLiteral("quillmere"), QStringLiteral("--fresh")}));
  EXPECT_EQ(ParseCommandLine({QStringLiteral("quillmere"), QStringLiteral("--fresh"), QStringLiteral("--album"),
                              QStringLiteral("a.pdf"), QStringLiteral("b.png")})
                .mode,
            TCommandLine::clUsageError);
  EXPECT_TRUE(HelpText(QStringLiteral("quillmere")).contains(QLatin1String("--fresh")));
  EXPECT_TRUE(ManualPage().contains(QLatin1String("\\-\\-fresh")));

  WriteOnce();
  const std::string manifest = FileBytes(Current() / kKeptManifestName);
  const auto names = [&] {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(base)) all.insert(e.path().string());
    return all;
  };
  const std::set<std::string> before = names();
  {
    auto form = NewForm();
    form->KeepWork(Place(), true);
    EXPECT_TRUE(IsEmptyStart(*form));
    form->close();
  }
  EXPECT_EQ(names(), before);
  EXPECT_EQ(FileBytes(Current() / kKeptManifestName), manifest);

  // Once the fresh session has work of its own, that is kept, and the
  // earlier work is set aside beside it rather than replaced.
  {
    auto form = NewForm();
    form->KeepWork(Place(), true);
    form->ImagesPalette().AddEntryFromBitmap(Picture(8, 8, 1));
    form->close();
  }
  EXPECT_EQ(ReadKeptManifest(Current().string()).Images.Entries.size(), 1u);
  int aside = 0;
  for (const auto& e : fs::directory_iterator(base))
    if (e.path().filename().string().starts_with("work.set-aside-")) {
      ++aside;
      EXPECT_EQ(FileBytes(e.path() / kKeptManifestName), manifest);
    }
  EXPECT_EQ(aside, 1);
}

TEST_F(KeptWork, ChangesAreWrittenInTheBackgroundAfterAQuietSpell) {
  auto form = NewForm();
  form->KeepWork(Place(), false);
  TKeptWorkKeeper& keeper = *form->Keeper();
  const auto t0 = std::chrono::steady_clock::now();
  keeper.Poll(t0);
  EXPECT_FALSE(fs::exists(Current()));  // nothing to keep yet
  form->ImagesPalette().AddEntryFromBitmap(Picture(50, 40, 7));
  keeper.Poll(t0 + std::chrono::milliseconds(100));  // the change is seen
  keeper.Poll(t0 + std::chrono::milliseconds(1100));  // too soon after it
  EXPECT_FALSE(keeper.Writing());
  keeper.Poll(t0 + std::chrono::milliseconds(3200));
  ASSERT_TRUE(keeper.Writing());
  keeper.WaitForWrite();
  const TWork kept = ReadKeptManifest(Current().string());
  ASSERT_EQ(kept.Images.Entries.size(), 1u);
  EXPECT_TRUE(SamePicture(ReadKeptImage(Current().string(), kept.Images.Entries[0].File), Picture(50, 40, 7)));
  // Nothing changed since: no further write.
  keeper.Poll(t0 + std::chrono::milliseconds(9000));
  EXPECT_FALSE(keeper.Writing());
}

TEST_F(KeptWork, AnIdleWindowReadsNothingAndEveryKindOfChangeIsWrittenOnce) {
  auto form = NewForm();
  form->KeepWork(Place(), false);
  TKeptWorkKeeper& keeper = *form->Keeper();
  TEaselView& easel = form->Easel();
  easel.SetObjKind(-1, pxvkText);
  const int text = easel.AddObject();
  easel.Object(text)->Frame = TPxVFrame{100, 100, 700, 500};
  easel.Object(text)->Text = std::string(2000, 'a');

  auto now = std::chrono::steady_clock::now();
  // Polls once a second for `seconds`, as the timer would.
  const auto idle = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) keeper.Poll(now += std::chrono::seconds(1));
  };
  const int reads = form->WorkReads();
  idle(30);
  EXPECT_EQ(form->WorkReads(), reads) << "the idle window read its work";
  EXPECT_FALSE(keeper.Writing());

  const TPxVFrame unturned = easel.Object(text)->Frame;
  struct Change {
    const char* what;
    std::function<void()> make;
    std::function<bool(const TWork&)> kept;
  };
  const Change changes[] = {
      {"an entry added to the Images Palette", [&] { form->ImagesPalette().AddEntryFromBitmap(Picture(20, 10, 3)); },
       [](const TWork& w) { return w.Images.Entries.size() == 1; }},
      {"its caption", [&] { form->ImagesPalette().TopCaption(0)->SetCaption("beach"); },
       [](const TWork& w) { return w.Images.Entries.at(0).Top.Text == "beach"; }},
      {"a page added", [&] { form->PagesPalette().AddEntryFromBitmap(Picture(21, 30, 5)); },
       [](const TWork& w) { return w.Pages.Entries.size() == 1; }},
      {"an object selected", [&] { easel.SelectObject(text); },
       [&](const TWork& w) { return w.Easel.Selection == std::vector<int>{text}; }},
      {"the transparency slider", [&] { form->findChild<QSlider*>(QStringLiteral("tb_Transparency"))->setValue(77); },
       [](const TWork& w) { return w.Easel.Objects.at(0).Record.Transparency == 77; }},
      {"Flip Left", [&] { form->findChild<QAction*>(QStringLiteral("FlipLeft2"))->trigger(); },
       [&](const TWork& w) { return w.Easel.Objects.at(0).Record.Frame != unturned; }},
      {"the pen width", [&] { form->findChild<QComboBox*>(QStringLiteral("cb_PenWidth"))->setCurrentIndex(3); },
       [](const TWork& w) { return w.PenWidth == 4; }},
      {"a letter typed into the text",
       [&] {
         easel.StartTextEdit(text);
         // As the window's keyboard does: the key, then its character.
         uint16_t key = 'X';
         easel.TextEditor().KeyDown(key, ssShift);
         char typed = 'X';
         easel.TextEditor().KeyPress(typed);
       },
       [](const TWork& w) { return w.Easel.Objects.at(0).Record.Text.value_or("").starts_with("Xaaa"); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    keeper.Poll(now += std::chrono::milliseconds(100));  // the change is seen
    keeper.Poll(now += std::chrono::milliseconds(3100));  // and quiet since
    ASSERT_TRUE(keeper.Writing());
    keeper.WaitForWrite();
    EXPECT_TRUE(change.kept(ReadKeptManifest(Current().string())));
    const int written = form->WorkReads();
    idle(10);
    EXPECT_EQ(form->WorkReads(), written) << "read again without a change";
  }
}

// --- albums as documents -------------------------------------------------------------

class AlbumWindow : public KeptWork {
 protected:
  fs::path Album(const char* name) const { return base / "albums" / name; }
  void SetUp() override {
    KeptWork::SetUp();
    fs::create_directories(base / "albums");
  }
  // Answers the question the next command asks with `button`.
  static void Answer(QMessageBox::StandardButton button, QString* asked = nullptr) {
    QTimer::singleShot(0, [button, asked] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr) << "no question was asked";
      if (asked != nullptr) *asked = box->text();
      box->button(button)->click();
    });
  }
  // A change made as a person makes one: "Add" makes a page of the easel's
  // objects, one step of the history.
  static void AddPage(TForm1& form) { form.findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton2"))->click(); }
};

TEST_F(AlbumWindow, AnAlbumSavedAndOpenedHoldsTheSameWork) {
  auto before = NewForm();
  FillWork(*before);
  const TFilledWork filled = ReadFilledWork(*before);
  ASSERT_TRUE(before->SaveAlbumTo(QString::fromStdString(Album("holiday.quillmere").string())));
  EXPECT_EQ(before->windowTitle(), QStringLiteral("holiday \u2014 Quillmere"));
  before.reset();

  auto after = NewForm();
  EXPECT_EQ(after->windowTitle(), QStringLiteral("Quillmere"));
  ASSERT_TRUE(after->OpenAlbumFile(QString::fromStdString(Album("holiday.quillmere").string())));
  ExpectFilledWork(filled, *after);
  EXPECT_EQ(after->windowTitle(), QStringLiteral("holiday \u2014 Quillmere"));
  EXPECT_FALSE(after->AlbumChangedSinceSaved());
  EXPECT_FALSE(after->History().CanUndo()) << "the history starts at the album opened";
}

TEST_F(AlbumWindow, APageKeptAsItsObjectsIsDrawnAgainExactlyAsTheWindowFlattenedIt) {
  auto before = NewForm();
  FillWork(*before);
  AddPage(*before);
  const TPxBitmap page = EntryImage(before->PagesPalette(), 2);
  const std::shared_ptr<const TPageSource> made = PageSourceOf(before->PagesPalette(), 2);
  ASSERT_NE(made, nullptr);
  const QString path = QString::fromStdString(Album("trip.quillmere").string());
  ASSERT_TRUE(before->SaveAlbumTo(path));
  before.reset();

  auto after = NewForm();
  ASSERT_TRUE(after->OpenAlbumFile(path));
  ASSERT_EQ(after->PagesPalette().EntryCount(), 3);
  EXPECT_TRUE(SamePicture(EntryImage(after->PagesPalette(), 2), page));
  const std::shared_ptr<const TPageSource> source = PageSourceOf(after->PagesPalette(), 2);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->Objects.size(), made->Objects.size());
  for (size_t i = 0; i < made->Objects.size(); ++i)
    ExpectSameRecord(made->Objects[i].Record, source->Objects[i].Record, "object " + std::to_string(i));
  EXPECT_EQ(PageSourceOf(after->PagesPalette(), 0), nullptr) << "a flattened-only page stays one";
}

// Cropped pictures, one filled and one fitted (its crop reaching beyond the
// picture), keep their crops on the easel and in a page made of them,
// through the kept work and through an album, and draw again as they did.
TEST_F(AlbumWindow, CroppedPicturesKeepTheirCropsThroughTheKeptWorkAndAnAlbum) {
  const TRect filled{5, 6, 40, 30}, fitted{-10, 0, 40, 40};
  const QString path = QString::fromStdString(Album("cropped.quillmere").string());
  // The objects alone, drawn on a white page of the easel's size.
  const auto objectsDrawn = [](TForm1& form) {
    TPxBitmap drawn(form.Easel().ViewBitmap().Width(), form.Easel().ViewBitmap().Height(), pxpf24RGB);
    drawn.Fill(clWhite);
    form.Easel().DrawObjectsTo(drawn, pxdcPage, true);
    return drawn;
  };
  TPxBitmap flattened, page;
  {
    auto before = NewForm();
    before->KeepWork(Place(), false);
    FillWork(*before);
    TEaselView& easel = before->Easel();
    const TPxBitmap uncropped = objectsDrawn(*before);
    easel.SetObjCrop(easel.ObjectAt(0), filled);
    easel.SetObjCrop(easel.ObjectAt(2), fitted);
    ASSERT_FALSE(SamePicture(objectsDrawn(*before), uncropped)) << "the crops show";
    std::vector<std::pair<int, TPxVectView::TObjectState>> objects;
    for (int h : easel.ZOrder()) objects.emplace_back(h, *easel.ObjectState(h));
    AddPage(*before);  // which empties the easel: the objects are put back
    page = EntryImage(before->PagesPalette(), 2);
    for (const auto& [h, object] : objects) easel.SetObjectState(h, object);
    flattened = objectsDrawn(*before);
    ASSERT_TRUE(before->SaveAlbumTo(path));
    ASSERT_TRUE(before->close());
  }
  const auto expectCropped = [&](TForm1& form) {
    TEaselView& easel = form.Easel();
    EXPECT_EQ(easel.ObjCrop(easel.ObjectAt(0)), filled);
    EXPECT_FALSE(easel.ObjCrop(easel.ObjectAt(1)));
    EXPECT_EQ(easel.ObjCrop(easel.ObjectAt(2)), fitted);
    EXPECT_TRUE(SamePicture(objectsDrawn(form), flattened));
    ASSERT_EQ(form.PagesPalette().EntryCount(), 3);
    EXPECT_TRUE(SamePicture(EntryImage(form.PagesPalette(), 2), page));
    const std::shared_ptr<const TPageSource> source = PageSourceOf(form.PagesPalette(), 2);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Objects.at(0).Record.Crop, filled);
    EXPECT_EQ(source->Objects.at(2).Record.Crop, fitted);
  };
  {
    SCOPED_TRACE("kept work");
    auto kept = NewForm();
    kept->KeepWork(Place(), false);
    expectCropped(*kept);
  }
  {
    SCOPED_TRACE("album");
    auto opened = NewForm();
    ASSERT_TRUE(opened->OpenAlbumFile(path));
    expectCropped(*opened);
  }
}

// The command line writes an album's pages as the window made them: two
// flattened-only pages, and a page of pictures (one half-transparent), a
// text in three formats, a shadowed half-transparent box and a curve,
// drawn again from its objects.
TEST_F(AlbumWindow, TheCommandLineWritesThePagesAsTheWindowFlattenedThem) {
  auto form = NewForm();
  FillWork(*form);
  AddPage(*form);
  const QString path = QString::fromStdString(Album("trip.quillmere").string());
  ASSERT_TRUE(form->SaveAlbumTo(path));
  TAlbumSettings settings;
  settings.output = (base / "albums" / "trip.png").string();
  settings.pictures = {path.toStdString()};
  settings.fromDocuments = true;
  TAlbumProgress progress(stderr, "quillmere", false);
  ASSERT_EQ(MakeAlbum(settings, progress), kExitDone);
  TPxMultiView& pages = form->PagesPalette();
  ASSERT_EQ(pages.EntryCount(), 3);
  for (int i = 0; i < pages.EntryCount(); ++i) {
    TPxImageIO reader;
    ASSERT_TRUE(reader.LoadFromFile(NumberedFileName(settings.output, i + 1))) << i;
    EXPECT_TRUE(SamePicture(reader.Bitmap(), EntryImage(pages, i))) << "page " << i + 1;
  }
  EXPECT_FALSE(fs::exists(NumberedFileName(settings.output, 4)));
}

TEST_F(AlbumWindow, NewAlbumWithUnsavedChangesAsksAndDoesWhatTheAnswerSays) {
  for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Discard, QMessageBox::Save}) {
    SCOPED_TRACE(answer);
    auto form = NewForm();
    FillWork(*form);
    const QString path = QString::fromStdString(Album("trip.quillmere").string());
    ASSERT_TRUE(form->SaveAlbumTo(path));
    const std::string saved = FileBytes(path.toStdString());
    AddPage(*form);
    ASSERT_TRUE(form->AlbumChangedSinceSaved());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("trip \u2014 Quillmere *"));

    QString asked;
    Answer(answer, &asked);
    form->findChild<QAction*>(QStringLiteral("NewAlbum1"))->trigger();
    EXPECT_TRUE(asked.contains(QStringLiteral("trip"))) << asked.toStdString();
    if (answer == QMessageBox::Cancel) {
      EXPECT_EQ(form->PagesPalette().EntryCount(), 3) << "nothing changed";
      EXPECT_EQ(form->AlbumPath(), path);
      EXPECT_TRUE(form->AlbumChangedSinceSaved());
      EXPECT_TRUE(FileBytes(path.toStdString()) == saved);
      continue;
    }
    EXPECT_TRUE(IsEmptyStart(*form));
    EXPECT_TRUE(form->AlbumPath().isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillmere"));
    TAlbumReader reader(path.toStdString());
    EXPECT_EQ(reader.Work().Pages.Entries.size(), answer == QMessageBox::Save ? 3u : 2u);
  }
  // Without unsaved changes nothing is asked.
  auto form = NewForm();
  form->findChild<QAction*>(QStringLiteral("NewAlbum1"))->trigger();
  EXPECT_TRUE(IsEmptyStart(*form));
}

TEST_F(AlbumWindow, ClosingAsksNothingAndTheNextStartBringsBackTheAlbumAndItsChanges) {
  const QString path = QString::fromStdString(Album("trip.quillmere").string());
  auto before = NewForm();
  before->KeepWork(Place(), false);
  FillWork(*before);
  ASSERT_TRUE(before->SaveAlbumTo(path));
  AddPage(*before);
  ASSERT_TRUE(before->close());
  before.reset();

  auto after = NewForm();
  after->KeepWork(Place(), false);
  EXPECT_EQ(after->AlbumPath(), path);
  EXPECT_TRUE(after->AlbumChangedSinceSaved());
  EXPECT_EQ(after->windowTitle(), QStringLiteral("trip \u2014 Quillmere *"));
  EXPECT_EQ(after->PagesPalette().EntryCount(), 3);
  // Saved, then closed: back as saved, no star.
  ASSERT_TRUE(after->SaveAlbumTo(path));
  ASSERT_TRUE(after->close());
  after.reset();
  auto again = NewForm();
  again->KeepWork(Place(), false);
  EXPECT_EQ(again->windowTitle(), QStringLiteral("trip \u2014 Quillmere"));
}

// After a restart with an album open, its photographs are saved again as
// the JPEG bytes the album holds, though their own files are gone.
TEST_F(AlbumWindow, AfterARestartTheAlbumsPicturesAreSavedAsTheAlbumHoldsThem) {
  const fs::path photo = base / "albums" / "beach.jpg";
  ASSERT_TRUE(WriteImageFile(Grainy(160, 120, 4), TIOParamsVals{}, photo.string()));
  const std::string jpeg = FileBytes(photo);
  const QString path = QString::fromStdString(Album("trip.quillmere").string());
  {
    auto form = NewForm();
    form->KeepWork(Place(), false);
    form->DropFiles({photo.string()});
    ASSERT_TRUE(form->SaveAlbumTo(path));
    ASSERT_TRUE(form->close());
  }
  fs::remove(photo);
  auto form = NewForm();
  form->KeepWork(Place(), false);
  ASSERT_EQ(form->AlbumPath(), path);
  ASSERT_TRUE(form->SaveAlbumTo(path));
  TAlbumReader reader(path.toStdString());
  const std::string name = reader.Work().Images.Entries.at(0).File;
  EXPECT_TRUE(name.ends_with(".jpg")) << name;
  const TPxBitmap picture = reader.Image(name);
  EXPECT_EQ(*reader.Stored().at(PictureHash(picture)).Bytes, jpeg) << "the photograph is the JPEG it was";
}

TEST_F(AlbumWindow, RecentAlbumsHoldTheLastTenMostRecentFirst) {
  auto form = NewForm();
  for (int i = 0; i < 12; ++i) {
    const QString path = QString::fromStdString(Album(("a" + std::to_string(i) + ".quillmere").c_str()).string());
    ASSERT_TRUE(form->SaveAlbumTo(path));
  }
  const QStringList recent = form->RecentAlbums();
  ASSERT_EQ(recent.size(), 10);
  EXPECT_TRUE(recent.first().endsWith(QStringLiteral("a11.quillmere")));
  EXPECT_TRUE(recent.last().endsWith(QStringLiteral("a2.quillmere")));
  // Opening one from the menu brings it first.
  QMenu* menu = form->findChild<QMenu*>(QStringLiteral("RecentAlbums1"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 10);
  menu->actions().at(4)->trigger();
  EXPECT_TRUE(form->AlbumPath().endsWith(QStringLiteral("a7.quillmere")));
  EXPECT_TRUE(form->RecentAlbums().first().endsWith(QStringLiteral("a7.quillmere")));
}

TEST_F(AlbumWindow, ADamagedAlbumIsRefusedWithAMessageAndTheWorkStays) {
  auto form = NewForm();
  FillWork(*form);
  const std::string bad = Album("bad.quillmere").string();
  std::ofstream(bad) << "not an album";
  QString asked;
  Answer(QMessageBox::Ok, &asked);
  EXPECT_FALSE(form->OpenAlbumFile(QString::fromStdString(bad)));
  EXPECT_TRUE(asked.contains(QStringLiteral("cannot be opened"))) << asked.toStdString();
  EXPECT_EQ(form->ImagesPalette().EntryCount(), 2) << "the work stays as it was";
}

TEST_F(AlbumWindow, AnAlbumNamedOnTheCommandLineOrHandedOverIsOpened) {
  const QString path = QString::fromStdString(Album("trip.quillmere").string());
  {
    auto before = NewForm();
    FillWork(*before);
    ASSERT_TRUE(before->SaveAlbumTo(path));
  }
  auto named = NewForm();
  named->DropFiles({path.toStdString()});
  EXPECT_EQ(named->AlbumPath(), path);
  EXPECT_EQ(named->ImagesPalette().EntryCount(), 2);
  auto handed = NewForm();
  handed->OpenHandedOverFiles({path.toStdString()});
  EXPECT_EQ(handed->AlbumPath(), path);
  EXPECT_EQ(handed->PagesPalette().EntryCount(), 2);
}

}  // namespace
}  // namespace quill
