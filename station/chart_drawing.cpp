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

std::string elided_text(const std::string& text, double max_width, const ChartFont& font,
                        const MeasureText& measure) {
  if (measure(font, text).width <= max_width) return text;
  static const std::string ellipsis = "…";
  std::string head = text;
  while (!head.empty()) {
    // The last whole UTF-8 character off the end, and the spaces before it.
    std::size_t start = head.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(head[start]) & 0xC0) == 0x80)
      --start;
    head.resize(start);
    while (!head.empty() && head.back() == ' ')
      head.pop_back();
    if (measure(font, head + ellipsis).width <= max_width) return head + ellipsis;
  }
  return measure(font, ellipsis).width <= max_width ? ellipsis : std::string();
}

std::vector<std::string> wrapped_text(const std::string& text, double max_width,
                                      std::size_t max_lines, const ChartFont& font,
                                      const MeasureText& measure) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t space = std::min(text.find(' ', at), text.size());
    if (space > at) words.push_back(text.substr(at, space - at));
    at = space + 1;
  }
  std::vector<std::string> lines;
  std::size_t next = 0;
  while (next < words.size() && lines.size() + 1 < max_lines) {
    std::string line = words[next++];
    while (next < words.size() && measure(font, line + ' ' + words[next]).width <= max_width)
      line += ' ' + words[next++];
    lines.push_back(elided_text(line, max_width, font, measure));
  }
  if (next < words.size()) {
    std::string rest = words[next++];
    while (next < words.size())
      rest += ' ' + words[next++];
    lines.push_back(elided_text(rest, max_width, font, measure));
  }
  return lines;
}

namespace {

// The gaps round the plot and between its texts in design pixels, all shrunk alike on a chart
// too small for them.
struct Gaps {
  double top, bottom, left, right, title, axis_title, y_title;
};

Gaps gaps_of(double shrink) {
  return Gaps{top_margin * shrink,   bottom_margin * shrink, left_margin * shrink,
              right_margin * shrink, title_gap * shrink,     axis_title_gap * shrink,
              y_title_gap * shrink};
}

// The least plot worth drawing, in design pixels.
constexpr double least_plot_width = 48, least_plot_height = 32;

// The ticks of `axis` whose labels have room: `fits` says so of a set of them; the scale's own
// step first, then ever larger round steps, down to about one interval across the axis.
template <class Fits>
std::vector<AxisTick> fitting_ticks(const AxisScale& axis, NumberFormat format, Fits fits) {
  std::vector<AxisTick> ticks = axis_ticks(axis, format);
  if (fits(ticks, axis)) return ticks;
  double step = axis.tick_interval;
  for (int intervals = 10; intervals >= 1; --intervals) {
    const AxisScale wider = with_intervals(axis, intervals);
    if (!(wider.tick_interval > step)) continue;
    step = wider.tick_interval;
    ticks = axis_ticks(wider, format);
    if (fits(ticks, wider)) return ticks;
  }
  return ticks;
}

bool inside_rect(PixelPoint p, const PixelRect& r) {
  return p.x >= r.x && p.x <= r.right() && p.y >= r.y && p.y <= r.bottom();
}

bool holds(const PixelRect& outer, const PixelRect& inner) {
  return inner.x >= outer.x && inner.right() <= outer.right() && inner.y >= outer.y &&
         inner.bottom() <= outer.bottom();
}

// The chart laid out with `gaps` and each title line in at most `title_lines` lines (none: no
// title), or nothing when its plot would be smaller than the least.
std::optional<ChartDrawing> laid_out(const ChartDescription& chart, double width, double height,
                                     double scale, const MeasureText& measure, const Gaps& gap,
                                     std::size_t title_lines) {
  const ChartLook& look = chart.look;
  const ChartFont title_font = face(look, look.title_height, scale);
  const ChartFont subtitle_font = face(look, look.subtitle_height, scale);
  const ChartFont axis_title_font = face(look, look.axis_title_height, scale);
  const ChartFont label_font = face(look, look.label_height, scale);
  const double edge = 4 * scale;  // the least room between a text and the chart's edge

  ChartDrawing d;
  d.width = width;
  d.height = height;
  d.items.push_back(FilledRect{{0, 0, width, height}, look.panel});
  if (look.panel_border)
    d.items.push_back(RectOutline{{0.5, 0.5, width - 1, height - 1}, look.frame, 1});

  // The title, centred across the panel, each of its lines wrapped in two where it is wider.
  double top = gap.top * scale;
  const double title_width = width - 2 * std::max(edge, gap.left * scale);
  const std::size_t title_count = title_lines == 0 ? 0 : chart.title.size();
  for (std::size_t i = 0; i < title_count; ++i) {
    const ChartFont& font = i == 0 ? title_font : subtitle_font;
    const std::vector<std::string> lines =
        wrapped_text(chart.title[i], title_width, title_lines, font, measure);
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const TextMetrics m = measure(font, lines[j]);
      d.items.push_back(Text{{width / 2, top + m.ascent},
                             lines[j],
                             font,
                             look.title_colour,
                             HAlign::centre,
                             VAlign::baseline,
                             0});
      const bool last = i + 1 == title_count && j + 1 == lines.size();
      top += line_height(m) + (last ? 0 : 2 * scale);
    }
  }
  const TextMetrics label_line = measure(label_font, "0");
  top += title_count == 0 ? line_height(label_line) / 2 : gap.title * scale;

