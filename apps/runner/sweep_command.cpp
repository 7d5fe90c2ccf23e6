// `motorlab sweep`: one experiment per grid factor on worker threads, each with an engine of its
// own, and the rows in factor order.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "apps/runner/commands.h"
#include "apps/runner/messages.h"
#include "apps/runner/runner_csv.h"
#include "apps/runner/stop_signals.h"
#include "apps/runner/sweep_csv.h"
#include "numeric/crmath.h"
#include "run/run_driver.h"
#include "station/os.h"
#include "station/series.h"

namespace motorlab {
namespace {

// The significant digits of a sweep's factor texts.
constexpr int sweep_factor_digits = 15;

ChartPicture sweep_chart(const Variant& v, std::span<const SweepRow> rows, NumberFormat labels) {
  ChartPicture p;
  p.look = &v;
  p.x_title = sweep_columns[0].title(v);
  p.y_title = sweep_columns[1].title(v);
  p.title = std::string(v.caption) + ": " + p.y_title + " (Y) от фактора X";
  Curve curve;
  for (const SweepRow& row : rows) {
    if (row.error.empty()) {
      curve.points.emplace_back(row.factor_value, row.response_value);
    } else {
      p.failed_x.push_back(row.factor_value);
    }
  }
  p.curves.push_back(std::move(curve));
  p.failed_name = "расчёт прерван";
  p.points_visible = true;
  p.labels = labels;
  return p;
}

// A file a sweep cannot go on with.
class ResumeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What an earlier, stopped run of the same sweep left in its file.
struct Resumed {
  int rows = 0;             // whole rows kept, the first `rows` of the grid
  bool complete = false;    // it ran every factor
  std::uintmax_t keep = 0;  // bytes of the file that stay: the heading and the whole rows
};

// Reads the file of an earlier run of this sweep into `rows`: the same heading (station, grid,
// style), then rows whose factors are the grid's in order and whose responses have at most the
// digits asked for, each written as this sweep would write it; a partial last line (a kill
// in mid-write) and the mark of an interruption are dropped.
Resumed read_resumed(const std::string& text, const std::string& heading,
                     std::vector<SweepRow>& rows, CsvStyle style, int digits) {
  Resumed r;
  // Cut off before its heading was whole: the sweep starts afresh.
  if (heading.starts_with(text)) return r;
  if (!text.starts_with(heading)) {
    throw ResumeError("is not a sweep of this station, grid and style");
  }
  std::size_t at = heading.size();
  r.keep = at;
  const int count = static_cast<int>(rows.size());
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;  // cut off in mid-line
    const std::string_view line(text.data() + at, end + 1 - at);
    if (line.starts_with('#')) {
      if (line.starts_with("# runs: ") && r.rows == count) {
        r.complete = true;
        r.keep = text.size();
        return r;
      }
      if (line.starts_with("# interrupted after ")) break;
      throw ResumeError("has a line that this sweep does not write");
    }
    if (r.rows == count) throw ResumeError("has more rows than this sweep's grid");
    SweepRow& row = rows[r.rows];
    const std::vector<std::string> fields =
        split_csv_line(line.substr(0, line.size() - 1), style.field_separator);
    if (fields.size() != 3) throw ResumeError("has a row that this sweep does not write");
    SweepRow kept = row;  // the grid's factor
    kept.response = fields[1];
    kept.error = fields[2];
    if (kept.error.empty()) {
      try {
        const real response = parse_real(kept.response, style.numbers);
        if (format_real(response, style.numbers, digits) != kept.response)
          throw ResumeError("holds responses of other significant digits");
        kept.response_value = static_cast<double>(response);
      } catch (const ConversionError&) {
        throw ResumeError("has a row that this sweep does not write");
      }
    } else if (!kept.response.empty()) {
      throw ResumeError("has a row that this sweep does not write");
    }
    if (sweep_row_line(kept, style) != line) {
      throw ResumeError("row " + std::to_string(r.rows + 1) + " is not of this sweep's grid");
    }
    row = std::move(kept);
    ++r.rows;
    at = end + 1;
    r.keep = at;
  }
  return r;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether `path` may take a sweep's rows in place: a regular file or a new name, never a link, a
// device, a pipe or a folder (a sweep's file grows row by row: it is written where it stands).
bool is_sweep_file_name(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  return !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
}

}  // namespace

// The stations' series run the same grid.
std::vector<real> sweep_grid(real from, real to, int count) {
  return series_grid(from, to, count);
}

int sweep(const SweepCommand& a, std::ostream& out, std::ostream& err, bool show_progress) {
  const Variant& v = *a.station;
  const int count = a.count;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(a.jobs.value_or(cores), count);
  if (a.plot && !pictures_ready(err)) return exit_run_failed;  // before any run

  // Each run reads the factor as it is written in its row, so that `motorlab run` with that
  // text gives the same response. The grid values are written as a user would type them, at 15
  // digits whatever --digits says: fewer would merge neighbouring factors, more would run
  // 0.09 as 0.0899999999999999999965.
  std::vector<SweepRow> rows(static_cast<std::size_t>(count));
  const std::vector<real> factors = sweep_grid(a.from, a.to, count);
  for (int i = 0; i < count; ++i) {
    rows[i].factor = format_real(factors[i], cli_format, sweep_factor_digits);
    rows[i].factor_value = static_cast<double>(parse_real(rows[i].factor, cli_format));
  }
  const std::string heading = sweep_heading(v, a.from, a.to, count, a.csv);

  // Where the rows go: stdout, or the file, fresh or after the rows an earlier run left there.
  std::ofstream file;
  Resumed resumed;
  if (a.output) {
    const std::filesystem::path path = os::path_from_utf8(*a.output);
    const auto cannot = [&](std::string_view why) {
      err << "motorlab: cannot write the sweep file " << in_quotes(*a.output) << ": " << why
          << "\n";
      return exit_run_failed;
    };
    if (!is_sweep_file_name(path)) return cannot("it is not a regular file");
    std::error_code ec;
    // As the writer of whole files does, whoever runs it: a file its owner may not write.
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) &&
        (status.permissions() & std::filesystem::perms::owner_write) ==
            std::filesystem::perms::none)
      return cannot("it is read-only");
    if (a.resume && std::filesystem::exists(path, ec)) {
      try {
        resumed = read_resumed(file_text(path), heading, rows, a.csv, a.digits);
      } catch (const ResumeError& e) {
        err << "motorlab: " << in_quotes(*a.output) << " " << e.what()
            << ": the sweep cannot go on with it\n";
        return exit_usage;
      }
      std::filesystem::resize_file(path, resumed.keep, ec);
      if (ec) return cannot(ec.message());
      file.open(path, std::ios::binary | std::ios::app);  // after the rows kept
    } else {
      file.open(path, std::ios::binary | std::ios::trunc);
    }
    if (!file) return cannot("it cannot be opened");
  }
  std::ostream& sink = a.output ? static_cast<std::ostream&>(file) : out;
  if (resumed.keep == 0) sink << heading << std::flush;  // a fresh file or stdout

  std::vector<char> finished(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < resumed.rows; ++i)
    finished[i] = 1;
  std::atomic<int> next{resumed.complete ? count : resumed.rows};
  int done = resumed.rows;
  std::mutex mutex;  // guards `finished`, `done` and the progress line
  std::condition_variable row_finished;
  StopSignals signals;
  // The rows cannot be written (a full disk): the runs still to come would be for nothing.
  std::atomic<bool> sink_failed{false};
  int sink_error = 0;  // errno of the write that failed
  const auto worker = [&] {
    // A new thread starts with the system's control word: 53-bit precision on Windows.
    crmath::set_arithmetic_state();
    Model m;  // one engine per thread, reused run after run
    NoWindow window;
    for (int i = next++; i < count && signals.caught() == 0 && !sink_failed; i = next++) {
      SweepRow& row = rows[i];
      try {
        const real response = run_experiment(m, v, row.factor, cli_format, window);
        row.response = format_real(response, a.csv.numbers, a.digits);
        row.response_value = static_cast<double>(response);
      } catch (const std::exception& e) {
        row.error = e.what();
      } catch (...) {
        row.error = "unknown error";
      }
      {
        const std::lock_guard lock(mutex);
        finished[i] = 1;
        ++done;
        if (show_progress) err << "\rmotorlab: " << done << "/" << count << " runs" << std::flush;
      }
      row_finished.notify_all();
    }
  };

  // The rows go out in factor order, each as soon as every one before it is done, so that a
  // sweep stopped in mid-course leaves whole rows of its first factors.
  int rows_out = resumed.complete ? count : resumed.rows;
  const auto write_finished_rows = [&] {
    for (;;) {
      {
        const std::lock_guard lock(mutex);
        if (rows_out == count || !finished[rows_out]) return;
      }
      errno = 0;
      sink << sweep_row_line(rows[rows_out], a.csv) << std::flush;
      if (!sink) {
        sink_error = errno;
        sink_failed = true;
        row_finished.notify_all();
        return;
      }
      ++rows_out;
    }
  };
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < jobs && next < count; ++t)
      threads.emplace_back(worker);
    while (rows_out < count && signals.caught() == 0 && !sink_failed) {
      write_finished_rows();
      std::unique_lock lock(mutex);
      row_finished.wait_for(lock, std::chrono::milliseconds(100), [&] {
        return rows_out == count || finished[rows_out] || signals.caught() != 0 || sink_failed;
      });
    }
  }  // the runs under way when a signal came end first
  if (!sink_failed) write_finished_rows();
  if (show_progress) err << "\n";
  if (sink_failed) {
    // stdout says why where the program ends, as for every command.
    if (a.output) {
      err << "motorlab: the sweep file " << in_quotes(*a.output) << " could not be written";
      if (sink_error != 0) err << ": " << std::strerror(sink_error);
      err << "\n";
    }
    return exit_run_failed;
  }

  if (signals.caught() != 0 && rows_out < count) {
    sink << sweep_interrupted(rows_out, count, a.csv) << std::flush;
    signals.raise_again();
    return exit_run_failed;  // the signal was ignored where the sweep started
  }
  signals.restore();
  const int failed = static_cast<int>(std::count_if(
      rows.begin(), rows.end(), [](const SweepRow& row) { return !row.error.empty(); }));
  if (!resumed.complete) sink << sweep_ending(count, failed, a.csv);
  // stdout is checked where the program ends, as for every command.
  bool all_written = true;
  if (a.output) {
    file.flush();
    file.close();
    if (file.fail()) {
      err << "motorlab: the sweep file " << in_quotes(*a.output) << " could not be written\n";
      all_written = false;
    }
  }
  // A signal that came while the last runs ended: the sweep is whole, and then it ends as asked.
  if (signals.caught() != 0) {
    sink.flush();
    signals.raise_again();
    return exit_run_failed;
  }
  bool pictured = true;
  if (a.plot)
    pictured = picture_written(*a.plot, sweep_chart(v, rows, a.csv.numbers), "sweep picture", err);
  return failed == 0 && pictured && all_written ? exit_ok : exit_run_failed;
}

}  // namespace motorlab
