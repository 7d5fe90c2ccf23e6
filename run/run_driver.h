// One experiment of a station, from the factor text to the response, over the five operations a
// run needs of its window.
#pragma once

#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/data.h"
#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

// The real value nearest to 180/pi, with the exact pi (not the model's six-digit one): how the
// run's bookkeeping, and every report of it, turns the accumulated angle into degrees and cycles.
inline constexpr real degrees_per_radian = 180.0L / std::numbers::pi_v<real>;

// One engine cycle, two turns of the crank, as the bookkeeping counts it.
inline constexpr real degrees_per_cycle = 720.0L;

class RunWindow {  // the five operations a run needs of its window
 public:
  virtual void set_start_enabled(bool enabled) = 0;
  virtual void clear_results() = 0;
  virtual void add_chart_point(double x, double y) = 0;
  virtual void append_response(const std::string& text) = 0;
  virtual void process_pending_messages() = 0;

 protected:
  ~RunWindow() = default;
};

// Watches a run from outside, for reports the window does not give (the cycle report): it sees
// the model after the first evaluation, after each fresh-charge bookkeeping (before the step
// that follows it) and after every step, before the checks that may end the run. It only reads
// the model, so a run gives the same bits with or without one.
class RunObserver {
 public:
  virtual void run_started(const Model& m) = 0;
  virtual void fresh_charge_booked(const Model& m) = 0;  // m.fresh_charge has just been stored
  virtual void step_done(const Model& m) = 0;

 protected:
  ~RunObserver() = default;
};

// Two observers of one run, told in turn.
class BothObservers final : public RunObserver {
 public:
  BothObservers(RunObserver& first, RunObserver& second) : first_(first), second_(second) {}
  void run_started(const Model& m) override {
    first_.run_started(m);
    second_.run_started(m);
  }
  void fresh_charge_booked(const Model& m) override {
    first_.fresh_charge_booked(m);
    second_.fresh_charge_booked(m);
  }
  void step_done(const Model& m) override {
    first_.step_done(m);
    second_.step_done(m);
  }

 private:
  RunObserver& first_;
  RunObserver& second_;
};

// A window that shows nothing: for runs nobody watches (the runner's sweeps, timings).
class NoWindow final : public RunWindow {
 public:
  void set_start_enabled(bool) override {}
  void clear_results() override {}
  void add_chart_point(double, double) override {}
  void append_response(const std::string&) override {}
  void process_pending_messages() override {}
};

// A window that keeps the chart's points and shows nothing: for headless runs whose points are
// wanted (the runner's trace, tests).
class PointsWindow final : public RunWindow {
 public:
  void set_start_enabled(bool) override {}
  void clear_results() override { points.clear(); }
  void add_chart_point(double x, double y) override { points.emplace_back(x, y); }
  void append_response(const std::string&) override {}
  void process_pending_messages() override {}

  std::vector<std::pair<double, double>> points;  // run time in s, the plotted quantity
};

// A run that cannot reach its stop angle: the engine stalled, or the step limit was passed.
class RunAbandoned : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The start of every run: m.options from the variant, the reset, the clock and the step counter
// zeroed, `factor` (in the unit its input is typed in) stored in its input, then the inputs the
// variant holds at other values, the intake pressure taken from the air under the piston, and
// the first evaluation under the floating-point fault check (FloatingPointError).
void prepare_run(Model& m, const Variant& variant, real factor);

// Clears the window, prepares the run with the factor read from its text, runs seven cycles and
// appends the response text; returns the response (in the unit the list shows). Errors
// (ConversionError, FloatingPointError, RunAbandoned) leave as exceptions after Start is enabled
// again; the chart points already added stay.
real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window);

// Seven cycles take a few thousand steps, about 10000 for an engine close to stalling; a run that
// has not reached its stop angle after this many is abandoned with RunAbandoned.
inline constexpr std::int32_t run_step_limit = 1'000'000;

// run_experiment with another step limit, so that the limit can be reached in a test.
real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, std::int32_t step_limit);

// run_experiment watched by `observer`.
real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, RunObserver& observer,
                    std::int32_t step_limit = run_step_limit);

// run_experiment that also gives the number the factor's text stood for, from the moment it is
// read: empty after a text that is no number.
real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, RunObserver& observer,
                    std::int32_t step_limit, std::optional<real>& factor);
real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, std::optional<real>& factor);

}  // namespace motorlab
