#include "station/chart_axes.h"

#include <algorithm>
#include <cmath>

namespace motorlab {

double tick_interval(double span, int intervals) {
  const double raw = span / intervals;
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * decade >= raw * (1 - 1e-9)) return m * decade;
  }
  return 10 * decade;
}

std::optional<AxisScale> axis_scale(double low, double high, int intervals) {
  if (!std::isfinite(low) || !std::isfinite(high - low)) return std::nullopt;
  if (!(high > low)) {
    const double pad = low == 0 ? 1.0 : std::abs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  const double interval = tick_interval(high - low, intervals);
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(interval) + 1e-9)));
  return AxisScale{low, high, interval, decimals};
}

ChartAxes chart_axes(const ChartBounds& b) {
  return ChartAxes{axis_scale(b.min_x, b.max_x, x_axis_intervals),
                   axis_scale(b.min_y, b.max_y, y_axis_intervals)};
}

}  // namespace motorlab
