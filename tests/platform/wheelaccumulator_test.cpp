#include "platform/control/wheelaccumulator.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quill {
namespace {

// Feeds the messages in turn and collects the notches each one completes.
std::vector<int> NotchesOf(TWheelAccumulator& wheel, const std::vector<int>& deltas) {
  std::vector<int> notches;
  for (int delta : deltas) notches.push_back(wheel.Add(delta));
  return notches;
}

TEST(WheelAccumulator, ATouchpadCompletesOneNotchPer120Units) {
  TWheelAccumulator wheel;
  // Eight messages of 15 units make one notch, on the eighth.
  EXPECT_EQ(NotchesOf(wheel, {15, 15, 15, 15, 15, 15, 15, 15}), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(wheel.Pending(), 0);
  EXPECT_EQ(NotchesOf(wheel, {-15, -15, -15, -15, -15, -15, -15, -15}),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 0, -1}));
  // Uneven amounts carry their rest on.
  EXPECT_EQ(NotchesOf(wheel, {50, 50, 50, 50, 50}), (std::vector<int>{0, 0, 1, 0, 1}));
  EXPECT_EQ(wheel.Pending(), 10);
}

TEST(WheelAccumulator, ANotchedWheelStepsAtEveryMessageAndLargeTurnsCountWhole) {
  TWheelAccumulator wheel;
  EXPECT_EQ(NotchesOf(wheel, {120, -120, -120, 360, -240}), (std::vector<int>{1, -1, -1, 3, -2}));
  EXPECT_EQ(wheel.Pending(), 0);
  EXPECT_EQ(wheel.Add(0), 0);
  // The extremes of a message neither overflow nor lose their notches.
  EXPECT_EQ(wheel.Add(std::numeric_limits<int>::max()), std::numeric_limits<int>::max() / 120);
  wheel.Reset();
  EXPECT_EQ(wheel.Add(std::numeric_limits<int>::min()), std::numeric_limits<int>::min() / 120);
}

TEST(WheelAccumulator, TurningBackDropsTheRestOfThePreviousDirection) {
  TWheelAccumulator wheel;
  EXPECT_EQ(NotchesOf(wheel, {15, 15, 15, 15, 15, 15, 15}), (std::vector<int>(7, 0)));
  EXPECT_EQ(wheel.Pending(), 105);
  // Back the other way: 105 units towards the user are forgotten, so eight
  // messages make a notch the other way, not fifteen.
  EXPECT_EQ(NotchesOf(wheel, {-15, -15, -15, -15, -15, -15, -15, -15}),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 0, -1}));
  wheel.Add(60);
  wheel.Reset();
  EXPECT_EQ(wheel.Pending(), 0);
  EXPECT_EQ(wheel.Add(60), 0);
}

}  // namespace
}  // namespace quill
