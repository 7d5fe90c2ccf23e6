// The curves of the last few runs, kept to be compared on one chart.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "station/chart_drawing.h"
#include "station/chart_points.h"
#include "variants/variants.h"

namespace motorlab {

// One run's curve and the factor text it ran with.
struct RecentCurve {
  std::string factor;
  std::vector<ChartPoint> points;
  ChartBounds bounds;  // of the points, which are never none
  bool operator==(const RecentCurve&) const = default;
};

// An earlier run's curve as a comparison shows it: reduced to the chart's columns, in a lighter
// colour the older it is, with its label for the legend.
struct ComparedCurve {
  std::string label;  // "Х = 0,03"
  std::vector<ChartPoint> drawn;
  Rgb colour{255, 0, 0};
  bool operator==(const ComparedCurve&) const = default;
};

// What a chart compares with the run it shows, the latest last; none when comparison is off.
// `current` labels the run shown, empty when it has no curve.
struct ChartComparison {
  std::vector<ComparedCurve> earlier;
  std::string current;
  bool operator==(const ChartComparison&) const = default;
};

// The latest `capacity` curves, oldest first: a new one pushes the oldest out.
// The colour of the earlier curve `age` runs before the one shown (1: the one just before),
// of `count`: the station's colour lightened towards white, the more the older.
Rgb compared_colour(Rgb colour, std::size_t age, std::size_t count);

// `chart` (whose first curve is the run shown) with the compared curves under it, newest first,
// and a legend that names each by its factor. Without any it is left as it is.
void add_comparison(ChartDescription& chart, const ChartComparison& comparison);

class RecentCurves {
 public:
  static constexpr std::size_t capacity = 4;

  // A curve without points is not kept.
  void keep(std::string factor, const ChartPoints& points);
  const std::deque<RecentCurve>& curves() const { return curves_; }
  bool empty() const { return curves_.empty(); }

 private:
  std::deque<RecentCurve> curves_;
};

}  // namespace motorlab
