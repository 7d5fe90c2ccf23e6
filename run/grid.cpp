/*
 * Runs an experiment at every point of a two-input grid and turns a run's exception into text, so
 * one failed point does not end the others. Both axes are computed before the workers start. The
 * workers then claim point indices from one shared counter and write only the outcome at their own
 * index, which is why the results need no lock.
 */
#include "run/grid.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "model/func.h"
#include "numeric/number_text.h"
#include "run/run_driver.h"

namespace motorlab {
namespace {

constexpr NumberFormat point_format{'.'};
constexpr NumberFormat catalogue_format{','};  // the default factor texts'
constexpr int axis_digits = 15;

GridOutcome run_point(Model& m, const Variant& v, Input x, real x_value, Input y, real y_value) {
  // A copy, because the workers share `v` and each point holds its own values.
  Variant point = v;
  point.held.set(x, x_value);
  point.held.set(y, y_value);
  NoWindow nowhere;
  GridOutcome outcome;
  try {
    outcome.response = run_experiment(m, point, v.default_factor_text, catalogue_format, nowhere);
  } catch (const std::exception& e) {
    // Never empty: a point without a response or a message is one that did not run.
    outcome.failure = *e.what() != '\0' ? e.what() : "unknown error";
  } catch (...) {
    outcome.failure = "unknown error";
  }
  return outcome;
}

}  // namespace

std::vector<real> even_grid(real from, real to, int count) {
  std::vector<real> values(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    // The first end is tested first, so a count of 1 gives `from` and never divides by zero. From
    // 0 to 10 with count 5, i = 1 gives 0 + 10 * 1 / 4 = 2.5.
    values[i] = i == 0           ? from
                : i == count - 1 ? to
                                 : from + (to - from) * static_cast<real>(i) / (count - 1);
  }
  return values;
}

std::vector<real> grid_axis(real from, real to, int count) {
  std::vector<real> values = even_grid(from, to, count);
  for (real& value : values)
    value = parse_real(format_real(value, point_format, axis_digits), point_format);
  return values;
}

GridOutcome run_grid_point(const Variant& v, Input x, real x_value, Input y, real y_value) {
  auto m = std::make_unique<Model>();
  return run_point(*m, v, x, x_value, y, y_value);
}

std::vector<GridOutcome> run_grid(const Variant& v, const GridAxis& x, const GridAxis& y, int jobs,
                                  GridRange rows, std::atomic<std::size_t>* done,
                                  const std::atomic<bool>* stop) {
  const std::vector<real> xs = grid_axis(x.from, x.to, x.count);
  const std::vector<real> ys = grid_axis(y.from, y.to, y.count);
  // With 10 rows, a range of 4 to 20 becomes 4 to 10; a start past the end leaves no rows.
  const int rows_to = rows.rows_to < 0 ? x.count : std::min(rows.rows_to, x.count);
  const int rows_from = std::clamp(rows.rows_from, 0, rows_to);
  const std::size_t columns = ys.size();
  const std::size_t points = static_cast<std::size_t>(rows_to - rows_from) * columns;
  std::vector<GridOutcome> outcomes(points);
  if (points == 0) return outcomes;

  // hardware_concurrency may return 0 when the number is unknown.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int workers = static_cast<int>(
      std::min<std::size_t>(points, static_cast<std::size_t>(jobs > 0 ? jobs : cores)));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    auto m = std::make_unique<Model>();  // an engine per worker, reset by every run
    for (std::size_t k = next++; k < points; k = next++) {
      // Points not run by then keep an outcome with neither response nor failure.
      if (stop && *stop) return;
      // With 4 columns and rows_from 2, k = 5 is row 3, column 1.
      const std::size_t i = static_cast<std::size_t>(rows_from) + k / columns;
      outcomes[k] = run_point(*m, v, x.input, xs[i], y.input, ys[k % columns]);
      if (done) ++*done;
    }
  };
  {
    // Leaving this block joins the threads, so all outcomes are written before the return.
    std::vector<std::jthread> threads;
    // Starts at 1 because the calling thread is a worker too.
    for (int w = 1; w < workers; ++w)
      threads.emplace_back(work);
    work();
  }
  return outcomes;
}

}  // namespace motorlab
