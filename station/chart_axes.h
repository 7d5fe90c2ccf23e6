// The chart's axes as numbers: each spans exactly the data and is labelled on round ticks. A
// view applies them to its own axes.
#pragma once

#include <optional>

#include "station/chart_points.h"

namespace motorlab {

struct AxisScale {
  double low = 0, high = 0;  // the range shown
  double tick_interval = 0;  // between labelled ticks, anchored at 0
  int decimals = 0;          // of each label
  bool operator==(const AxisScale&) const = default;
};

// An axis without a value is left as it is: its data have no finite scale.
struct ChartAxes {
  std::optional<AxisScale> x, y;
  bool operator==(const ChartAxes&) const = default;
};

// The intervals the axes are cut into at most (about): ten across, eight up.
inline constexpr int x_axis_intervals = 10, y_axis_intervals = 8;

// A tick step of 1, 2 or 5 times a power of ten that cuts `span` into at most about
// `intervals` pieces.
double tick_interval(double span, int intervals);

// The axis over [low, high], with as many label decimals as its tick step needs; a single
// value gets room on both sides (10 % of it, or 1 around zero). Nothing when the range is not
// finite.
std::optional<AxisScale> axis_scale(double low, double high, int intervals);

ChartAxes chart_axes(const ChartBounds& bounds);

// `axis` over the same range with the tick step (and label decimals) that cuts it into at most
// about `intervals` pieces: fewer ticks where their labels have no room.
AxisScale with_intervals(const AxisScale& axis, int intervals);

// The axis a reader of a station's chart wants over data in [low, high]: from 0 when the data
// begin at or near it (within a tenth of their span: a run begins at time 0, a temperature near
// the ambient one), labelled there, and with `headroom` of the span above the highest value, so
// that the curve keeps off the frame. Nothing when the range is not finite.
std::optional<AxisScale> readable_axis_scale(double low, double high, int intervals,
                                             double headroom);

// The station chart's axes: time from 0, the quantity from 0 where it is near, 5 % above.
ChartAxes readable_chart_axes(const ChartBounds& bounds);

}  // namespace motorlab
