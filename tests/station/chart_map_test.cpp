// The map of a response over two inputs: marching squares' segments where the level lies, a
// saddle split by its centre, and the layout's cells, contours, crosses and colour bar.
#include "station/chart_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace motorlab {
namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

// A segment's ends, in either order.
std::set<std::pair<double, double>> ends(const ContourSegment& s) {
  return {{s.from.x, s.from.y}, {s.to.x, s.to.y}};
}

TEST(ChartMap, ContoursCrossTheCellsWhereTheLevelLies) {
  // The value is x: each level is a vertical line through the cells it falls in.
  const MapGrid plane{{0, 1, 2}, {0, 1}, {0, 0, 1, 1, 2, 2}};
  const std::vector<ContourSegment> half = contour_segments(plane, 1.5);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_EQ(ends(half[0]), (std::set<std::pair<double, double>>{{1.5, 0}, {1.5, 1}}));
  EXPECT_TRUE(contour_segments(plane, 2.5).empty());

  // A saddle: high at two opposite corners. Its centre (0.5) is on their side at level 0.25,
  // so they join and the low corners are cut off; at 0.75 it is the other way round.
  const MapGrid saddle{{0, 1}, {0, 1}, {1, 0, 0, 1}};  // (0,0) and (1,1) high
  using Ends = std::set<std::pair<double, double>>;
  for (const double level : {0.25, 0.75}) {
    SCOPED_TRACE(level);
    const std::vector<ContourSegment> s = contour_segments(saddle, level);
    ASSERT_EQ(s.size(), 2u);
    const double a = 1 - level;  // where the level lies along an edge from a high corner
    const std::set<Ends> cut = level < 0.5
                                   ? std::set<Ends>{{{a, 0}, {1, 1 - a}}, {{0, a}, {1 - a, 1}}}
                                   : std::set<Ends>{{{a, 0}, {0, a}}, {{1, 1 - a}, {1 - a, 1}}};
    EXPECT_EQ((std::set<Ends>{ends(s[0]), ends(s[1])}), cut);
  }
  // A cell with a point missing has no contour.
  EXPECT_TRUE(contour_segments(MapGrid{{0, 1}, {0, 1}, {0, 1, none, 1}}, 0.5).empty());
}

TEST(ChartMap, LevelsAreRoundAndInsideTheRange) {
  EXPECT_EQ(contour_levels(0.6, 4.4), (std::vector<double>{1, 1.5, 2, 2.5, 3, 3.5, 4}));
  EXPECT_EQ(contour_levels(1, 9), (std::vector<double>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(contour_levels(3, 3).empty());
  EXPECT_TRUE(contour_levels(0, std::numeric_limits<double>::infinity()).empty());
}

TEST(ChartMap, LaysOutACellForEachPointTheContoursACrossForEachFailure) {
  MapDescription map;
  map.title = {"ДВС 8: Масса свежего заряда, г"};
  map.x_title = "Момент нагрузки, Н·м";
  map.y_title = "Диаметр клапана, м";
  map.value_title = "Масса, г";
  map.failed_name = "расчёт прерван";
  map.grid = {{10, 20, 30}, {1, 2, 3, 4}, {1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, none}};
  const ChartDrawing d = lay_out_map(map, 720, 480, 1, estimated_text_metrics);
  const PixelRect plot = d.mapping.plot;
  int cells = 0, grey = 0, crosses = 0, labels = 0;
  std::size_t contours = 0;
  for (const DrawItem& item : d.items) {
    if (const auto* r = std::get_if<FilledRect>(&item)) {
      if (r->rect.x >= plot.x - 1 && r->rect.right() <= plot.right() + 1 && r->rect.width < 300) {
        ++cells;
        grey += r->colour == Rgb{236, 236, 236};
      }
    } else if (const auto* s = std::get_if<Segments>(&item)) {
      ++contours;
      for (const auto& [from, to] : s->lines) {
        for (const PixelPoint p : {from, to}) {
          EXPECT_GE(p.x, plot.x - 0.01);
          EXPECT_LE(p.y, plot.bottom() + 0.01);
        }
      }
    } else if (const auto* l = std::get_if<Line>(&item)) {
      crosses += l->colour == Rgb{128, 128, 128};
    } else if (const auto* t = std::get_if<Text>(&item)) {
      labels +=
          t->at.x > plot.right() && t->rotation == 0 && t->text != "расчёт" && t->text != "прерван";
    }
  }
  EXPECT_EQ(cells, 12);
  EXPECT_EQ(grey, 1);
  EXPECT_EQ(crosses, 2 + 2);  // the failed point's and the legend's
  const std::vector<double> levels = contour_levels(1, 5);
  EXPECT_EQ(contours, levels.size());
  EXPECT_EQ(labels, static_cast<int>(levels.size()));  // the bar names each level
  EXPECT_EQ(d.width, 720);
}

}  // namespace
}  // namespace motorlab
