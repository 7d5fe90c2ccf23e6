/*
 * Draws a grid of values as a map, with one finite value range driving the cell colours, the
 * contour levels and the colour bar so that the three agree. lay_out_map first measures the strip
 * the bar needs and lets lay_out_chart place titles, axes and plot in the remaining width. It then
 * slips cells, contours and crosses in beneath the plot's frame and appends the bar and its labels
 * last. Values that are not finite stay out of the range and the contours, and show as a plain
 * cell with a cross.
 */
#include "station/chart_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "station/chart_axes.h"

namespace motorlab {
namespace {

constexpr Rgb contour_colour{40, 40, 40};
constexpr Rgb missing_cell{236, 236, 236};
constexpr Rgb failed_mark{128, 128, 128};
constexpr int bar_bands = 96;  // the colour bar's steps, fine enough to read as a gradient

// Starts inside out, with low above high, so the first value taken in sets both ends. A range that
// has taken in nothing stays that way, which is what empty() tests.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(low <= high); }
};

Range value_range(const MapGrid& g) {
  Range r;
  for (double v : g.values) {
    if (!std::isfinite(v)) continue;
    r.low = std::min(r.low, v);
    r.high = std::max(r.high, v);
  }
  return r;
}

// Where v lies in the range, from 0 at its low end to 1 at its high end: 3 in a range of 2 to 6
// gives 0.25. When all values are equal the division would be by zero, so they get the middle,
// 0.5.
double fraction(const Range& r, double v) {
  return r.high > r.low ? (v - r.low) / (r.high - r.low) : 0.5;
}

// The edges of the cells along an axis: halfway between neighbouring values, the outer ones as
// far beyond the ends; a single value spans `whole`.
std::vector<double> cell_edges(const std::vector<double>& values, const AxisScale& whole) {
  // Needs at least one value. Values 0, 1, 3 give the edges -0.5, 0.5, 2, 4: one edge more than
  // there are values, with cell i between edges i and i + 1.
  const std::size_t n = values.size();
  std::vector<double> edges(n + 1);
  if (n == 1) return {whole.low, whole.high};
  for (std::size_t i = 1; i < n; ++i)
    edges[i] = (values[i - 1] + values[i]) / 2;
  edges[0] = values[0] - (values[1] - values[0]) / 2;
  edges[n] = values[n - 1] + (values[n - 1] - values[n - 2]) / 2;
  return edges;
}

// Widens the range by half a step at each end, as cell_edges does, so that the outer cells are
// counted in the axis as well as the points at their centres. Needs a non-empty list. Where
// chart_axes gives no x scale, the axis reaches 1 to either side.
AxisScale axis_over(const std::vector<double>& values) {
  double low = values.front(), high = values.back();
  if (values.size() > 1) {
    low -= (values[1] - values[0]) / 2;
    high += (values.back() - values[values.size() - 2]) / 2;
  }
  const ChartAxes a = chart_axes(ChartBounds{low, high, 0, 1});
  return a.x.value_or(AxisScale{low - 1, high + 1, 1, 0});
}

}  // namespace

Rgb map_colour(double t) {
  constexpr std::array<Rgb, 5> stops{
      {{38, 30, 110}, {33, 102, 172}, {27, 158, 119}, {166, 206, 57}, {253, 231, 37}}};
  // Spreads t over the four gaps between the five stops; a value that is not finite takes the
  // first colour. For t = 0.6 this gives 2.4, so k is 2, f is 0.4 and red is 27 + 139 * 0.4,
  // rounded to 83.
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * (stops.size() - 1);
  // Capping k at the last gap keeps stops[k + 1] in bounds: t = 1 gives k = 3 and f = 1, which is
  // exactly the last stop.
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(t), stops.size() - 2);
  const double f = t - static_cast<double>(k);
  const auto mix = [f](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
  };
  const Rgb a = stops[k], b = stops[k + 1];
  return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

namespace {

// The levels with their labels, as an axis over the range would label them.
std::vector<AxisTick> level_ticks(double low, double high, int count, NumberFormat format) {
  std::vector<AxisTick> ticks;
  // Written as a negation so that a NaN bound also ends here, as does a range that is flat or too
  // wide for a double.
  if (!(low < high) || !std::isfinite(high - low)) return ticks;
  for (AxisTick& t : axis_ticks(with_intervals(AxisScale{low, high, high - low, 0}, count), format))
    if (t.value > low && t.value < high) ticks.push_back(std::move(t));
  return ticks;
}

}  // namespace

