// The chart's series of a run and what of it a chart of so many pixel columns can show.
#pragma once

#include <span>
#include <vector>

namespace motorlab {

struct ChartPoint {
  double x = 0;  // run time, s
  double y = 0;  // the plotted quantity, in its unit
  bool operator==(const ChartPoint&) const = default;
};

// The smallest box around a series.
struct ChartBounds {
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  bool operator==(const ChartBounds&) const = default;
};

// The smallest box around both.
ChartBounds united(const ChartBounds& a, const ChartBounds& b);

// A run's chart points with their bounds, kept apart from the view's series: the series is
// refilled from here once per batch, because appending to a series costs time linear in its
// length and every change of an axis range relays the whole chart out.
class ChartPoints {
 public:
  void add(double x, double y);
  void clear() { points_.clear(); }
  bool empty() const { return points_.empty(); }
  const std::vector<ChartPoint>& points() const { return points_; }
  ChartBounds bounds() const { return bounds_; }  // meaningful only when not empty

 private:
  std::vector<ChartPoint> points_;
  ChartBounds bounds_;
};

// What of a curve can show in `columns` pixel columns across [x_min, x_max]: in each column its
// first, lowest, highest and last point, in their order. Drawn as a line it covers the same
// pixels as every point would, at a fraction of the cost of a run's thousands of points; the
// extremes, the fuel stations' response among them, are kept exactly.
std::vector<ChartPoint> drawn_points(std::span<const ChartPoint> points, double x_min, double x_max,
                                     int columns);

// `points` without those that lie level with the point before and the point after them: such a
// point is on the straight line between its neighbours, so the line drawn without it covers the
// same pixels. The fuel stations' curves stay level for long stretches of each cycle.
std::vector<ChartPoint> without_level_runs(std::span<const ChartPoint> points);

}  // namespace motorlab
