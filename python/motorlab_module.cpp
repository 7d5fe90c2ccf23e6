// The extension `motorlab._motorlab`: the runner's runs, sweeps and grids for Python, the GIL
// released while they run. The package motorlab (motorlab/__init__.py) wraps it: it turns
// Python numbers into the texts the runner reads and spreads grids over a Dask cluster.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/rks_unit.h"
#include "numeric/number_text.h"
#include "run/grid.h"
#include "run/run_driver.h"
#include "run/state_trace.h"
#include "run/trace_csv.h"
#include "variants/experiment.h"
#include "variants/experiment_file.h"
#include "variants/variants.h"

namespace py = pybind11;

namespace motorlab {
namespace {

constexpr NumberFormat point_format{'.'};      // the runner's, as a script writes numbers
constexpr NumberFormat catalogue_format{','};  // the default factor texts'
constexpr int sweep_factor_digits = 15;        // the runner's sweep writes and runs its factors so
constexpr int count_limit = 1'000'000;         // the runner's limit of a sweep's runs

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// A station's name or a file's path; with `text`, the experiment that text describes (a file
// read where the grid was asked for, so that the machines that run its rows need no copy).
std::shared_ptr<const Variant> experiment(const std::string& name,
                                          const std::optional<std::string>& text) {
  if (text) return read_experiment(*text, name);
  std::shared_ptr<const Variant> v = find_experiment(name);
  if (!v) {
    throw py::value_error(
        "'" + name + "' is neither a station (see motorlab.stations()) nor an experiment file");
  }
  return v;
}

real number(const char* what, const std::string& text) {
  try {
    return parse_real(text, point_format);
  } catch (const ConversionError& e) {
    throw py::value_error(std::string(what) + ": " + e.what());
  }
}

int count(const char* what, int n) {
  if (n < 1 || n > count_limit) {
    throw py::value_error(std::string(what) + " must be from 1 to " + std::to_string(count_limit) +
                          ", not " + std::to_string(n));
  }
  return n;
}

int workers(std::optional<int> jobs, std::size_t runs) {
  if (jobs && *jobs < 1) throw py::value_error("jobs must be at least 1");
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return static_cast<int>(
      std::clamp<std::size_t>(runs, 1, static_cast<std::size_t>(jobs.value_or(cores))));
}

Input input_named(const std::string& name) {
  const InputInfo* in = find_input(name);
  if (in == nullptr) {
    std::string names;
    for (const InputInfo& i : inputs()) {
      if (!names.empty()) names.append(", ");
      names.append(i.name);
    }
    throw py::value_error("'" + name + "' is not an input (" + names + ")");
  }
  return in->input;
}

// Runs `work` on a thread of its own without the GIL and waits for it, looking for a signal
// (Ctrl-C) every tenth of a second: then `stop` is set, the runs under way end, and the signal's
// exception leaves.
void run_interruptibly(const std::function<void(const std::atomic<bool>& stop)>& work) {
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  bool interrupted = false;
  {
    py::gil_scoped_release unlocked;
    std::packaged_task<void()> task([&] { work(stop); });
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      py::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        stop = true;
        // Keeps the signal's exception while the runs end without the GIL.
        py::gil_scoped_release again;
        done.wait();
        break;
      }
    }
    runner.join();
    try {
      done.get();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (interrupted) throw py::error_already_set();
  if (failure) std::rethrow_exception(failure);
}

py::tuple run(const std::string& name, const std::optional<std::string>& text,
              const std::optional<std::string>& factor, bool states) {
  const std::shared_ptr<const Variant> v = experiment(name, text);
  // Without a factor the experiment's own, read as the catalogue writes it.
  const std::string factor_text = factor ? *factor : std::string(v->default_factor_text);
  const NumberFormat format = factor ? point_format : catalogue_format;
  StateTrace trace;
  real response = 0;
  {
    py::gil_scoped_release unlocked;
    auto m = std::make_unique<Model>();
    NoWindow nowhere;
    // The trace only watches: the run gives the same bits with it as without.
    response = states ? run_experiment(*m, *v, factor_text, format, nowhere, trace)
                      : run_experiment(*m, *v, factor_text, format, nowhere);
  }
  if (!states) return py::make_tuple(static_cast<double>(response), py::none());
  const std::vector<StateRow>& rows = trace.rows();
  py::array_t<double> table({rows.size(), std::size(state_columns)});
  auto cells = table.mutable_unchecked<2>();
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows[i].size(); ++j)
      cells(i, j) = static_cast<double>(rows[i][j]);
  return py::make_tuple(static_cast<double>(response), table);
}

py::tuple sweep(const std::string& name, const std::optional<std::string>& text,
                const std::string& lo_text, const std::string& hi_text, int n,
                std::optional<int> jobs) {
  const std::shared_ptr<const Variant> v = experiment(name, text);
  const real lo = number("lo", lo_text), hi = number("hi", hi_text);
  count("n", n);
  const int threads = workers(jobs, static_cast<std::size_t>(n));
  // Each run reads its factor as the runner's sweep writes it in its row.
  std::vector<std::string> factor_texts;
  for (real f : even_grid(lo, hi, n))
    factor_texts.push_back(format_real(f, point_format, sweep_factor_digits));
  py::array_t<double> factors(n), responses(n);
  double* f = factors.mutable_data();
  double* r = responses.mutable_data();
  for (int i = 0; i < n; ++i) {
    f[i] = static_cast<double>(parse_real(factor_texts[i], point_format));
    r[i] = not_a_number;
  }
  run_interruptibly([&](const std::atomic<bool>& stop) {
    std::atomic<int> next{0};
    const auto work = [&] {
      auto m = std::make_unique<Model>();  // an engine per thread, reset by every run
      NoWindow nowhere;
      for (int i = next++; i < n && !stop; i = next++) {
        try {
          r[i] =
              static_cast<double>(run_experiment(*m, *v, factor_texts[i], point_format, nowhere));
        } catch (const std::exception&) {
          // NaN: the run failed.
        }
      }
    };
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t)
      pool.emplace_back(work);
    work();
  });
  return py::make_tuple(factors, responses);
}

