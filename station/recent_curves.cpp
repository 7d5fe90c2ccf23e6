#include "station/recent_curves.h"

#include <utility>

namespace motorlab {

void RecentCurves::keep(std::string factor, std::span<const ChartPoint> points) {
  curves_.push_back(RecentCurve{std::move(factor), {points.begin(), points.end()}});
  while (curves_.size() > capacity)
    curves_.pop_front();
}

}  // namespace motorlab
