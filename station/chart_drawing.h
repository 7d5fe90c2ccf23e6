// A chart as a list of things to draw, with no toolkit: what it shows (titles, axes, curves,
// marked points, a legend) is laid out in the pixels of a given size, with text measured by the
// view that will draw it. Every view paints the same list, on the screen and into picture files,
// and chart_svg writes it as SVG.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/number_text.h"
#include "station/chart_axes.h"
#include "station/chart_points.h"
#include "variants/variants.h"

namespace motorlab {

// A face by its family and its size: the height of its em square in pixels (a character
// height of the design scaled to the drawing).
struct ChartFont {
  std::string family = "Arial";
  double pixel_size = 13;
  bool bold = false;
  bool operator==(const ChartFont&) const = default;
};

// What a view says of a text in a face: its advance and how far it reaches above and below its
// baseline, in pixels.
struct TextMetrics {
  double width = 0, ascent = 0, descent = 0;
};
using MeasureText = std::function<TextMetrics(const ChartFont& font, std::string_view text)>;

struct ChartCurve {
  std::vector<ChartPoint> points;  // in data units, already reduced to the chart's pixel columns
  Rgb colour{255, 0, 0};
  double pen_width = 2;  // design pixels
  std::string label;     // in the legend
};

// A point of the data singled out, with a text beside it (the optimum of a Y(X) chart).
struct ChartMark {
  ChartPoint at;
  std::string text;
  Rgb colour{0, 0, 0};
  std::string short_text;  // in its place where the plot has no room for it (fewer digits)
};

// The chart's colours, faces and character heights (design pixels). The defaults are the
// stations' look: a cream panel, a framed plot area on it, blue Arial titles.
struct ChartLook {
  Rgb panel{255, 251, 240};
  Rgb frame{0, 0, 0};
  Rgb grid{226, 226, 226};
  Rgb ticks{214, 214, 214};
  Rgb title_colour{0, 0, 255};
  Rgb label_colour{0, 0, 0};
  std::string family = "Arial";
  double title_height = 17, subtitle_height = 15, axis_title_height = 15, label_height = 13;
  bool panel_border = false;  // a line round the panel (a widget's frame draws its own)
};

struct ChartDescription {
  std::vector<std::string> title;  // its lines, the first in the title's size, others smaller
  std::string x_title, y_title;
  ChartAxes axes;  // an axis without a scale is drawn without ticks or labels
  std::vector<ChartCurve> curves;
  std::vector<ChartMark> marks;
  bool legend = false;              // the curves' labels, top right inside the plot area
  NumberFormat number_format{'.'};  // the tick labels' decimal separator
  ChartLook look;
};

// The things drawn, in pixels from the top left corner, in the order they are drawn.
struct PixelPoint {
  double x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
};

struct FilledRect {
  PixelRect rect;
  Rgb colour;
};

// A rectangle's outline, its lines centred on the rectangle's edges.
struct RectOutline {
  PixelRect rect;
  Rgb colour;
  double width = 1;
};

struct Line {
  PixelPoint from, to;
  Rgb colour;
  double width = 1;
};

struct Polyline {
  std::vector<PixelPoint> points;
  Rgb colour;
  double width = 1;
};

// Line segments in one pen, each apart from the others: a contour level's pieces.
struct Segments {
  std::vector<std::pair<PixelPoint, PixelPoint>> lines;
  Rgb colour;
  double width = 1;
};

enum class HAlign { left, centre, right };
enum class VAlign { top, middle, baseline, bottom };

// A text whose anchor is `at`: the alignments say which point of the text's box lies there
// (top, middle and bottom by the face's ascent and descent). `rotation` turns it about the anchor
// counter-clockwise, in degrees (90: read upwards, the y axis title).
struct Text {
  PixelPoint at;
  std::string text;
  ChartFont font;
  Rgb colour;
  HAlign h = HAlign::left;
  VAlign v = VAlign::baseline;
  double rotation = 0;
};

using DrawItem = std::variant<FilledRect, RectOutline, Line, Polyline, Segments, Text>;

// Where the data went: the plot area and the ranges it spans, for a view that finds the point
// under the mouse.
struct PlotMapping {
  PixelRect plot;
  double x_low = 0, x_high = 1, y_low = 0, y_high = 1;
  PixelPoint to_pixels(ChartPoint p) const;
};

struct ChartDrawing {
  double width = 0, height = 0;
  std::vector<DrawItem> items;
  PlotMapping mapping;
};

// A station's chart as its window shows it: its title, the time and quantity axis titles, one
// curve in the station's colour (with no points yet), tick labels in `format`'s separator.
ChartDescription station_chart(const Variant& v, NumberFormat format);

// The size of the stations' chart in design pixels: a picture's character heights and pens grow
// with it.
inline constexpr PixelSize designed_chart_size{721, 377};

// `chart` laid out on `width` x `height` pixels, `scale` pixels to the design pixel (its
// character heights and pen widths scale with it). At any size nothing overlaps or leaves the
// chart: the gaps shrink on a small chart, tick steps grow until their labels have room, titles
// wrap or end in "…", a mark's text keeps inside the plot (its short text where the full one has
// no room), the legend inside the chart. Too small for a plot, the chart is its frame and a note.
ChartDrawing lay_out_chart(const ChartDescription& chart, double width, double height, double scale,
                           const MeasureText& measure);

// A polyline whose x never goes back, as the pixel columns it crosses: in each, the highest and
// the lowest y it reaches there (`top` <= `bottom`). A pen of w pixels covers about each span
// widened by w/2 every way, which a view can fill as rectangles at a small part of the cost of
// stroking the line. Empty when the x's go back anywhere or a coordinate is not finite.
struct ColumnSpan {
  int column = 0;
  double top = 0, bottom = 0;
  bool operator==(const ColumnSpan&) const = default;
};
std::vector<ColumnSpan> column_spans(const std::vector<PixelPoint>& line);

// The point of `curve` nearest to pixel `at` across the plot (by its x first, then by y among
// the points in the same pixel column), or none when the curve is empty or `at` lies outside
// the plot area.
std::optional<std::size_t> nearest_point(const std::vector<ChartPoint>& curve,
                                         const PlotMapping& mapping, PixelPoint at);

// What the mouse shows of a point of `chart`: "Время: 0,123456 с" and below it the quantity,
// "m_цил: 0,50412 г", with 6 significant digits and the chart's decimal separator.
std::string point_label(const ChartDescription& chart, ChartPoint p);

// The tick values of `axis`: the multiples of its tick step inside its range (0 exactly when the
// range holds it), each as its label in `format`'s separator.
struct AxisTick {
  double value = 0;
  std::string label;
};
std::vector<AxisTick> axis_ticks(const AxisScale& axis, NumberFormat format);

// `text` as it fits in `max_width` pixels of `font`: itself, or its beginning and "…", or
// nothing when not even "…" fits.
std::string elided_text(const std::string& text, double max_width, const ChartFont& font,
                        const MeasureText& measure);

// `text` broken at its spaces into lines of at most `max_width`, at most `max_lines` of them, the
// last elided when the rest does not fit.
std::vector<std::string> wrapped_text(const std::string& text, double max_width,
                                      std::size_t max_lines, const ChartFont& font,
                                      const MeasureText& measure);

}  // namespace motorlab
