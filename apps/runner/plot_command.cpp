// `motorlab plot`: pictures of the runner's own CSVs, several overlaid.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "apps/runner/commands.h"
#include "apps/runner/grid_csv.h"
#include "apps/runner/messages.h"
#include "apps/runner/runner_csv.h"
#include "apps/runner/sweep_csv.h"
#include "run/cycle_report.h"
#include "run/state_trace.h"
#include "run/trace_csv.h"
#include "station/os.h"

namespace motorlab {
namespace {

// A file to plot larger than this is no CSV of the runner (a run's states at 21 digits are a
// few megabytes).
constexpr std::uintmax_t plot_input_limit = 512u << 20;

// A file to plot, read as it comes, keeping the columns `keep` chooses; a file that is no
// regular one, cannot be read or is too large throws a one-line reason.
RunnerCsv read_input(std::string_view path, const ColumnChoice& keep) {
  std::error_code ec;
  const std::filesystem::path p = os::path_from_utf8(path);
  const std::filesystem::file_status status = std::filesystem::status(p, ec);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      break;
    case std::filesystem::file_type::not_found:
      throw CsvReadError("no such file");
    case std::filesystem::file_type::directory:
      throw CsvReadError("is a directory");
    case std::filesystem::file_type::none:
      throw CsvReadError("the file cannot be read: " + ec.message());
    default:  // a FIFO, a device or a socket, which might never end or block the run
      throw CsvReadError("is not a regular file");
  }
  if (std::filesystem::file_size(p, ec) > plot_input_limit)
    throw CsvReadError("the file is too large");
  errno = 0;
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    const int reason = errno;
    throw CsvReadError("the file cannot be read" +
                       (reason != 0 ? ": " + std::generic_category().message(reason) : ""));
  }
  return read_runner_csv(in, keep);
}

// The columns a picture of each kind of the runner's CSVs shows unless told otherwise.
std::pair<std::string, std::string> default_columns(const std::vector<std::string>& columns) {
  const auto has = [&](std::string_view name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
  };
  if (has("error")) return {columns[0], columns[1]};  // a sweep
  if (columns[0] == "cycle") return {"cycle", "imep_MPa"};
  if (has("pressure_Pa")) return {"time_s", "pressure_Pa"};  // the states
  return {columns[0], columns[1]};                           // a trace
}

// The Russian axis title of a column of the runner's CSVs at station `v`, from their tables; a
// column of none of them is titled by its name.
std::string column_title(const Variant& v, const std::string& column) {
  for (const auto& table : {state_column_titles(), cycle_column_titles(), trace_column_titles(v),
                            sweep_column_titles(v)}) {
    for (const ColumnTitle& c : table)
      if (c.name == column) return c.title;
  }
  return column;
}

// The two inputs of a grid's CSV, from its header, when it is one.
std::optional<std::pair<Input, Input>> grid_inputs(const std::vector<std::string>& columns) {
  if (columns.size() != 4 || columns[3] != "error") return std::nullopt;
  const auto input_of = [](const std::string& column) -> std::optional<Input> {
    for (const InputInfo& i : inputs())
      if (column_name({i.name, i.unit}) == column) return i.input;
    return std::nullopt;
  };
  const std::optional<Input> x = input_of(columns[0]), y = input_of(columns[1]);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// A grid's rows as the map of its response: its x values in the order of the rows, its y values
// within the first x, and every row at its place; a file whose rows are no whole grid throws.
MapGrid map_grid_of(const RunnerCsv& csv) {
  MapGrid g;
  const std::size_t rows = csv.rows;
  const auto at = [&](std::size_t row, std::size_t k) { return csv.values[row * 3 + k]; };
  for (std::size_t r = 0; r < rows && at(r, 0) == at(0, 0); ++r)
    g.ys.push_back(at(r, 1));
  if (g.ys.empty() || rows % g.ys.size() != 0) throw CsvReadError("its rows are no whole grid");
  for (std::size_t r = 0; r < rows; r += g.ys.size())
    g.xs.push_back(at(r, 0));
  for (std::size_t r = 0; r < rows; ++r) {
    if (at(r, 0) != g.xs[r / g.ys.size()] || at(r, 1) != g.ys[r % g.ys.size()])
      throw CsvReadError("its rows are no whole grid");
    g.values.push_back(at(r, 2));
  }
  const auto rising = [](const std::vector<double>& v) {
    return std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) == v.end();
  };
  if (!rising(g.xs) || !rising(g.ys)) throw CsvReadError("its rows are no whole grid");
  return g;
}

}  // namespace

