// A response over two inputs as a drawing list: a colour map of the grid's cells, contour lines
// through the points at a few round levels, a colour bar that names the levels, and the points
// whose runs failed crossed out. Laid out as a chart is (chart_drawing.h), so every view and
// chart_svg draw it.
#pragma once

#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "station/chart_drawing.h"

namespace motorlab {

// Values over a grid: value [i * ys.size() + j] at (xs[i], ys[j]); NaN where there is none.
// Both axes rise.
struct MapGrid {
  std::vector<double> xs, ys;
  std::vector<double> values;
  double at(std::size_t i, std::size_t j) const { return values[i * ys.size() + j]; }
};

struct MapDescription {
  std::vector<std::string> title;  // its lines, as a chart's
  std::string x_title, y_title, value_title;
  MapGrid grid;
  std::string failed_name;  // beside the mark of a point without a value
  NumberFormat number_format{'.'};
  ChartLook look;
};

// The colour of a value a fraction `t` (0 to 1) up the map's range: dark blue through green to
// yellow, lighter as it rises, so that a grey print keeps the order.
Rgb map_colour(double t);

// Round levels inside (low, high): the multiples of a 1, 2 or 5 step that cuts the range into
// about `count` pieces. None when the range is empty or not finite.
std::vector<double> contour_levels(double low, double high, int count = 8);

// The contour of `grid` at `level` as line segments in data units, by marching squares over the
// cells between four points with values (the saddle of a cell resolved by its centre's mean).
struct ContourSegment {
  ChartPoint from, to;
};
std::vector<ContourSegment> contour_segments(const MapGrid& grid, double level);

// The map laid out on `width` x `height` pixels as lay_out_chart lays out a chart, the colour
// bar at its right. Each point fills the cell halfway to its neighbours.
ChartDrawing lay_out_map(const MapDescription& map, double width, double height, double scale,
                         const MeasureText& measure);

// Text measured without a toolkit: a sans serif's average advance for each character. Close
// enough to give the texts of an SVG room; a view that can measure draws with its own.
TextMetrics estimated_text_metrics(const ChartFont& font, std::string_view text);

}  // namespace motorlab