std::vector<double> contour_levels(double low, double high, int count) {
  std::vector<double> levels;
  for (const AxisTick& t : level_ticks(low, high, count, NumberFormat{'.'}))
    levels.push_back(t.value);
  return levels;
}

// Handles each grid cell by itself, so a contour comes out as loose segments in grid order and not
// as a joined line. A grid with fewer than two values along either axis has no cells and gives
// none.
std::vector<ContourSegment> contour_segments(const MapGrid& g, double level) {
  std::vector<ContourSegment> segments;
  for (std::size_t i = 0; i + 1 < g.xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < g.ys.size(); ++j) {
      // The corners counter-clockwise from the lower left, and the edges after each.
      const ChartPoint corner[4] = {{g.xs[i], g.ys[j]},
                                    {g.xs[i + 1], g.ys[j]},
                                    {g.xs[i + 1], g.ys[j + 1]},
                                    {g.xs[i], g.ys[j + 1]}};
      const double v[4] = {g.at(i, j), g.at(i + 1, j), g.at(i + 1, j + 1), g.at(i, j + 1)};
      if (!std::all_of(v, v + 4, [](double x) { return std::isfinite(x); })) continue;
      bool above[4];
      // A corner exactly at the level counts as above it, so every corner has a side. Going round
      // the four corners the side changes an even number of times, which is why 0, 2 and 4 cuts
      // are the only cases below.
      for (int k = 0; k < 4; ++k)
        above[k] = v[k] >= level;
      std::optional<ChartPoint> cut[4];
      int cuts = 0;
      for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        if (above[k] == above[n]) continue;
        // The two ends lie on different sides of the level, so their values differ and the
        // division is sound. From 2 to 6 at level 3, t is 0.25: the cut lies a quarter of the way
        // along the edge.
        const double t = (level - v[k]) / (v[n] - v[k]);
        cut[k] = ChartPoint{corner[k].x + t * (corner[n].x - corner[k].x),
                            corner[k].y + t * (corner[n].y - corner[k].y)};
        ++cuts;
      }
      if (cuts == 2) {
        ChartPoint ends[2];
        int e = 0;
        for (const auto& c : cut)
          if (c) ends[e++] = *c;
        segments.push_back({ends[0], ends[1]});
      } else if (cuts == 4) {
        // A saddle: the corners on the centre's side join across it, the others are cut off.
        const bool centre_above = (v[0] + v[1] + v[2] + v[3]) / 4 >= level;
        // Corners 0 and 2 share one side, 1 and 3 the other. With corners 10, 0, 8, 0 the mean is
        // 4.5: at level 4 the centre is above, so 0 and 2 join and the segments go round 1 and 3;
        // at level 5 it is below, and 0 and 2 are cut off instead.
        if (centre_above == above[0]) {
          segments.push_back({*cut[0], *cut[1]});  // round corner 1
          segments.push_back({*cut[2], *cut[3]});  // round corner 3
        } else {
          segments.push_back({*cut[3], *cut[0]});
          segments.push_back({*cut[1], *cut[2]});
        }
      }
    }
  }
  return segments;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx, so a
// two-byte Cyrillic letter counts once. Five characters at 10 pixels come to a width of 29.
TextMetrics estimated_text_metrics(const ChartFont& font, std::string_view text) {
  double characters = 0;
  for (char c : text)
    characters += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  return TextMetrics{0.58 * font.pixel_size * characters, 0.91 * font.pixel_size,
                     0.21 * font.pixel_size};
}

