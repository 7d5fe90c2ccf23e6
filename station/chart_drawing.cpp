#include "station/chart_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "run/trace_csv.h"
#include "station/texts.h"

namespace motorlab {
namespace {

// The layout's gaps in design pixels.
constexpr double top_margin = 26, bottom_margin = 28, left_margin = 20, right_margin = 36,
                 title_gap = 14, tick_length = 5, label_gap = 3, axis_title_gap = 4,
                 y_title_gap = 10, legend_swatch = 20;

// A line of one pixel's width centred in the pixel row or column at `v`: crisp with or without
// antialiasing.
double on_pixel(double v) {
  return std::floor(v) + 0.5;
}

// Whole pixels, at least one: a pen of a fractional width draws unevenly without antialiasing.
double pen_pixels(double design_width, double scale) {
  return std::max(1.0, std::round(design_width * scale));
}

ChartFont face(const ChartLook& look, double height, double scale) {
  return ChartFont{look.family, height * scale, false};
}

double line_height(const TextMetrics& m) {
  return m.ascent + m.descent;
}

}  // namespace

ChartDescription station_chart(const Variant& v, NumberFormat format) {
  ChartDescription c;
  c.title.emplace_back(v.chart_title);
  c.x_title = std::string(time_axis_title);
  c.y_title = std::string(v.left_axis_title);
  c.curves.push_back(ChartCurve{{}, v.series_colour, 2, std::string(v.chart_title)});
  c.number_format = format;
  return c;
}

std::string point_label(const ChartDescription& chart, ChartPoint p) {
  const auto line = [&](const std::string& title, double value) {
    const CaptionQuantity q = caption_quantity(title);
    std::string text = q.name + ": " + format_real(value, chart.number_format, 6);
    return q.unit.empty() ? text : text + " " + q.unit;
  };
  return line(chart.x_title, p.x) + "\n" + line(chart.y_title, p.y);
}

PixelPoint PlotMapping::to_pixels(ChartPoint p) const {
  const double x_span = x_high - x_low, y_span = y_high - y_low;
  return PixelPoint{plot.x + (p.x - x_low) / x_span * plot.width,
                    plot.bottom() - (p.y - y_low) / y_span * plot.height};
}

std::vector<AxisTick> axis_ticks(const AxisScale& axis, NumberFormat format) {
  std::vector<AxisTick> ticks;
  if (!(axis.tick_interval > 0) || !(axis.high > axis.low)) return ticks;
  // A tick within a millionth of a step of the range's end counts as inside it.
  const double slack = 1e-6;
  const double first = std::ceil(axis.low / axis.tick_interval - slack);
  const double last = std::floor(axis.high / axis.tick_interval + slack);
  if (!(last - first < 1000)) return ticks;  // not a scale a reader could use
  for (double k = first; k <= last; ++k) {
    const double value = k == 0 ? 0.0 : k * axis.tick_interval;
    std::string label = format_fixed(value, axis.decimals);
    std::replace(label.begin(), label.end(), '.', format.decimal_separator);
    ticks.push_back(AxisTick{value, std::move(label)});
  }
  return ticks;
}

ChartDrawing lay_out_chart(const ChartDescription& chart, double width, double height, double scale,
                           const MeasureText& measure) {
  const ChartLook& look = chart.look;
  const ChartFont title_font = face(look, look.title_height, scale);
  const ChartFont subtitle_font = face(look, look.subtitle_height, scale);
  const ChartFont axis_title_font = face(look, look.axis_title_height, scale);
  const ChartFont label_font = face(look, look.label_height, scale);

  ChartDrawing d;
  d.width = width;
  d.height = height;
  d.items.push_back(FilledRect{{0, 0, width, height}, look.panel});
  if (look.panel_border)
    d.items.push_back(RectOutline{{0.5, 0.5, width - 1, height - 1}, look.frame, 1});

  // The title, centred across the panel.
  double top = top_margin * scale;
  for (std::size_t i = 0; i < chart.title.size(); ++i) {
    const ChartFont& font = i == 0 ? title_font : subtitle_font;
    const TextMetrics m = measure(font, chart.title[i]);
    d.items.push_back(Text{{width / 2, top + m.ascent},
                           chart.title[i],
                           font,
                           look.title_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           0});
    top += line_height(m) + (i + 1 < chart.title.size() ? 2 * scale : 0);
  }
  const std::vector<AxisTick> x_ticks =
      chart.axes.x ? axis_ticks(*chart.axes.x, chart.number_format) : std::vector<AxisTick>{};
  const std::vector<AxisTick> y_ticks =
      chart.axes.y ? axis_ticks(*chart.axes.y, chart.number_format) : std::vector<AxisTick>{};
  const TextMetrics label_line = measure(label_font, "0");
  top += chart.title.empty() ? line_height(label_line) / 2 : title_gap * scale;

  // Below the plot: tick marks, their labels, the x title; left of it the y title (read
  // upwards) and the labels, right aligned.
  const TextMetrics x_title = measure(axis_title_font, chart.x_title);
  const TextMetrics y_title = measure(axis_title_font, chart.y_title);
  double widest_y_label = 0;
  for (const AxisTick& t : y_ticks)
    widest_y_label = std::max(widest_y_label, measure(label_font, t.label).width);
  double last_x_label = 0;
  if (!x_ticks.empty()) last_x_label = measure(label_font, x_ticks.back().label).width;

  const double x_title_baseline = height - bottom_margin * scale - x_title.descent;
  const double labels_top =
      x_title_baseline - x_title.ascent - axis_title_gap * scale - line_height(label_line);
  const double plot_bottom = std::floor(labels_top - (tick_length + label_gap) * scale);
  const double y_title_left = left_margin * scale;
  const double y_labels_right =
      y_title_left + (chart.y_title.empty() ? 0 : line_height(y_title) + y_title_gap * scale) +
      widest_y_label;
  const double plot_left = std::floor(y_labels_right + (tick_length + label_gap) * scale);
  const double plot_right =
      std::floor(width - std::max(right_margin * scale, last_x_label / 2 + 4 * scale));
  const double plot_top = std::floor(top);
  // The frame's lines lie in the middle of the plot's outermost pixels.
  const PixelRect plot{plot_left + 0.5, plot_top + 0.5, std::max(1.0, plot_right - plot_left),
                       std::max(1.0, plot_bottom - plot_top)};

  d.mapping.plot = plot;
  if (chart.axes.x) {
    d.mapping.x_low = chart.axes.x->low;
    d.mapping.x_high = chart.axes.x->high;
  }
  if (chart.axes.y) {
    d.mapping.y_low = chart.axes.y->low;
    d.mapping.y_high = chart.axes.y->high;
  }
  const PlotMapping& map = d.mapping;

  // Grid and tick marks at each label, then the labels.
  const double tick = tick_length * scale;
  for (const AxisTick& t : x_ticks) {
    const double x = on_pixel(map.to_pixels({t.value, map.y_low}).x);
    if (x > plot.x + 1 && x < plot.right() - 1)
      d.items.push_back(Line{{x, plot.y}, {x, plot.bottom()}, look.grid, 1});
    d.items.push_back(Line{{x, plot.bottom()}, {x, plot.bottom() + tick}, look.ticks, 1});
  }
  for (const AxisTick& t : y_ticks) {
    const double y = on_pixel(map.to_pixels({map.x_low, t.value}).y);
    if (y > plot.y + 1 && y < plot.bottom() - 1)
      d.items.push_back(Line{{plot.x, y}, {plot.right(), y}, look.grid, 1});
    d.items.push_back(Line{{plot.x - tick, y}, {plot.x, y}, look.ticks, 1});
  }
  d.items.push_back(RectOutline{plot, look.frame, 1});
  for (const AxisTick& t : x_ticks) {
    const double x = on_pixel(map.to_pixels({t.value, map.y_low}).x);
    d.items.push_back(Text{{x, labels_top + label_line.ascent},
                           t.label,
                           label_font,
                           look.label_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           0});
  }
  for (const AxisTick& t : y_ticks) {
    const double y = on_pixel(map.to_pixels({map.x_low, t.value}).y);
    d.items.push_back(Text{{y_labels_right, y + (label_line.ascent - label_line.descent) / 2},
                           t.label,
                           label_font,
                           look.label_colour,
                           HAlign::right,
                           VAlign::baseline,
                           0});
  }
  if (!chart.x_title.empty()) {
    d.items.push_back(Text{{plot.x + plot.width / 2, x_title_baseline},
                           chart.x_title,
                           axis_title_font,
                           look.title_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           0});
  }
  if (!chart.y_title.empty()) {
    // Read upwards, its ascent towards the left: the baseline lies right of the middle.
    d.items.push_back(Text{{y_title_left + y_title.ascent, plot.y + plot.height / 2},
                           chart.y_title,
                           axis_title_font,
                           look.title_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           90});
  }

  // The curves, over the grid; without scales there is nothing to place them on.
  if (chart.axes.x && chart.axes.y) {
    for (const ChartCurve& c : chart.curves) {
      Polyline line{{}, c.colour, pen_pixels(c.pen_width, scale)};
      line.points.reserve(c.points.size());
      for (const ChartPoint& p : c.points)
        line.points.push_back(map.to_pixels(p));
      d.items.push_back(std::move(line));
    }
    for (const ChartMark& m : chart.marks) {
      const PixelPoint at = map.to_pixels(m.at);
      const double half = 3 * scale;
      d.items.push_back(FilledRect{{at.x - half, at.y - half, 2 * half, 2 * half}, m.colour});
      // Beside the point, on the side with room, above it unless that leaves the plot.
      const TextMetrics tm = measure(label_font, m.text);
      const bool left = at.x + half + tm.width > plot.right();
      const bool below = at.y - half - line_height(tm) < plot.y;
      d.items.push_back(Text{{left ? at.x - 2 * half : at.x + 2 * half,
                              below ? at.y + 2 * half + tm.ascent : at.y - 2 * half - tm.descent},
                             m.text,
                             label_font,
                             m.colour,
                             left ? HAlign::right : HAlign::left,
                             VAlign::baseline,
                             0});
    }
  }

  // The legend: a swatch and the label of each curve, in a white box at the plot's top right.
  if (chart.legend && !chart.curves.empty()) {
    const double pad = 4 * scale, swatch = legend_swatch * scale;
    double widest = 0;
    for (const ChartCurve& c : chart.curves)
      widest = std::max(widest, measure(label_font, c.label).width);
    const double row = line_height(label_line) + 2 * scale;
    const PixelRect box{
        std::floor(plot.right() - 2 * pad - swatch - pad - widest - 4 * scale) + 0.5,
        std::floor(plot.y + 4 * scale) + 0.5, std::ceil(2 * pad + swatch + pad + widest),
        std::ceil(2 * pad + row * static_cast<double>(chart.curves.size()))};
    d.items.push_back(FilledRect{box, {255, 255, 255}});
    d.items.push_back(RectOutline{box, look.ticks, 1});
    double y = box.y + pad;
    for (const ChartCurve& c : chart.curves) {
      const double middle = on_pixel(y + row / 2);
      d.items.push_back(Line{{box.x + pad, middle},
                             {box.x + pad + swatch, middle},
                             c.colour,
                             pen_pixels(c.pen_width, scale)});
      d.items.push_back(
          Text{{box.x + 2 * pad + swatch, middle + (label_line.ascent - label_line.descent) / 2},
               c.label,
               label_font,
               look.label_colour,
               HAlign::left,
               VAlign::baseline,
               0});
      y += row;
    }
  }
  return d;
}

std::vector<ColumnSpan> column_spans(const std::vector<PixelPoint>& line) {
  std::vector<ColumnSpan> spans;
  // Far more columns than any screen or picture has: not a chart's line.
  constexpr double widest = 1 << 20;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const PixelPoint& p = line[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > widest ||
        (i > 0 && p.x < line[i - 1].x))
      return {};
  }
  const auto reach = [&spans](int column, double y0, double y1) {
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    if (spans.empty() || spans.back().column != column) {
      spans.push_back(ColumnSpan{column, top, bottom});
    } else {
      spans.back().top = std::min(spans.back().top, top);
      spans.back().bottom = std::max(spans.back().bottom, bottom);
    }
  };
  if (line.size() == 1) reach(static_cast<int>(std::floor(line[0].x)), line[0].y, line[0].y);
  for (std::size_t i = 1; i < line.size(); ++i) {
    const PixelPoint a = line[i - 1], b = line[i];
    const int first = static_cast<int>(std::floor(a.x)), last = static_cast<int>(std::floor(b.x));
    if (first == last) {
      reach(first, a.y, b.y);
      continue;
    }
    // The segment's y where it enters and leaves each column.
    const double slope = (b.y - a.y) / (b.x - a.x);
    for (int c = first; c <= last; ++c) {
      const double x0 = std::max(a.x, static_cast<double>(c));
      const double x1 = std::min(b.x, static_cast<double>(c) + 1);
      reach(c, a.y + (x0 - a.x) * slope, c == last ? b.y : a.y + (x1 - a.x) * slope);
    }
  }
  return spans;
}

std::optional<std::size_t> nearest_point(const std::vector<ChartPoint>& curve,
                                         const PlotMapping& mapping, PixelPoint at) {
  const PixelRect& p = mapping.plot;
  if (curve.empty() || at.x < p.x - 1 || at.x > p.right() + 1 || at.y < p.y - 1 ||
      at.y > p.bottom() + 1)
    return std::nullopt;
  std::size_t best = 0;
  double best_column = std::numeric_limits<double>::infinity(), best_dy = best_column;
  for (std::size_t i = 0; i < curve.size(); ++i) {
    const PixelPoint q = mapping.to_pixels(curve[i]);
    // Whole pixel columns: the points a column holds differ only in y to the eye.
    const double column = std::floor(std::abs(q.x - at.x));
    const double dy = std::abs(q.y - at.y);
    if (column < best_column || (column == best_column && dy < best_dy)) {
      best = i;
      best_column = column;
      best_dy = dy;
    }
  }
  return best;
}

}  // namespace motorlab
