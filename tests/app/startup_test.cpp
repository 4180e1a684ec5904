#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWindow>

#include "app/help/aboutbox.h"
#include "app/splash.h"
#include "app/startup.h"
#include "app/utext.h"
#include "fakeclock.h"

namespace quill {
namespace {

// The hold lasts until the tick count in whole seconds has advanced by three:
// between two and three seconds depending on where in a second it starts,
// followed by a sleep of one millisecond.
TEST(StartupClock, HoldsUntilTheWholeSecondsAdvanceByThree) {
  struct Case {
    uint64_t entry;
    uint64_t release;  // the tick at which the hold ends
  };
  const Case cases[] = {
      {0, 3000},       {1, 3000},       {500, 3000},     {999, 3000},
      {5000, 8000},    {5999, 8000},    {6000, 9000},    {4294966500ULL, 4294969000ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TFakeClock fake;
    fake.now = c.entry;
    HoldForSplash(fake.Clock());
    ASSERT_FALSE(fake.sleeps.empty());
    EXPECT_EQ(fake.sleeps.back(), 1u) << "the hold ends with a 1 ms sleep";
    const uint64_t held = fake.now - 1 - c.entry;
    EXPECT_EQ(fake.now - 1, c.release);
    EXPECT_GT(held, 2000u);
    EXPECT_LE(held, 3000u);
    EXPECT_LE(fake.sleeps.size(), 5u) << "it sleeps to each next second instead of spinning";
  }
}

// A clock that goes back (the tick count wrapped round, or was set back)
// ends the hold at the next look, with the closing 1 ms sleep, instead of
// waiting for the clock to catch up with where it was.
TEST(StartupClock, StopsWhenTheClockRunsBackwards) {
  struct Case {
    uint64_t entry;
    uint64_t after;  // what the clock reads once the first sleep is over
  };
  const Case cases[] = {
      {10'000, 200},      // far back
      {10'000, 9'999},    // back into the second before
      {5'500, 4'000},     // back by less than the hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry << " -> " << c.after);
    TFakeClock fake;
    fake.now = c.entry;
    bool wentBack = false;
    fake.whileSleeping = [&] {
      if (!wentBack) fake.now = c.after - (1000 - c.entry % 1000);  // the sleep then lands on `after`
      wentBack = true;
    };
    HoldForSplash(fake.Clock());
    EXPECT_EQ(fake.sleeps, (std::vector<uint32_t>{static_cast<uint32_t>(1000 - c.entry % 1000), 1}));
    EXPECT_EQ(fake.now, c.after + 1);
  }
}

TEST(StartupClock, TheSystemClockAdvancesWithItsSleep) {
  const TStartupClock clock = SystemStartupClock();
  const uint64_t before = clock.TickCount();
  clock.Sleep(2);
  EXPECT_GE(clock.TickCount(), before + 2);
}

TSplashForm* VisibleSplash() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* splash = dynamic_cast<TSplashForm*>(w); splash && splash->isVisible()) return splash;
  return nullptr;
}

TEST(StartUp, ShowsTheSplashWhileTheWindowIsCreatedAndClosesItBeforeTheWindowShows) {
  TFakeClock fake;
  fake.now = 42'500;
  int sleepsWithSplash = 0;
  fake.whileSleeping = [&] { sleepsWithSplash += VisibleSplash() != nullptr; };

  const std::unique_ptr<TForm1> form = StartUp(fake.Clock());

  EXPECT_EQ(sleepsWithSplash, static_cast<int>(fake.sleeps.size())) << "the splash is up during the whole hold";
  EXPECT_GE(fake.now - 42'500, 2000u) << "the splash stays at least two seconds";
  EXPECT_EQ(VisibleSplash(), nullptr) << "the splash is closed before the window is shown";
  EXPECT_FALSE(form->isVisible()) << "the message loop shows the window";
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Quillmere"));
  EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("Quillmere"));

  ASSERT_NE(form->TextStyleDialog(), nullptr);
  ASSERT_NE(form->AboutBox(), nullptr);
  EXPECT_FALSE(form->TextStyleDialog()->isVisible());
  EXPECT_FALSE(form->AboutBox()->isVisible());
  EXPECT_EQ(form->TextStyleDialog()->parent(), form.get());
  EXPECT_EQ(form->AboutBox()->parent(), form.get());
  EXPECT_EQ(form->TextStyleDialog()->windowTitle(), QStringLiteral("Text Style"));
  EXPECT_EQ(form->AboutBox()->windowTitle(), QStringLiteral("About"));
}

// Under a window manager the splash is put on screen, and asked for its
// picture, only after start-up has begun to hold: the hold answers requests
// to paint, in the same whole seconds.
TEST(StartUp, TheHoldAnswersRequestsToPaintTheSplash) {
  class TCountingSplash : public TSplashForm {
   public:
    int paints = 0;

   protected:
    void paintEvent(QPaintEvent* event) override {
      ++paints;
      TSplashForm::paintEvent(event);
    }
  };
  TCountingSplash splash;
  splash.ShowAndPaint();
  const int before = splash.paints;
  TFakeClock fake;
  fake.now = 42'500;
  bool requested = false;
  fake.whileSleeping = [&] {
    if (requested) return;
    splash.update();
    requested = true;
  };
  HoldForSplash(AnsweringPaints(fake.Clock()));
  EXPECT_GT(splash.paints, before);
  EXPECT_EQ(fake.now, 45'001u) << "the hold keeps its length";
}

TEST(SplashForm, IsABorderlessOnTopWindowDeafToInputCentredOnTheDesktop) {
  TSplashForm splash;
  splash.ShowAndPaint();
  const Qt::WindowFlags flags = splash.windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(splash.isEnabled());
  EXPECT_EQ(splash.size(), QSize(400, 400));
  EXPECT_EQ(splash.geometry().center(), splash.screen()->availableGeometry().center());
  EXPECT_EQ(splash.Picture().size(), QSize(400, 400));

  // The photograph fills the window inside a raised bevel: light at the top
  // left edge, dark at the bottom right edge.
  const QImage shot = splash.grab().toImage();
  EXPECT_EQ(shot.pixelColor(200, 200), splash.Picture().pixelColor(200, 200));
  EXPECT_GT(qGray(shot.pixel(0, 200)), qGray(splash.Picture().pixel(0, 200)));
  EXPECT_LT(qGray(shot.pixel(399, 200)), qGray(splash.Picture().pixel(399, 200)));
}

}  // namespace
}  // namespace quill