ChartDrawing lay_out_map(const MapDescription& map, double width, double height, double scale,
                         const MeasureText& measure) {
  const MapGrid& g = map.grid;
  const Range range = value_range(g);
  const std::vector<AxisTick> ticks =
      range.empty() ? std::vector<AxisTick>{}
                    : level_ticks(range.low, range.high, 8, map.number_format);
  const ChartFont label_font{map.look.family, map.look.label_height * scale, false};
  const ChartFont title_font{map.look.family, map.look.axis_title_height * scale, false};
  const bool any_failed =
      std::any_of(g.values.begin(), g.values.end(), [](double v) { return !std::isfinite(v); });

  // The colour bar's strip at the right: a gap, the bar, its labels, its title read upwards.
  double widest = 0;
  for (const AxisTick& t : ticks)
    widest = std::max(widest, measure(label_font, t.label).width);
  if (any_failed) {  // the legend of the crosses takes a word a line
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = map.failed_name.find(' ', start);
      widest =
          std::max(widest, measure(label_font, map.failed_name.substr(start, end - start)).width);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  const TextMetrics value_title = measure(title_font, map.value_title);
  const double gap = 14 * scale, bar = 16 * scale, label_gap = 5 * scale;
  // The strip is set aside before the chart is laid out, so its width has to cover everything
  // placed in it further down. Without any finite value there is no bar, and the plot gets the
  // full width.
  const double strip = range.empty() ? 0
                                     : gap + bar + label_gap + widest + 8 * scale +
                                           value_title.ascent + value_title.descent + 6 * scale;

  ChartDescription chart;
  chart.title = map.title;
  chart.x_title = map.x_title;
  chart.y_title = map.y_title;
  if (!g.xs.empty() && !g.ys.empty()) chart.axes = ChartAxes{axis_over(g.xs), axis_over(g.ys)};
  chart.number_format = map.number_format;
  chart.look = map.look;
  // The chart is laid out in the narrower width only; the drawing and its background panel are
  // then stretched back to the full width so that the strip has the panel's colour behind it.
  ChartDrawing d = lay_out_chart(chart, width - strip, height, scale, measure);
  d.width = width;
  if (auto* panel = std::get_if<FilledRect>(&d.items.front())) panel->rect.width = width;

  // The map goes under the plot's frame, in place of its grid lines.
  const PixelRect plot = d.mapping.plot;
  // The frame is recognised by having exactly the plot's rectangle. The iterator must stay valid
  // until the insert, so the layer is gathered in a vector of its own and d.items is left alone in
  // between.
  const auto frame = std::find_if(d.items.begin(), d.items.end(), [&](const DrawItem& item) {
    const auto* r = std::get_if<RectOutline>(&item);
    return r != nullptr && r->rect == plot;
  });
  if (frame == d.items.end() || g.xs.empty() || g.ys.empty()) return d;  // no room for a plot
  std::vector<DrawItem> layer;
  const PlotMapping& m = d.mapping;
  const std::vector<double> x_edges = cell_edges(g.xs, *chart.axes.x);
  const std::vector<double> y_edges = cell_edges(g.ys, *chart.axes.y);
  // Whole pixels, so that neighbouring cells meet without a seam.
  const auto px = [&](double x) { return std::round(m.to_pixels({x, m.y_low}).x); };
  const auto py = [&](double y) { return std::round(m.to_pixels({m.x_low, y}).y); };
  for (std::size_t i = 0; i < g.xs.size(); ++i) {
    for (std::size_t j = 0; j < g.ys.size(); ++j) {
      const double v = g.at(i, j);
      const double left = px(x_edges[i]), right = px(x_edges[i + 1]);
      // Pixel y grows downwards while the data's y rises, so the cell's upper edge, j + 1, gives
      // its top.
      const double top = py(y_edges[j + 1]), bottom = py(y_edges[j]);
      layer.push_back(FilledRect{{left, top, right - left, bottom - top},
                                 std::isfinite(v) ? map_colour(fraction(range, v)) : missing_cell});
    }
  }
  for (const AxisTick& t : ticks) {
    Segments s{{}, contour_colour, 1.2 * scale};
    for (const ContourSegment& c : contour_segments(g, t.value))
      s.lines.emplace_back(m.to_pixels(c.from), m.to_pixels(c.to));
    if (!s.lines.empty()) layer.push_back(std::move(s));
  }
  // A cross on each failed point, as large as its cell allows.
  const double cell_w = plot.width / static_cast<double>(g.xs.size());
  const double cell_h = plot.height / static_cast<double>(g.ys.size());
  // Takes 0.3 of the shorter side of an average cell, held between 1.5 and 6 design pixels: cells
  // of 30 by 10 pixels at scale 1 give an arm of 3.
  const double arm = std::clamp(0.3 * std::min(cell_w, cell_h), 1.5 * scale, 6 * scale);
  for (std::size_t i = 0; i < g.xs.size(); ++i) {
    for (std::size_t j = 0; j < g.ys.size(); ++j) {
      if (std::isfinite(g.at(i, j))) continue;
      const PixelPoint c = m.to_pixels({g.xs[i], g.ys[j]});
      layer.push_back(Line{{c.x - arm, c.y - arm}, {c.x + arm, c.y + arm}, failed_mark, 2 * scale});
      layer.push_back(Line{{c.x - arm, c.y + arm}, {c.x + arm, c.y - arm}, failed_mark, 2 * scale});
    }
  }
  d.items.insert(frame, std::make_move_iterator(layer.begin()),
                 std::make_move_iterator(layer.end()));

  // The colour bar: the range from its lowest value at the foot to its highest at the head,
  // each contour level across it and labelled; below it, what a cross means.
  if (range.empty()) return d;
  const double bar_left = std::round(width - strip + gap);
  double bar_bottom = plot.bottom();
  const TextMetrics line = measure(label_font, "0");
  const double legend_height = any_failed ? 2 * (line.ascent + line.descent) + 6 * scale : 0;
  bar_bottom -= legend_height;
  const double bar_top = plot.y;
  if (bar_bottom - bar_top < 20 * scale) return d;
  for (int k = 0; k < bar_bands; ++k) {
    // Each band's top is the same rounded expression as the next band's bottom, so the bands meet
    // without gaps or overlaps.
    const double y0 = std::round(bar_bottom - (bar_bottom - bar_top) * (k + 1) / bar_bands);
    const double y1 = std::round(bar_bottom - (bar_bottom - bar_top) * k / bar_bands);
    d.items.push_back(FilledRect{{bar_left, y0, bar, y1 - y0}, map_colour((k + 0.5) / bar_bands)});
  }
  d.items.push_back(
      RectOutline{{bar_left + 0.5, bar_top, bar, bar_bottom - bar_top}, map.look.frame, 1});
  const auto bar_y = [&](double v) {
    return bar_bottom - (bar_bottom - bar_top) * fraction(range, v);
  };
  for (const AxisTick& t : ticks) {
    // The label's baseline sits below this line by half of ascent minus descent, which centres its
    // box on the line: with 12 and 3 it is 4.5 lower, and the box reaches 7.5 either way.
    const double y = bar_y(t.value);
    d.items.push_back(Line{{bar_left, y}, {bar_left + bar + 3 * scale, y}, contour_colour, 1});
    // On its baseline, which every reader of an SVG places alike.
    d.items.push_back(Text{{bar_left + bar + label_gap, y + (line.ascent - line.descent) / 2},
                           t.label,
                           label_font,
                           map.look.label_colour,
                           HAlign::left,
                           VAlign::baseline,
                           0});
  }
  // Turned to read upwards, the title has its descent on the right of the baseline, so taking that
  // off leaves a margin of 6 design pixels. Its length runs along the bar, hence the bar's height
  // as the limit.
  d.items.push_back(Text{{width - 6 * scale - value_title.descent, (bar_top + bar_bottom) / 2},
                         elided_text(map.value_title, bar_bottom - bar_top, title_font, measure),
                         title_font,
                         map.look.label_colour,
                         HAlign::centre,
                         VAlign::baseline,
                         90});
  if (any_failed) {
    const double y = bar_bottom + 6 * scale + line.ascent;
    const double cx = bar_left + bar / 2;
    const double a = std::min(arm, 4 * scale);
    const double cy = y - line.ascent / 2;
    d.items.push_back(Line{{cx - a, cy - a}, {cx + a, cy + a}, failed_mark, 2 * scale});
    d.items.push_back(Line{{cx - a, cy + a}, {cx + a, cy - a}, failed_mark, 2 * scale});
    // widest already covers each single word of the name; the extra pixel keeps rounding from
    // eliding a word that just fits. Two lines is also what legend_height set aside.
    const std::vector<std::string> words =
        wrapped_text(map.failed_name, widest + 1, 2, label_font, measure);
    for (std::size_t k = 0; k < words.size(); ++k) {
      d.items.push_back(Text{{bar_left + bar + label_gap, y + k * (line.ascent + line.descent)},
                             words[k],
                             label_font,
                             map.look.label_colour,
                             HAlign::left,
                             VAlign::baseline,
                             0});
    }
  }
  return d;
}

}  // namespace motorlab
