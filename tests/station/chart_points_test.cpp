// The chart's series: its bounds, and the reduction to pixel columns on plain points (the
// window's tests hold the reduction's column extremes on a long curve).
#include "station/chart_points.h"

#include <gtest/gtest.h>

#include <vector>

namespace motorlab {
namespace {

TEST(ChartPoints, BoundsAreTheSmallestBoxAroundThePoints) {
  const struct {
    const char* what;
    std::vector<ChartPoint> points;
    ChartBounds bounds;
  } cases[] = {
      {"one point", {{2, -3}}, {2, 2, -3, -3}},
      {"extremes apart", {{0, 1}, {1, 5}, {2, -4}, {3, 0}}, {0, 3, -4, 5}},
      {"x not in order", {{3, 1}, {-1, 1}, {2, 1}}, {-1, 3, 1, 1}},
      {"negative only", {{-2, -7}, {-5, -1}}, {-5, -2, -7, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChartPoints p;
    p.add(100, 100);
    p.clear();  // nothing of what came before counts
    for (const ChartPoint& q : c.points)
      p.add(q.x, q.y);
    EXPECT_EQ(p.bounds(), c.bounds);
    EXPECT_EQ(p.points(), c.points);
  }
}

// Points of one column, with ties: the first lowest and first highest are kept, in the order
// they came, and a point is never kept twice.
TEST(DrawnPoints, KeepsEachColumnsFirstExtremesInOrderWithoutRepeats) {
  const struct {
    const char* what;
    std::vector<ChartPoint> column;  // x in [0, 1): one column of two
    std::vector<ChartPoint> kept;
  } cases[] = {
      {"rise", {{0, 0}, {.1, 1}, {.2, 2}, {.3, 3}, {.4, 4}}, {{0, 0}, {.4, 4}}},
      {"peak inside",
       {{0, 1}, {.1, 9}, {.2, 5}, {.3, 0}, {.4, 2}},
       {{0, 1}, {.1, 9}, {.3, 0}, {.4, 2}}},
      {"low before high",
       {{0, 5}, {.1, 0}, {.2, 9}, {.3, 0}, {.4, 9}, {.5, 5}},
       {{0, 5}, {.1, 0}, {.2, 9}, {.5, 5}}},
      {"level", {{0, 2}, {.1, 2}, {.2, 2}, {.3, 2}, {.4, 2}}, {{0, 2}, {.4, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Nine points in the second column make the series long enough to be reduced (over 4 per
    // column); its points are all kept too, as they rise.
    std::vector<ChartPoint> points = c.column, kept = c.kept;
    for (int i = 0; i < 9; ++i)
      points.push_back({1 + i * 0.1, static_cast<double>(i)});
    kept.push_back({1, 0});
    kept.push_back(points.back());
    EXPECT_EQ(drawn_points(points, 0, 2, 2), kept);
  }
}

TEST(DrawnPoints, LeavesASeriesAloneWhereThereIsNothingToReduce) {
  std::vector<ChartPoint> points;
  for (int i = 0; i < 40; ++i)
    points.push_back({i * 1.0, i % 3 * 1.0});
  EXPECT_EQ(drawn_points(points, 0, 39, 10), points);  // 4 per column
  EXPECT_EQ(drawn_points(points, 0, 39, 0), points);   // no columns
  EXPECT_EQ(drawn_points(points, 5, 5, 2), points);    // no width
  EXPECT_LT(drawn_points(points, 0, 39, 9).size(), points.size());
}

// The last point, at x_max, starts a column of its own past the last; it is kept.
TEST(DrawnPoints, KeepsThePointAtTheRightEdge) {
  std::vector<ChartPoint> points;
  for (int i = 0; i <= 20; ++i)
    points.push_back({i * 0.05, (i % 2) * 1.0});
  const std::vector<ChartPoint> drawn = drawn_points(points, 0, 1, 2);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), (ChartPoint{1, 0}));
  EXPECT_EQ(drawn.front(), points.front());
}

}  // namespace
}  // namespace motorlab
