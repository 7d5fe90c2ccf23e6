// The chart's axes: the data's range exactly, round tick steps of 1, 2 or 5 times a power of
// ten, as many label decimals as the step needs.
#include "station/chart_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace motorlab {
namespace {

// The step is span / intervals rounded up to the next 1, 2 or 5 times a power of ten: 0.27 / 10 =
// 0.027 gives 0.05. A quotient already round is kept, so 16 / 8 gives 2, while 16.0001 / 8 lies
// just above 2 and gives 5.
TEST(TickInterval, IsOneTwoOrFiveTimesAPowerOfTenWithAtMostAboutTheIntervalsAsked) {
  const struct {
    double span;
    int intervals;
    double tick;
  } cases[] = {
      {1, 10, 0.1},       {0.27, 10, 0.05}, {10, 8, 2},         {16, 8, 2},
      {16.0001, 8, 5},    {4.5, 8, 1},      {80, 8, 10},        {81, 8, 20},
      {3.5e-3, 10, 5e-4}, {2500, 8, 500},   {1e-12, 10, 1e-13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    EXPECT_DOUBLE_EQ(tick_interval(c.span, c.intervals), c.tick);
  }
}

// Equal ends would leave no span to divide, so the range is padded by a tenth of the value's size
// on each side: 5 becomes 4.5 to 5.5, and 1 / 8 = 0.125 gives a step of 0.2. Zero has no size to
// take a tenth of and becomes -1 to 1.
TEST(AxisScale, SpansTheDataWithTheDecimalsItsTicksNeed) {
  const struct {
    const char* what;
    double low, high;
    int intervals;
    AxisScale scale;
  } cases[] = {
      {"run time", 5e-5, 0.27, 10, {5e-5, 0.27, 0.05, 2}},
      {"pressure", 0.08, 6.3, 8, {0.08, 6.3, 1, 0}},
      {"temperature", 290, 2450, 8, {290, 2450, 500, 0}},
      {"fresh charge", 0.2, 0.7, 8, {0.2, 0.7, 0.1, 1}},
      {"one value", 5, 5, 8, {4.5, 5.5, 0.2, 1}},
      {"one negative value", -2, -2, 8, {-2.2, -1.8, 0.05, 2}},
      {"zero only", 0, 0, 10, {-1, 1, 0.2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<AxisScale> s = axis_scale(c.low, c.high, c.intervals);
    ASSERT_TRUE(s.has_value());
    // Padded ends are the result of arithmetic and are compared within rounding; ends taken from
    // the data must be equal to the bit.
    if (c.low == c.high) {  // padded
      EXPECT_DOUBLE_EQ(s->low, c.scale.low);
      EXPECT_DOUBLE_EQ(s->high, c.scale.high);
    } else {  // exactly the data
      EXPECT_EQ(s->low, c.scale.low);
      EXPECT_EQ(s->high, c.scale.high);
    }
    EXPECT_DOUBLE_EQ(s->tick_interval, c.scale.tick_interval);
    EXPECT_EQ(s->decimals, c.scale.decimals);
  }
}

// No finite scale (an overflowed run): the axis keeps the range it has.
TEST(AxisScale, NoneForDataWithoutAFiniteRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double huge = std::numeric_limits<double>::max();
  // In the last pair both ends are finite, but their difference overflows to infinity, so checking
  // the ends alone would not be enough. The first pair names its type because the bare braces
  // after it take theirs from it.
  for (const auto& [low, high] : {std::pair{0.0, inf}, {-inf, 1.0}, {nan, 1.0}, {-huge, huge}}) {
    SCOPED_TRACE(std::to_string(low) + " " + std::to_string(high));
    EXPECT_EQ(axis_scale(low, high, 8), std::nullopt);
  }
}

// The station chart's axes: from 0 when the data begin near it, room above the highest value.
TEST(ReadableAxisScale, FromZeroNearItAndWithHeadroom) {
  // Headroom is a share of the range shown, after an end has moved to 0: 27 to 2000 becomes 0 to
  // 2000, and 5 % of that gives 2100. A back flow keeps its low end, so its share is taken of
  // 0.52. Data below 0 and near it have their high end moved to 0 instead.
  const struct {
    const char* what;
    double low, high, headroom;
    double shown_low, shown_high;
  } cases[] = {
      {"run time from its first point", 0.001, 0.28, 0, 0, 0.28},
      {"fresh charge from 0", 0, 0.5, 0.05, 0, 0.525},
      {"a back flow below 0", -0.02, 0.5, 0.05, -0.02, 0.5 + 0.52 * 0.05},
      {"temperature from the ambient", 27, 2000, 0.05, 0, 2100},
      {"far from 0", 290, 300, 0.05, 290, 300.5},
      {"all below 0, near it", -10, -0.5, 0, -10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<AxisScale> s = readable_axis_scale(c.low, c.high, 8, c.headroom);
    ASSERT_TRUE(s.has_value());
    EXPECT_DOUBLE_EQ(s->low, c.shown_low);
    EXPECT_DOUBLE_EQ(s->high, c.shown_high);
    EXPECT_EQ(*s, *axis_scale(s->low, s->high, 8));  // ticks and decimals for the range shown
  }
  EXPECT_EQ(readable_axis_scale(0, std::numeric_limits<double>::infinity(), 8, 0.05), std::nullopt);
  // A single value takes axis_scale's padding alone, with neither the pull to 0 nor the headroom:
  // 4.5 to 5.5.
  EXPECT_EQ(readable_axis_scale(5, 5, 8, 0.05), axis_scale(5, 5, 8));  // padded as before
  // The y axis gets 5 % headroom here: 0.5 + 0.5 * 0.05 = 0.525.
  const ChartAxes axes = readable_chart_axes(ChartBounds{0.001, 0.28, 0, 0.5});
  EXPECT_EQ(axes.x->low, 0);
  EXPECT_DOUBLE_EQ(axes.y->high, 0.525);
}

// Both spans are 1, so the steps differ only by the interval counts: 1 / 10 gives 0.1, while 1 / 8
// = 0.125 rounds up to 0.2.
TEST(ChartAxes, CutTimeIntoTenAndTheQuantityIntoEight) {
  const ChartAxes axes = chart_axes(ChartBounds{0, 1, 0, 1});
  ASSERT_TRUE(axes.x && axes.y);
  EXPECT_DOUBLE_EQ(axes.x->tick_interval, 0.1);
  EXPECT_DOUBLE_EQ(axes.y->tick_interval, 0.2);
  // Each axis is scaled on its own, so an infinite quantity leaves the time axis its scale.
  const ChartAxes half_open =
      chart_axes(ChartBounds{0, 1, 0, std::numeric_limits<double>::infinity()});
  EXPECT_TRUE(half_open.x.has_value());
  EXPECT_FALSE(half_open.y.has_value());
}

}  // namespace
}  // namespace motorlab