  // Below the plot: tick marks, their labels, the x title; left of it the y title (read
  // upwards) and the labels, right aligned.
  const TextMetrics x_title = measure(axis_title_font, chart.x_title);
  const double x_title_baseline = height - gap.bottom * scale - x_title.descent;
  const double labels_top =
      x_title_baseline - x_title.ascent - gap.axis_title * scale - line_height(label_line);
  const double plot_bottom = std::floor(labels_top - (tick_length + label_gap) * scale);
  const double plot_top = std::floor(top);
  if (plot_bottom - plot_top < least_plot_height * scale) return std::nullopt;
  const double plot_height = plot_bottom - plot_top;

  // Labels up the axis a line and a little apart.
  const auto y_fits = [&](const std::vector<AxisTick>&, const AxisScale& a) {
    return plot_height * a.tick_interval / (a.high - a.low) >= line_height(label_line) + 2 * scale;
  };
  const std::vector<AxisTick> y_ticks =
      chart.axes.y ? fitting_ticks(*chart.axes.y, chart.number_format, y_fits)
                   : std::vector<AxisTick>{};
  const std::string y_title_text =
      elided_text(chart.y_title, plot_height, axis_title_font, measure);
  const TextMetrics y_title = measure(axis_title_font, y_title_text);
  double widest_y_label = 0;
  for (const AxisTick& t : y_ticks)
    widest_y_label = std::max(widest_y_label, measure(label_font, t.label).width);
  const double y_title_left = gap.left * scale;
  const double y_labels_right =
      y_title_left + (y_title_text.empty() ? 0 : line_height(y_title) + gap.y_title * scale) +
      widest_y_label;
  const double plot_left = std::floor(y_labels_right + (tick_length + label_gap) * scale);
  const auto right_of = [&](const std::vector<AxisTick>& ticks) {
    const double last = ticks.empty() ? 0 : measure(label_font, ticks.back().label).width;
    return std::floor(width - std::max(gap.right * scale, last / 2 + edge));
  };

  // Labels along the axis apart by a gap as wide as a digit, none beyond the chart's edges.
  const auto x_fits = [&](const std::vector<AxisTick>& ticks, const AxisScale& a) {
    const double right = right_of(ticks), span = a.high - a.low;
    double last_end = 0;
    for (const AxisTick& t : ticks) {
      const double w = measure(label_font, t.label).width;
      const double x = plot_left + (t.value - a.low) / span * (right - plot_left);
      if (x - w / 2 < last_end || x + w / 2 > width) return false;
      last_end = x + w / 2 + label_line.width;
    }
    return true;
  };
  const std::vector<AxisTick> x_ticks =
      chart.axes.x ? fitting_ticks(*chart.axes.x, chart.number_format, x_fits)
                   : std::vector<AxisTick>{};
  const double plot_right = right_of(x_ticks);
  if (plot_right - plot_left < least_plot_width * scale) return std::nullopt;
  // The frame's lines lie in the middle of the plot's outermost pixels.
  const PixelRect plot{plot_left + 0.5, plot_top + 0.5, plot_right - plot_left, plot_height};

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
  // The x title under the plot's middle, or as near it as the chart's edges let it be.
  const std::string x_title_text =
      elided_text(chart.x_title, width - 2 * edge, axis_title_font, measure);
  if (!x_title_text.empty()) {
    const double half = measure(axis_title_font, x_title_text).width / 2;
    const double centre = std::clamp(plot.x + plot.width / 2, edge + half,
                                     std::max(edge + half, width - edge - half));
    d.items.push_back(Text{{centre, x_title_baseline},
                           x_title_text,
                           axis_title_font,
                           look.title_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           0});
  }
  if (!y_title_text.empty()) {
    // Read upwards, its ascent towards the left: the baseline lies right of the middle.
    d.items.push_back(Text{{y_title_left + y_title.ascent, plot.y + plot.height / 2},
                           y_title_text,
                           axis_title_font,
                           look.title_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           90});
  }

