#include "station/chart_axes.h"

#include <algorithm>
#include <cmath>

namespace motorlab {

namespace {

// 10^k, the double nearest to it for |k| <= 22, from exact products of ten: the same on every
// system (the C libraries' pow and log10 are not correctly rounded alike, and MinGW's differ from
// glibc's in the last bits).
double power_of_ten(int k) {
  double p = 1;
  for (int i = 0; i < std::abs(k); ++i)
    p *= 10;
  return k < 0 ? 1 / p : p;
}

struct Tick {
  double step;   // mantissa * 10^exponent
  int exponent;  // of the power of ten, the mantissa being 1, 2, 5 (or 10: the next decade's 1)
};

Tick tick_of(double span, int intervals) {
  const double raw = span / intervals;
  // The decade below `raw`: log10 guesses it, exact powers settle it.
  int k = static_cast<int>(std::floor(std::log10(raw)));
  while (k > -330 && power_of_ten(k) > raw)
    --k;
  while (k < 330 && power_of_ten(k + 1) <= raw)
    ++k;
  const double decade = power_of_ten(k);
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * decade >= raw * (1 - 1e-9)) return {m * decade, k};
  }
  return {power_of_ten(k + 1), k + 1};
}

}  // namespace

double tick_interval(double span, int intervals) {
  return tick_of(span, intervals).step;
}

std::optional<AxisScale> axis_scale(double low, double high, int intervals) {
  if (!std::isfinite(low) || !std::isfinite(high - low)) return std::nullopt;
  if (!(high > low)) {
    const double pad = low == 0 ? 1.0 : std::abs(low) * 0.1;
    low -= pad;
    high += pad;
  }
  const Tick tick = tick_of(high - low, intervals);
  return AxisScale{low, high, tick.step, std::max(0, -tick.exponent)};
}

std::optional<AxisScale> readable_axis_scale(double low, double high, int intervals,
                                             double headroom) {
  if (!std::isfinite(low) || !std::isfinite(high - low)) return std::nullopt;
  if (high > low) {
    const double near_zero = (high - low) / 10;
    if (low > 0 && low <= near_zero) low = 0;
    if (high < 0 && -high <= near_zero) high = 0;
    high += (high - low) * headroom;
  }
  return axis_scale(low, high, intervals);
}

AxisScale with_intervals(const AxisScale& axis, int intervals) {
  const Tick tick = tick_of(axis.high - axis.low, std::max(1, intervals));
  return AxisScale{axis.low, axis.high, tick.step, std::max(0, -tick.exponent)};
}

ChartAxes readable_chart_axes(const ChartBounds& b) {
  return ChartAxes{readable_axis_scale(b.min_x, b.max_x, x_axis_intervals, 0),
                   readable_axis_scale(b.min_y, b.max_y, y_axis_intervals, 0.05)};
}

ChartAxes chart_axes(const ChartBounds& b) {
  return ChartAxes{axis_scale(b.min_x, b.max_x, x_axis_intervals),
                   axis_scale(b.min_y, b.max_y, y_axis_intervals)};
}

}  // namespace motorlab
