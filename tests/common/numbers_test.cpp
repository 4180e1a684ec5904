/*
 * Checks the numeric helpers. Trunc and Div cut toward zero, and Div throws on a zero divisor.
 * Round sends halves to the even neighbour. TruncMul truncates a product held at extended
 * precision instead of first rounding it to a double. MulDiv rounds halves away from zero and
 * gives 0 for a zero divisor.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

namespace quill {
namespace {

TEST(Numbers, TruncDropsTheFractionTowardZero) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(0.0), 0);
  EXPECT_EQ(Trunc(-0.5), 0);
}

TEST(Numbers, RoundTakesHalvesToTheEvenNeighbour) {
  struct Case {
    double value;
    int64_t expected;
  };
  const Case cases[] = {
      {393.75, 394}, {0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},   {2.4999, 2},
      {-0.5, 0},     {-1.5, -2}, {-2.5, -2}, {-2.6, -3}, {-393.75, -394}, {27.97 * 8 / 100, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.expected) << c.value;
}

TEST(Numbers, TruncatedProductsKeepExtendedPrecision) {
  // 0.595 is held as 0.59499999999999997...; rounding the product to a double
  // first would give 595.
  EXPECT_EQ(TruncMul(0.595, 1000), 594);
  EXPECT_EQ(Trunc(0.595 * 1000), 595) << "the double product rounds up, which is why TruncMul exists";
  EXPECT_EQ(TruncMul(-0.595, 1000), -594);
  EXPECT_EQ(TruncMul(0.5, 3), 1);
}

TEST(Numbers, DivTruncatesTowardZeroAndRejectsZero) {
  EXPECT_EQ(Div(7, 2), 3);
  EXPECT_EQ(Div(-7, 2), -3);
  EXPECT_EQ(Div(7, -2), -3);
  EXPECT_THROW(Div(1, 0), std::domain_error);
}

TEST(Numbers, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(100, 96, 72), 133);   // 133.33
  EXPECT_EQ(MulDiv(-133, 72, 96), -100); // -99.75
  EXPECT_EQ(MulDiv(3, 1, 2), 2);         // 1.5 up
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);       // -1.5 away from zero
  // 5 / −2 = −2.5 goes away from zero to −3.
  EXPECT_EQ(MulDiv(5, 1, -2), -3);
  // Unlike Div, a zero divisor gives 0 instead of an exception.
  EXPECT_EQ(MulDiv(7, 7, 0), 0);
  // 2^30 × 4 = 2^32 does not fit in an int, so the product must be formed wider before the
  // division by 8.
  EXPECT_EQ(MulDiv(1 << 30, 4, 8), 1 << 29);  // no overflow in the product
}

}  // namespace
}  // namespace quill
