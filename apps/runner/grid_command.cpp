// `motorlab grid`: the experiment at every point of a grid over two inputs, on worker threads,
// the rows in grid order and, if asked, the response's map.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "apps/runner/commands.h"
#include "apps/runner/grid_csv.h"
#include "apps/runner/messages.h"
#include "apps/runner/runner_pictures.h"
#include "apps/runner/stop_signals.h"
#include "station/chart_map.h"
#include "station/chart_svg.h"
#include "station/journal.h"
#include "station/output_file.h"

namespace motorlab {

int grid(const GridCommand& a, std::ostream& out, std::ostream& err, bool show_progress) {
  const Variant& v = *a.experiment;
  if (a.plot && is_png_name(*a.plot) && !pictures_ready(err))
    return exit_run_failed;  // before any run

  // A place the CSV cannot go costs no run.
  OutputFile file;
  if (a.output && !file.open(*a.output)) {
    cannot_write(file, *a.output, "grid", err);
    return exit_run_failed;
  }
  std::ostream& sink = a.output ? file.stream() : out;

  const std::size_t count = static_cast<std::size_t>(a.x.count) * a.y.count;
  std::atomic<std::size_t> done{0};
  std::atomic<bool> stop{false};
  std::vector<GridOutcome> outcomes;
  StopSignals signals;
  {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr failure;  // no memory or no thread for a grid of that size
    std::jthread runs([&] {
      try {
        outcomes = run_grid(v, a.x, a.y, a.jobs.value_or(0), {}, &done, &stop);
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      finished = true;
      ended.notify_all();
    });
    std::size_t shown = std::numeric_limits<std::size_t>::max();
    for (bool last = false; !last;) {
      {
        std::unique_lock lock(mutex);
        last = ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished; });
      }
      if (signals.caught() != 0) stop = true;
      if (show_progress && done != shown) {
        shown = done;
        err << "\rmotorlab: " << shown << "/" << count << " points" << std::flush;
      }
    }
    if (show_progress) err << "\n";
    if (failure) std::rethrow_exception(failure);
  }

  // Stopped by a signal: the points before the first one not run, whole, and a line that says
  // where it stopped. A grid whole by the time the signal came is written whole.
  const auto not_run = std::find_if(outcomes.begin(), outcomes.end(), [](const GridOutcome& o) {
    return !o.response && o.failure.empty();
  });
  const std::size_t kept = static_cast<std::size_t>(not_run - outcomes.begin());
  const std::vector<real> xs = grid_axis(a.x.from, a.x.to, a.x.count);
  const std::vector<real> ys = grid_axis(a.y.from, a.y.to, a.y.count);
  sink << grid_heading(v, a.x, a.y, a.csv);
  std::size_t failed = 0;
  for (std::size_t k = 0; k < kept; ++k) {
    sink << grid_row_line(xs[k / ys.size()], ys[k % ys.size()], outcomes[k], a.digits, a.csv);
    failed += !outcomes[k].response;
  }
  sink << (kept < count ? grid_interrupted(kept, count, a.csv) : grid_ending(count, failed, a.csv));
  bool all_written = true;
  if (a.output) {
    if (!file.commit()) all_written = cannot_write(file, *a.output, "grid", err);
  }  // stdout is checked where the program ends, as for every command
  if (signals.caught() != 0) {
    sink.flush();
    signals.raise_again();
    return exit_run_failed;  // the signal was ignored where the grid started
  }
  signals.restore();  // a picture's temporary file is removed by the writer's own handler
  bool pictured = true;
  if (a.plot) {
    std::vector<double> x_values(xs.begin(), xs.end()), y_values(ys.begin(), ys.end()), values;
    for (const GridOutcome& o : outcomes) {
      values.push_back(o.response ? static_cast<double>(*o.response)
                                  : std::numeric_limits<double>::quiet_NaN());
    }
    pictured = grid_map_written(
        *a.plot,
        grid_map(v, a.x.input, a.y.input, a.csv.numbers,
                 MapGrid{std::move(x_values), std::move(y_values), std::move(values)}),
        err);
  }
  return failed == 0 && all_written && pictured ? exit_ok : exit_run_failed;
}

}  // namespace motorlab