int plot(const PlotCommand& a, std::ostream& err) {
  if (!pictures_ready(err)) return exit_run_failed;
  // The axes' columns: as told, or the first file's defaults once its header is read. Only
  // their numbers are kept; a file without them is refused once every file has been read.
  std::string x, y;
  bool chosen = false;
  // One grid's CSV alone, without columns named: the map of its response.
  std::optional<std::pair<Input, Input>> grid;
  const ColumnChoice axes = [&](const std::vector<std::string>& columns) {
    if (!chosen && a.inputs.size() == 1 && !a.x && !a.y) grid = grid_inputs(columns);
    if (grid) {
      chosen = true;
      return std::vector<std::size_t>{0, 1, 2};
    }
    if (!chosen) {
      chosen = true;
      const auto [default_x, default_y] = default_columns(columns);
      x = a.x.value_or(default_x);
      y = a.y.value_or(default_y);
    }
    const auto xi = std::find(columns.begin(), columns.end(), x);
    const auto yi = std::find(columns.begin(), columns.end(), y);
    if (xi == columns.end() || yi == columns.end()) return std::vector<std::size_t>{};
    return std::vector<std::size_t>{static_cast<std::size_t>(xi - columns.begin()),
                                    static_cast<std::size_t>(yi - columns.begin())};
  };
  std::vector<RunnerCsv> inputs;
  for (std::string_view path : a.inputs) {
    try {
      inputs.push_back(read_input(path, axes));
    } catch (const CsvReadError& e) {
      err << "motorlab: " << in_quotes(path) << ": " << e.what() << "\n";
      return exit_run_failed;
    } catch (const std::bad_alloc&) {
      err << "motorlab: " << in_quotes(path) << ": too large to plot in the memory available\n";
      return exit_run_failed;
    }
  }
  if (grid) {
    try {
      return grid_map_written(
                 a.output,
                 grid_map(*inputs.front().station, grid->first, grid->second,
                          NumberFormat{inputs.front().field_separator == ';' ? ',' : '.'},
                          map_grid_of(inputs.front())),
                 err)
                 ? exit_ok
                 : exit_run_failed;
    } catch (const CsvReadError& e) {
      err << "motorlab: " << in_quotes(a.inputs.front()) << ": " << e.what() << "\n";
      return exit_run_failed;
    }
  }
  ChartPicture picture;
  picture.look = inputs.front().station;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    RunnerCsv& csv = inputs[i];
    for (const auto& name : {x, y}) {
      if (!csv.column(name)) {
        err << "motorlab: " << in_quotes(a.inputs[i]) << " has no column " << in_quotes(name)
            << "\n\n"
            << usage_text();
        return exit_usage;
      }
    }
    Curve curve{os::utf8_of(os::path_from_utf8(a.inputs[i]).filename()), {}};
    try {
      // The numbers move from the file's blocks to the curve, freed as they go: never two
      // whole copies of them.
      curve.points.reserve(csv.rows);
      while (!csv.values.empty()) {
        const double px = csv.values.front();
        csv.values.pop_front();
        const double py = csv.values.front();
        csv.values.pop_front();
        if (!std::isnan(px) && !std::isnan(py)) curve.points.emplace_back(px, py);
      }
      csv.values.shrink_to_fit();
    } catch (const std::bad_alloc&) {
      err << "motorlab: " << in_quotes(a.inputs[i])
          << ": too large to plot in the memory available\n";
      return exit_run_failed;
    }
    picture.curves.push_back(std::move(curve));
  }
  if (inputs.size() == 1) picture.curves.front().name.clear();
  picture.x_title = column_title(*picture.look, x);
  picture.y_title = column_title(*picture.look, y);
  picture.title = inputs.size() == 1 ? std::string(picture.look->caption) + ": " + picture.y_title
                                     : picture.y_title + ": сравнение";
  picture.labels = NumberFormat{inputs.front().field_separator == ';' ? ',' : '.'};
  return picture_written(a.output, picture, "picture", err) ? exit_ok : exit_run_failed;
}

}  // namespace motorlab
