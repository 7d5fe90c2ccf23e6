/*
 * Turns the outcomes of a grid into CSV text and a map picture. The functions share no state, so
 * the order comes from the caller: the grid command writes the heading, then one row for each
 * point it keeps, then one of the two closing comment lines. Column names are built in one place,
 * which both the heading and the column titles read. The map is first described, then laid out and
 * drawn as SVG, and a PNG is made from that SVG.
 */
#include "apps/runner/grid_csv.h"

#include <new>
#include <sstream>

#include "apps/runner/messages.h"
#include "apps/runner/runner_pictures.h"
#include "numeric/number_text.h"
#include "station/chart_svg.h"
#include "station/journal.h"
#include "station/output_file.h"

namespace motorlab {
namespace {

// A map's size in pixels and its character heights against the stations' chart.
constexpr double map_width = 960, map_height = 640, map_scale = 1.25;

QuantityInfo quantity(Input input) {
  return {info(input).name, info(input).unit};
}

std::string axis_line(std::string_view which, const GridAxis& a, CsvStyle style) {
  const InputInfo& i = info(a.input);
  // The ends of the range get the same significant digits as the inputs in the rows, so heading
  // and rows can be compared as text.
  const auto shown = [&](real value) {
    return format_real(value, style.numbers, grid_value_digits);
  };
  return std::string(which) + ": " + std::string(i.name) + " [" + std::string(i.unit) + "] (" +
         std::string(i.description) + ") from " + shown(a.from) + " to " + shown(a.to) + " in " +
         std::to_string(a.count) + (a.count == 1 ? " value" : " values");
}

}  // namespace

std::vector<std::string> grid_column_names(const Variant& v, Input x, Input y) {
  return {column_name(quantity(x)), column_name(quantity(y)), column_name(response_info(v)),
          "error"};
}

std::string grid_heading(const Variant& v, const GridAxis& x, const GridAxis& y, CsvStyle style) {
  const QuantityInfo response = response_info(v);
  std::ostringstream out;
  write_comment(out, "station: " + std::string(v.name) + " (" + std::string(v.caption) + ")",
                style);
  write_comment(out, axis_line("x", x, style), style);
  write_comment(out, axis_line("y", y, style), style);
  write_comment(out,
                "response: " + std::string(response.name) + " [" + std::string(response.unit) + "]",
                style);
  // With 3 y values, row 4 counted from 0 has x index 4 / 3 = 1 and y index 4 % 3 = 1.
  write_comment(out, "rows: all y values at each x in turn", style);
  const std::vector<std::string> names = grid_column_names(v, x.input, y.input);
  for (std::size_t i = 0; i < names.size(); ++i)
    out << (i > 0 ? std::string(1, style.field_separator) : "") << names[i];
  out << '\n';
  return out.str();
}

// A row has its three separators whatever the outcome: without a response that field stays empty,
// and the message still lands in the fourth column. The message is free text, so it alone goes
// through csv_field.
std::string grid_row_line(real x, real y, const GridOutcome& outcome, int digits, CsvStyle style) {
  std::string line = format_real(x, style.numbers, grid_value_digits);
  line += style.field_separator;
  line += format_real(y, style.numbers, grid_value_digits);
  line += style.field_separator;
  if (outcome.response) line += format_real(*outcome.response, style.numbers, digits);
  line += style.field_separator;
  line += csv_field(outcome.failure, style);
  return line + '\n';
}

// The count includes the failed runs: 12 points with 2 failures give "runs: 12 of which 2 failed".
std::string grid_ending(std::size_t count, std::size_t failed, CsvStyle style) {
  std::ostringstream out;
  write_comment(
      out, "runs: " + std::to_string(count) + " of which " + std::to_string(failed) + " failed",
      style);
  return out.str();
}

// The grid command passes the number of rows it wrote as `done`. That can be less than the points
// that ran, since it drops those finished after the first point not run.
std::string grid_interrupted(std::size_t done, std::size_t count, CsvStyle style) {
  std::ostringstream out;
  write_comment(out, "interrupted after " + std::to_string(done) + " of " + std::to_string(count),
                style);
  return out.str();
}

std::vector<ColumnTitle> grid_column_titles(const Variant& v, Input x, Input y) {
  const std::vector<std::string> names = grid_column_names(v, x, y);
  // The indices rely on the order in grid_column_names: x, y, response, error. A column added or
  // moved there must be changed here too.
  return {{names[0], caption_without_mark(info(x).caption)},
          {names[1], caption_without_mark(info(y).caption)},
          {names[2], caption_without_mark(v.response_caption)},
          {names[3], "Сообщение об ошибке"}};
}

// Takes the grid by value and moves it on, so a caller that moves its vectors in copies no values.
// The grid command gives a failed point as NaN.
MapDescription grid_map(const Variant& v, Input x, Input y, NumberFormat labels, MapGrid grid) {
  MapDescription map;
  const std::string response = caption_without_mark(v.response_caption);
  map.title = {std::string(v.caption) + ": " + response,
               "по осям: " + std::string(info(x).russian) + " (X) и " +
                   std::string(info(y).russian) + " (Y)"};
  map.x_title = caption_without_mark(info(x).caption);
  map.y_title = caption_without_mark(info(y).caption);
  map.value_title = response;
  map.failed_name = "расчёт прерван";
  map.number_format = labels;
  map.grid = std::move(grid);
  return map;
}

bool grid_map_written(std::string_view path, const MapDescription& map, std::ostream& err) {
  try {
    // Layout is inside the try as well, so running out of memory there is reported like a failed
    // write.
    const std::string svg =
        chart_svg(lay_out_map(map, map_width, map_height, map_scale, estimated_text_metrics));
    if (is_png_name(path)) {
      write_svg_as_png(path, svg);
    } else {
      write_whole_file(path, svg);
    }
    return true;
  } catch (const std::bad_alloc&) {
    err << "motorlab: the grid picture " << in_quotes(path)
        << " could not be drawn: too large for the memory available\n";
  } catch (const std::exception& e) {
    err << "motorlab: the grid picture " << in_quotes(path) << " could not be written: " << e.what()
        << "\n";
  }
  return false;
}

}  // namespace motorlab
