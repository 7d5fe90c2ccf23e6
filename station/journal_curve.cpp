#include "station/journal_curve.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "station/field.h"
#include "station/texts.h"

namespace motorlab {

JournalCurve journal_curve(std::span<const JournalRow> rows, NumberFormat format) {
  std::vector<ChartPoint> points;
  std::vector<std::size_t> from;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const JournalRow& r = rows[i];
    // A run that gave a response is a point, whatever its note says (a factor outside the
    // useful range still ran).
    if (!r.factor_is_number || r.response.empty()) continue;
    try {
      const double x = static_cast<double>(parse_real(r.factor, format));
      const double y = static_cast<double>(parse_real(r.response, format));
      // A value a double cannot hold has no place on an axis.
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      points.push_back(ChartPoint{x, y});
      from.push_back(i);
    } catch (const ConversionError&) {
      // A response the model could only write as "inf" or "nan": no point.
    }
  }
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
  JournalCurve curve;
  for (std::size_t i : order) {
    curve.points.push_back(points[i]);
    curve.rows.push_back(from[i]);
  }
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    if (!curve.highest || curve.points[i].y > curve.points[*curve.highest].y) curve.highest = i;
  }
  return curve;
}

ChartDescription journal_chart(const Variant& v, std::span<const JournalRow> rows,
                               NumberFormat format) {
  const JournalCurve curve = journal_curve(rows, format);
  ChartDescription chart;
  chart.title = {journal_chart_title(v)};
  chart.x_title = quantity_title(v.factor_caption);
  chart.y_title = quantity_title(v.response_caption);
  chart.number_format = format;
  chart.curves.push_back(ChartCurve{curve.points, v.series_colour, 2, chart.y_title});
  if (curve.points.empty()) return chart;
  ChartBounds b{curve.points[0].x, curve.points[0].x, curve.points[0].y, curve.points[0].y};
  for (const ChartPoint& p : curve.points)
    b = united(b, ChartBounds{p.x, p.x, p.y, p.y});
  // The points off the frame, and room above the highest for its value.
  const double x_pad = (b.max_x - b.min_x) * 0.04, y_span = b.max_y - b.min_y;
  chart.axes =
      ChartAxes{axis_scale(b.min_x - x_pad, b.max_x + x_pad, x_axis_intervals),
                axis_scale(b.min_y - y_span * 0.06, b.max_y + y_span * 0.15, y_axis_intervals)};
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    if (i == curve.highest) continue;
    chart.marks.push_back(ChartMark{curve.points[i], "", v.series_colour, ""});
  }
  const JournalRow& best = rows[curve.rows[*curve.highest]];
  // Where the plot has no room for the value as the journal shows it: 6 significant digits.
  const std::string short_value =
      format_real(static_cast<real>(curve.points[*curve.highest].y), format, 6);
  chart.marks.push_back(ChartMark{curve.points[*curve.highest],
                                  highest_mark_text(v, trimmed(best.response)), Rgb{0, 0, 0},
                                  highest_mark_text(v, short_value)});
  return chart;
}

std::string journal_points_text(const Variant& v, std::span<const JournalRow> rows,
                                NumberFormat format) {
  const JournalCurve curve = journal_curve(rows, format);
  std::string text =
      quantity_title(v.factor_caption) + '\t' + quantity_title(v.response_caption) + '\n';
  for (std::size_t i : curve.rows)
    text += std::string(trimmed(rows[i].factor)) + '\t' + rows[i].response + '\n';
  return text;
}

}  // namespace motorlab