  // The curves, over the grid, the first on top; without scales there is nothing to place them
  // on.
  std::vector<PixelPoint> curve_points;
  if (chart.axes.x && chart.axes.y) {
    for (auto curve = chart.curves.rbegin(); curve != chart.curves.rend(); ++curve) {
      const ChartCurve& c = *curve;
      Polyline line{{}, c.colour, pen_pixels(c.pen_width, scale)};
      line.points.reserve(c.points.size());
      for (const ChartPoint& p : c.points)
        line.points.push_back(map.to_pixels(p));
      curve_points.insert(curve_points.end(), line.points.begin(), line.points.end());
      d.items.push_back(std::move(line));
    }
    for (const ChartMark& m : chart.marks) {
      const PixelPoint at = map.to_pixels(m.at);
      const double half = 3 * scale;
      d.items.push_back(FilledRect{{at.x - half, at.y - half, 2 * half, 2 * half}, m.colour});
      if (m.text.empty()) continue;
      // Beside the point inside the plot: right of it, else left, else over it; above it, else
      // below; the short text where the full one has no room, cut where not even that has.
      const PixelRect inner{plot.x + 1, plot.y + 1, plot.width - 2, plot.height - 2};
      std::optional<Text> placed;
      for (const std::string* text : {&m.text, &m.short_text}) {
        if (text->empty() || placed) continue;
        const TextMetrics tm = measure(label_font, *text);
        const double lh = line_height(tm);
        for (HAlign side : {HAlign::left, HAlign::right, HAlign::centre}) {
          for (bool above : {true, false}) {
            if (placed) continue;
            const double left = side == HAlign::left    ? at.x + 2 * half
                                : side == HAlign::right ? at.x - 2 * half - tm.width
                                                        : at.x - tm.width / 2;
            const double box_top = above ? at.y - 2 * half - lh : at.y + 2 * half;
            if (!holds(inner, PixelRect{left, box_top, tm.width, lh})) continue;
            const double anchor = side == HAlign::left    ? at.x + 2 * half
                                  : side == HAlign::right ? at.x - 2 * half
                                                          : at.x;
            placed = Text{{anchor, box_top + tm.ascent},
                          *text,
                          label_font,
                          m.colour,
                          side == HAlign::left    ? HAlign::left
                          : side == HAlign::right ? HAlign::right
                                                  : HAlign::centre,
                          VAlign::baseline,
                          0};
          }
        }
      }
      if (!placed) {
        const std::string& shortest = m.short_text.empty() ? m.text : m.short_text;
        const std::string cut = elided_text(shortest, inner.width, label_font, measure);
        const TextMetrics tm = measure(label_font, cut);
        const double left = std::clamp(at.x - tm.width / 2, inner.x, inner.right() - tm.width);
        const double lh = line_height(tm);
        double box_top = at.y - 2 * half - lh;
        if (box_top < inner.y) box_top = at.y + 2 * half;
        box_top = std::clamp(box_top, inner.y, std::max(inner.y, inner.bottom() - lh));
        if (!cut.empty() && lh <= inner.height)
          placed = Text{{left, box_top + tm.ascent},
                        cut,
                        label_font,
                        m.colour,
                        HAlign::left,
                        VAlign::baseline,
                        0};
      }
      if (placed) d.items.push_back(std::move(*placed));
    }
  }

