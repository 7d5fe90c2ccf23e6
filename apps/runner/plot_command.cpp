// `motorlab plot`: pictures of the runner's own CSVs, several overlaid.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "apps/runner/commands.h"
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

// The text of a file to plot, or a one-line reason it has none.
std::string read_input(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path p = os::path_from_utf8(path);
  if (!std::filesystem::is_regular_file(p, ec)) throw CsvReadError("no such file");
  if (std::filesystem::file_size(p, ec) > plot_input_limit)
    throw CsvReadError("the file is too large");
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw CsvReadError("the file cannot be read");
  return text.str();
}

// The columns a picture of each kind of the runner's CSVs shows unless told otherwise.
std::pair<std::string, std::string> default_columns(const RunnerCsv& csv) {
  if (csv.column("error")) return {csv.columns[0], csv.columns[1]};  // a sweep
  if (csv.columns[0] == "cycle") return {"cycle", "imep_MPa"};
  if (csv.column("pressure_Pa")) return {"time_s", "pressure_Pa"};  // the states
  return {csv.columns[0], csv.columns[1]};                          // a trace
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

}  // namespace

int plot(const PlotCommand& a, std::ostream& err) {
  std::vector<RunnerCsv> inputs;
  for (std::string_view path : a.inputs) {
    try {
      inputs.push_back(read_runner_csv(read_input(path)));
    } catch (const CsvReadError& e) {
      err << "motorlab: " << in_quotes(path) << ": " << e.what() << "\n";
      return exit_run_failed;
    }
  }
  const auto [default_x, default_y] = default_columns(inputs.front());
  const std::string x(a.x.value_or(default_x)), y(a.y.value_or(default_y));
  ChartPicture picture;
  picture.look = inputs.front().station;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const RunnerCsv& csv = inputs[i];
    const auto xi = csv.column(x), yi = csv.column(y);
    for (const auto& [found, name] : {std::pair{xi, x}, std::pair{yi, y}}) {
      if (!found) {
        err << "motorlab: " << in_quotes(a.inputs[i]) << " has no column " << in_quotes(name)
            << "\n\n"
            << usage_text();
        return exit_usage;
      }
    }
    Curve curve{os::utf8_of(os::path_from_utf8(a.inputs[i]).filename()), {}};
    for (const auto& row : csv.rows) {
      if (row[*xi] && row[*yi]) curve.points.emplace_back(*row[*xi], *row[*yi]);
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
