// The curves of the last few runs, kept to be compared on one chart.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "station/chart_points.h"

namespace motorlab {

// One run's curve and the factor text it ran with.
struct RecentCurve {
  std::string factor;
  std::vector<ChartPoint> points;
  bool operator==(const RecentCurve&) const = default;
};

// The latest `capacity` curves, oldest first: a new one pushes the oldest out.
class RecentCurves {
 public:
  static constexpr std::size_t capacity = 4;

  void keep(std::string factor, std::span<const ChartPoint> points);
  const std::deque<RecentCurve>& curves() const { return curves_; }
  bool empty() const { return curves_.empty(); }

 private:
  std::deque<RecentCurve> curves_;
};

}  // namespace motorlab
