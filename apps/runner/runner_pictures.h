// The runner's pictures, described without Qt: a chart in a station's look with one or more
// curves. A build with Qt draws them offscreen with Qt Charts in its picture module, which is
// loaded only when a picture is asked for (picture_module.h); a build without Qt has none.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numeric/number_text.h"
#include "station/help.h"
#include "variants/variants.h"

namespace motorlab {

struct Curve {
  std::string name;  // the legend's text; no legend when the picture has one curve
  std::vector<std::pair<double, double>> points;
};

struct ChartPicture {
  const Variant* look = nullptr;        // the station whose colours, title font and frame it takes
  std::string title, x_title, y_title;  // UTF-8, as shown
  std::vector<Curve> curves;
  // Factors a run failed at, marked on the x axis where they are.
  std::vector<double> failed_x;
  std::string failed_name;      // their legend entry
  bool log_axes = false;        // both axes logarithmic (all values must be positive)
  bool points_visible = false;  // a marker at every point, for curves of few points
  NumberFormat labels{'.'};     // the decimal separator of the axis labels
};

// A picture that could not be made: no Qt in this build, no picture module to load, a name that is
// neither .svg nor .png, nothing to draw or a file that could not be written.
class ChartPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether this build can draw pictures at all.
bool pictures_available();

// Why no picture can be drawn, if none can: the picture module is missing or cannot be loaded.
// Loads it (and Qt with it) when it can, so that a command asks only when it will draw.
std::optional<std::string> picture_module_problem();

// Draws `picture` into `path`, SVG or PNG by the name's suffix, whole or not at all. Starts a Qt
// application on the offscreen platform (unless a platform is set) when none is running. Throws
// ChartPictureError with the reason, or std::bad_alloc when the memory runs out.
void write_chart_picture(std::string_view path, const ChartPicture& picture);

// Draws the SVG document `svg`, which the runner laid out itself, as a PNG of its size into
// `path`, whole or not at all; throws as write_chart_picture does.
void write_svg_as_png(std::string_view path, std::string_view svg);

// Whether `path` names a picture the runner can write (ends in .svg or .png, either case).
bool is_picture_name(std::string_view path);
// Whether a picture's name asks for a PNG (rather than an SVG).
bool is_png_name(std::string_view path);

// A station's printable page for a teacher: its help, an empty table for a student's values and
// the chart of its default run.
struct Handout {
  std::string heading;                // the page's first line
  std::vector<HelpSection> sections;  // the help
  std::string table_title;            // above the table
  std::string x_column, y_column;     // the table's heads, with their units
  int table_rows = 12;
  std::string chart_caption;  // above the chart: which run it shows
  ChartPicture chart;
};

// Writes `handout` as a one-page PDF (A4) into `path`, whole or not at all; throws as
// write_chart_picture does.
void write_handout_pdf(std::string_view path, const Handout& handout);

// Whether `path` ends in .pdf (either case).
bool is_pdf_name(std::string_view path);

}  // namespace motorlab
