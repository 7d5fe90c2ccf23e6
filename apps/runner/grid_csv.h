// The CSV of a grid: one row per point in grid order (x, then y within it), both inputs as run,
// the response or the message the point's run ended with.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "run/grid.h"
#include "run/trace_csv.h"
#include "station/chart_map.h"
#include "variants/variants.h"

namespace motorlab {

// The significant digits of the inputs' values in a grid's rows, as its runs read them.
inline constexpr int grid_value_digits = 15;

// The `#` lines naming the experiment, both inputs with their units and ranges and the response,
// then the column header.
std::string grid_heading(const Variant& v, const GridAxis& x, const GridAxis& y, CsvStyle style);

// The column names: the inputs', the response's and "error".
std::vector<std::string> grid_column_names(const Variant& v, Input x, Input y);

// One point's row, its response at `digits` significant digits.
std::string grid_row_line(real x, real y, const GridOutcome& outcome, int digits, CsvStyle style);

// The last line of a grid that ran every point; of one stopped by a signal after `done` points.
std::string grid_ending(std::size_t count, std::size_t failed, CsvStyle style);
std::string grid_interrupted(std::size_t done, std::size_t count, CsvStyle style);

// The map of a grid's response at station `v`, its tick labels in `labels`' separator.
MapDescription grid_map(const Variant& v, Input x, Input y, NumberFormat labels, MapGrid grid);

// Draws `map` into `path`: SVG as it is laid out, PNG through the picture module. Says why on
// `err` when it cannot.
bool grid_map_written(std::string_view path, const MapDescription& map, std::ostream& err);

// The Russian titles of the columns, for the plot command's axes.
std::vector<ColumnTitle> grid_column_titles(const Variant& v, Input x, Input y);

}  // namespace motorlab