  // The legend: a swatch and the label of each curve, in a white box at the plot's top right;
  // right of the plot instead where it would hide the curves there and the chart has room.
  if (chart.legend && !chart.curves.empty()) {
    const double pad = 4 * scale, swatch = legend_swatch * scale;
    const double label_room = std::max(0.0, width - 2 * edge - 3 * pad - swatch);
    std::vector<std::string> labels;
    double widest = 0;
    for (const ChartCurve& c : chart.curves) {
      labels.push_back(elided_text(c.label, label_room, label_font, measure));
      widest = std::max(widest, measure(label_font, labels.back()).width);
    }
    const double row = line_height(label_line) + 2 * scale;
    const double box_width = std::ceil(2 * pad + swatch + pad + widest);
    const double rows_room = std::floor((height - 2 * edge - 2 * pad) / row);
    const std::size_t shown =
        std::min(chart.curves.size(), static_cast<std::size_t>(std::max(0.0, rows_room)));
    const double box_height = std::ceil(2 * pad + row * static_cast<double>(shown));
    PixelRect box{std::floor(plot.right() - 2 * pad - swatch - pad - widest - 4 * scale) + 0.5,
                  std::floor(plot.y + 4 * scale) + 0.5, box_width, box_height};
    const bool hides = std::any_of(curve_points.begin(), curve_points.end(),
                                   [&](PixelPoint p) { return inside_rect(p, box); });
    if (hides && width - plot.right() - 2 * edge >= box.width)
      box.x = std::floor(plot.right() + edge) + 0.5;
    box.x = std::clamp(box.x, edge, std::max(edge, width - edge - box.width));
    box.y = std::clamp(box.y, edge, std::max(edge, height - edge - box.height));
    if (shown > 0) {
      d.items.push_back(FilledRect{box, {255, 255, 255}});
      d.items.push_back(RectOutline{box, look.ticks, 1});
    }
    double y = box.y + pad;
    for (std::size_t i = 0; i < shown; ++i) {
      const ChartCurve& c = chart.curves[i];
      const double middle = on_pixel(y + row / 2);
      d.items.push_back(Line{{box.x + pad, middle},
                             {box.x + pad + swatch, middle},
                             c.colour,
                             pen_pixels(c.pen_width, scale)});
      d.items.push_back(
          Text{{box.x + 2 * pad + swatch, middle + (label_line.ascent - label_line.descent) / 2},
               labels[i],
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

// A chart too small for a plot: its panel, a frame round it and a note in the middle.
ChartDrawing too_small(const ChartDescription& chart, double width, double height, double scale,
                       const MeasureText& measure) {
  ChartDrawing d;
  d.width = width;
  d.height = height;
  d.mapping.plot = PixelRect{0, 0, 0, 0};
  d.items.push_back(FilledRect{{0, 0, width, height}, chart.look.panel});
  d.items.push_back(RectOutline{
      {0.5, 0.5, std::max(0.0, width - 1), std::max(0.0, height - 1)}, chart.look.frame, 1});
  const ChartFont font = face(chart.look, chart.look.label_height, scale);
  const std::string note =
      elided_text(std::string(chart_too_small), width - 8 * scale, font, measure);
  const TextMetrics m = measure(font, note);
  if (!note.empty() && line_height(m) <= height - 2)
    d.items.push_back(Text{{width / 2, height / 2 + (m.ascent - m.descent) / 2},
                           note,
                           font,
                           chart.look.label_colour,
                           HAlign::centre,
                           VAlign::baseline,
                           0});
  return d;
}

}  // namespace

ChartDrawing lay_out_chart(const ChartDescription& chart, double width, double height, double scale,
                           const MeasureText& measure) {
  // Smaller gaps first, then a title in one line, then none: the axis titles say the same.
  const struct {
    double shrink;
    std::size_t title_lines;
  } tries[] = {{1, 2}, {0.5, 2}, {0.25, 2}, {0.25, 1}, {0.25, 0}};
  for (const auto& t : tries) {
    if (std::optional<ChartDrawing> d =
            laid_out(chart, width, height, scale, measure, gaps_of(t.shrink), t.title_lines))
      return std::move(*d);
  }
  return too_small(chart, width, height, scale, measure);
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
