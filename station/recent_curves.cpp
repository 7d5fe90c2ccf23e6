#include "station/recent_curves.h"

#include <utility>

namespace motorlab {

void RecentCurves::keep(std::string factor, const ChartPoints& points) {
  if (points.empty()) return;
  curves_.push_back(RecentCurve{std::move(factor), points.points(), points.bounds()});
  while (curves_.size() > capacity)
    curves_.pop_front();
}

}  // namespace motorlab