GridAxis axis(const char* what, const std::string& input, const std::string& lo,
              const std::string& hi, int n) {
  const std::string name(what);
  return GridAxis{input_named(input), number((name + " lo").c_str(), lo),
                  number((name + " hi").c_str(), hi), count((name + " count").c_str(), n)};
}

py::array_t<double> grid(const std::string& name, const std::optional<std::string>& text,
                         const std::string& x_input, const std::string& x_lo,
                         const std::string& x_hi, int n, const std::string& y_input,
                         const std::string& y_lo, const std::string& y_hi, int m, int rows_from,
                         int rows_to, std::optional<int> jobs) {
  const std::shared_ptr<const Variant> v = experiment(name, text);
  const GridAxis x = axis("x", x_input, x_lo, x_hi, n), y = axis("y", y_input, y_lo, y_hi, m);
  // The second would overwrite the first at every point: a grid of one input.
  if (x.input == y.input) throw py::value_error("x and y must be two different inputs");
  if (rows_from < 0 || rows_to > n || rows_from > rows_to) {
    throw py::value_error("rows must lie within 0 and " + std::to_string(n));
  }
  const std::size_t points = static_cast<std::size_t>(rows_to - rows_from) * m;
  const int threads = workers(jobs, points);
  std::vector<GridOutcome> outcomes;
  run_interruptibly([&](const std::atomic<bool>& stop) {
    outcomes = run_grid(*v, x, y, threads, GridRange{rows_from, rows_to}, nullptr, &stop);
  });
  py::array_t<double> values(
      {static_cast<std::size_t>(rows_to - rows_from), static_cast<std::size_t>(m)});
  double* out = values.mutable_data();
  for (std::size_t k = 0; k < points; ++k)
    out[k] = outcomes[k].response ? static_cast<double>(*outcomes[k].response) : not_a_number;
  return values;
}

py::tuple grid_point(const std::string& name, const std::optional<std::string>& text,
                     const std::string& x_input, const std::string& x_value,
                     const std::string& y_input, const std::string& y_value) {
  const std::shared_ptr<const Variant> v = experiment(name, text);
  const Input x = input_named(x_input), y = input_named(y_input);
  const real xv = number("x", x_value), yv = number("y", y_value);
  GridOutcome outcome;
  {
    py::gil_scoped_release unlocked;
    outcome = run_grid_point(*v, x, xv, y, yv);
  }
  if (outcome.response) return py::make_tuple(static_cast<double>(*outcome.response), "");
  return py::make_tuple(not_a_number, outcome.failure);
}

py::array_t<double> grid_axis_values(const std::string& lo, const std::string& hi, int n) {
  const std::vector<real> values = grid_axis(number("lo", lo), number("hi", hi), count("n", n));
  py::array_t<double> out(static_cast<py::ssize_t>(values.size()));
  std::transform(values.begin(), values.end(), out.mutable_data(),
                 [](real value) { return static_cast<double>(value); });
  return out;
}

}  // namespace
}  // namespace motorlab

PYBIND11_MODULE(_motorlab, m) {
  using namespace motorlab;
  m.doc() = "The engine model's runs, sweeps and grids; use the package motorlab.";

  // A run that could not reach its end: the engine stalled, the step limit was passed, or the
  // arithmetic faulted. Its message is the station's.
  static py::exception<RunAbandoned> run_failed(m, "RunFailed", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const RunAbandoned& e) {
      PyErr_SetString(run_failed.ptr(), e.what());
    } catch (const FloatingPointError& e) {
      PyErr_SetString(run_failed.ptr(), e.what());
    } catch (const ConversionError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const ExperimentFileError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });

  m.def("stations", [] {
    std::vector<std::string> names;
    for (const Variant& v : catalogue())
      names.emplace_back(v.name);
    return names;
  });
  m.def("inputs", [] {
    std::vector<std::pair<std::string, std::string>> all;
    for (const InputInfo& i : inputs())
      all.emplace_back(i.name, i.unit);
    return all;
  });
  m.def("state_columns", [] {
    std::vector<std::pair<std::string, std::string>> columns;
    for (const StateColumn& c : state_columns)
      columns.emplace_back(column_name(c.quantity), c.quantity.unit);
    return columns;
  });
  m.def("run", &run);
  m.def("sweep", &sweep);
  m.def("grid", &grid);
  m.def("grid_point", &grid_point);
  m.def("grid_axis", &grid_axis_values);
}
