// `motorlab sweep`: one experiment per grid factor on worker threads, each with an engine of its
// own, and the rows in factor order.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "apps/runner/commands.h"
#include "apps/runner/messages.h"
#include "apps/runner/sweep_csv.h"
#include "numeric/crmath.h"
#include "run/run_driver.h"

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

}  // namespace

std::vector<real> sweep_grid(real from, real to, int count) {
  std::vector<real> factors(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    factors[i] = i == 0           ? from
                 : i == count - 1 ? to
                                  : from + (to - from) * static_cast<real>(i) / (count - 1);
  }
  return factors;
}

int sweep(const SweepCommand& a, std::ostream& out, std::ostream& err, bool show_progress) {
  const Variant& v = *a.station;
  const int count = a.count;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(a.jobs.value_or(cores), count);

  // Each run reads the factor as it is written in its row, so that `motorlab run` with that
  // text gives the same response. The grid values are written as a user would type them, at 15
  // digits whatever --digits says: fewer would merge neighbouring factors, more would run
  // 0.09 as 0.0899999999999999999965.
  std::vector<SweepRow> rows(static_cast<std::size_t>(count));
  const std::vector<real> factors = sweep_grid(a.from, a.to, count);
  for (int i = 0; i < count; ++i)
    rows[i].factor = format_real(factors[i], cli_format, sweep_factor_digits);

  std::atomic<int> next{0};
  int done = 0;
  std::mutex progress_mutex;
  const auto worker = [&] {
    // A new thread starts with the system's control word: 53-bit precision on Windows.
    crmath::set_arithmetic_state();
    Model m;  // one engine per thread, reused run after run
    NoWindow window;
    for (int i = next++; i < count; i = next++) {
      SweepRow& row = rows[i];
      row.factor_value = static_cast<double>(parse_real(row.factor, cli_format));
      try {
        const real response = run_experiment(m, v, row.factor, cli_format, window);
        row.response = format_real(response, a.csv.numbers, a.digits);
        row.response_value = static_cast<double>(response);
      } catch (const std::exception& e) {
        row.error = e.what();
      } catch (...) {
        row.error = "unknown error";
      }
      if (show_progress) {
        const std::lock_guard lock(progress_mutex);
        err << "\rmotorlab: " << ++done << "/" << count << " runs" << std::flush;
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    for (int t = 1; t < jobs; ++t)
      threads.emplace_back(worker);
    worker();
  }
  if (show_progress) err << "\n";

  write_sweep_csv(out, v, a.from, a.to, rows, a.csv);
  const bool failed =
      std::any_of(rows.begin(), rows.end(), [](const SweepRow& row) { return !row.error.empty(); });
  bool pictured = true;
  if (a.plot)
    pictured = picture_written(*a.plot, sweep_chart(v, rows, a.csv.numbers), "sweep picture", err);
  return !failed && pictured ? exit_ok : exit_run_failed;
}

}  // namespace motorlab
