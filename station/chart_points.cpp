/*
 * Gathers a series with its bounding box and thins curves before they are drawn. ChartPoints::add
 * keeps the box in step with each point, while the two reductions read a span and return a new
 * vector, leaving their input as it was.
 */
#include "station/chart_points.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace motorlab {

ChartBounds united(const ChartBounds& a, const ChartBounds& b) {
  return ChartBounds{std::min(a.min_x, b.min_x), std::max(a.max_x, b.max_x),
                     std::min(a.min_y, b.min_y), std::max(a.max_y, b.max_y)};
}

void ChartPoints::add(double x, double y) {
  // clear() leaves the old box in place, so the first point after it must replace the box, not
  // widen it.
  if (points_.empty()) {
    bounds_ = ChartBounds{x, x, y, y};
  } else {
    bounds_.min_x = std::min(bounds_.min_x, x);
    bounds_.max_x = std::max(bounds_.max_x, x);
    bounds_.min_y = std::min(bounds_.min_y, y);
    bounds_.max_y = std::max(bounds_.max_y, y);
  }
  points_.push_back(ChartPoint{x, y});
}

std::vector<ChartPoint> drawn_points(std::span<const ChartPoint> points, double x_min, double x_max,
                                     int columns) {
  if (columns < 1 || points.size() <= 4 * static_cast<std::size_t>(columns) || !(x_max > x_min))
    return std::vector<ChartPoint>(points.begin(), points.end());
  std::vector<ChartPoint> drawn;
  drawn.reserve(4 * static_cast<std::size_t>(columns) + 4);
  const double per_column = columns / (x_max - x_min);
  const auto column_of = [&](std::size_t i) {
    return std::floor((points[i].x - x_min) * per_column);
  };
  std::size_t first = 0;
  // Groups only consecutive points, so the limit of four a column relies on x not going back.
  while (first < points.size()) {
    const double column = column_of(first);
    std::size_t last = first, lowest = first, highest = first;
    while (last + 1 < points.size() && column_of(last + 1) == column) {
      ++last;
      if (points[last].y < points[lowest].y) lowest = last;
      if (points[last].y > points[highest].y) highest = last;
    }
    // Indices in rising order, so duplicates are neighbours and the loop skips them: first 4,
    // highest 4, lowest 7, last 9 keeps points 4, 7 and 9.
    const std::size_t kept[] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
    for (std::size_t i = 0; i < std::size(kept); ++i) {
      if (i == 0 || kept[i] != kept[i - 1]) drawn.push_back(points[kept[i]]);
    }
    first = last + 1;
  }
  return drawn;
}

std::vector<ChartPoint> without_level_runs(std::span<const ChartPoint> points) {
  std::vector<ChartPoint> kept;
  kept.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Compares with the neighbours in the input, not with those kept, so a level run keeps both
    // its ends.
    const bool inside_level_run = i > 0 && i + 1 < points.size() &&
                                  points[i - 1].y == points[i].y && points[i + 1].y == points[i].y;
    if (!inside_level_run) kept.push_back(points[i]);
  }
  return kept;
}

}  // namespace motorlab
