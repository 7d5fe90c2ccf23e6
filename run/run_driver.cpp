// The run of one experiment: reset, factor, seven engine cycles of fixed steps, chart samples
// and the response.
//
// Fresh-charge builds book the net intake mass of each cycle once the cycle angle has passed
// 719 degrees after an intake period; fuel builds keep the highest temperature or pressure
// reached after any step. The run ends with the first step after which the accumulated crank
// angle is at least 5040 degrees (seven cycles of 720).
#include "run/run_driver.h"

#include <cmath>
#include <numbers>

#include "model/rks_unit.h"
#include "numeric/crmath.h"

namespace motorlab {
namespace {

constexpr std::int32_t steps_per_message_pass = 500;

void store_factor(Model& m, real x) {
  switch (m.options.family) {
    case Family::valve_diameter:
      if (m.options.factor_valve == FactorValve::intake) {
        m.d_valve_in = x;  // m
      } else {
        m.d_valve_exh = x;  // m
      }
      break;
    case Family::boost:
      m.p_amb = x * 1000000.0L;  // MPa to Pa
      break;
    case Family::fuel_temperature:
    case Family::fuel_pressure:
      m.fuel_mass = x / 1000.0L;  // g to kg
      break;
  }
}

// The plotted quantity at the current state, in the unit of the chart.
real chart_value(const Model& m) {
  switch (m.options.family) {
    case Family::valve_diameter:
    case Family::boost:
      return (m.fresh_in_acc + m.fresh_back_acc) * 1000.0L;  // g
    case Family::fuel_temperature:
      return m.state.temp - 273.0L;  // degrees Celsius: 273, not 273.15, as the stations show it
    case Family::fuel_pressure:
      return m.p_cyl / 1000000.0L;  // MPa
  }
  return 0.0L;
}

// The response in the unit of the list.
real response_value(const Model& m) {
  switch (m.options.family) {
    case Family::valve_diameter:
    case Family::boost:
      return m.fresh_charge * 1000.0L;  // g
    case Family::fuel_temperature:
      return m.response_max - 273.0L;  // degrees Celsius
    case Family::fuel_pressure:
      return m.response_max / 1000000.0L;  // MPa
  }
  return 0.0L;
}

// Closes a cycle: once per cycle, at the first pass that finds the cycle angle beyond 719
// degrees with the intake opened since the last time. Says whether it did.
bool book_fresh_charge(Model& m) {
  if (m.phi_cycle * degrees_per_radian > 719.0L && m.intake_flag) {
    m.intake_flag = false;
    m.fresh_charge = m.fresh_in_acc + m.fresh_back_acc;
    m.fresh_in_acc = 0.0L;
    m.fresh_back_acc = 0.0L;
    return true;
  }
  return false;
}

// An explicit Euler sum of the intake flows, with the rates at the start of the step.
void accumulate_fresh_charge(Model& m) {
  m.fresh_in_acc = m.fresh_in_rate * m.step + m.fresh_in_acc;
  m.fresh_back_acc = m.fresh_back_rate * m.step + m.fresh_back_acc;
}

void keep_maximum(Model& m) {
  const real v = m.options.family == Family::fuel_temperature ? m.state.temp : m.p_cyl;
  if (v > m.response_max) m.response_max = v;
}

// The whole cycles done are more than six exactly when the cycles done are at least seven (a NaN
// is neither); the comparison spares truncl's two loads of the control word.
bool seven_cycles_done(const Model& m) {
  return m.state.phi * degrees_per_radian / degrees_per_cycle >= 7.0L;
}

// One step with its clock and counter, and the checks that keep a run from going on for ever:
// a crankshaft that has stopped or turns backwards never reaches the stop angle.
void step_and_count(Model& m, std::int32_t step_limit, RunObserver& observer) {
  advance_step(m);
  m.run_time = m.run_time + m.step;
  m.sample_counter = m.sample_counter + 1;
  observer.step_done(m);
  if (m.state.omega <= 0.0L) {
    throw RunAbandoned("Двигатель остановился: коленчатый вал не вращается, расчёт прерван");
  }
  if (m.sample_counter > step_limit) throw RunAbandoned("Расчёт прерван: превышено число шагов");
}

// A chart point after every step: at 900 rad/s one step is 2.6 degrees of crank and the pressure
// peak only a few steps wide, so a sparser curve would cut the peaks off below the response.
void sample(const Model& m, RunWindow& window) {
  window.add_chart_point(static_cast<double>(m.run_time), static_cast<double>(chart_value(m)));
  if (m.sample_counter % steps_per_message_pass == 0) window.process_pending_messages();
}

// Watches nothing: the run of a window alone.
class Unobserved final : public RunObserver {
 public:
  void run_started(const Model&) override {}
  void fresh_charge_booked(const Model&) override {}
  void step_done(const Model&) override {}
};

real run_cycles(Model& m, const Variant& variant, std::string_view factor_text, NumberFormat format,
                RunWindow& window, RunObserver& observer, std::int32_t step_limit,
                std::optional<real>& factor) {
  // First: the run's own arithmetic, from what prepare_run derives from the factor to the last
  // step, is defined in this state only.
  crmath::set_arithmetic_state();
  window.clear_results();
  factor = parse_real(factor_text, format);
  prepare_run(m, variant, *factor);
  const bool fresh_charge = is_fresh_charge(m.options.family);
  observer.run_started(m);

  do {
    if (fresh_charge) {
      if (book_fresh_charge(m)) observer.fresh_charge_booked(m);
      accumulate_fresh_charge(m);
      step_and_count(m, step_limit, observer);
    } else {
      step_and_count(m, step_limit, observer);
      keep_maximum(m);
    }
    sample(m, window);
  } while (!seven_cycles_done(m));

  const real response = response_value(m);
  window.append_response(format_real(response, format));
  return response;
}

}  // namespace

void prepare_run(Model& m, const Variant& variant, real factor) {
  m.options = variant.model;
  reset_model(m);
  m.run_time = 0.0L;
  m.sample_counter = 0;
  store_factor(m, factor);
  if (is_fresh_charge(m.options.family)) m.p_intake = m.p_amb;
  evaluate_model_checked(m);
}

real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, RunObserver& observer,
                    std::int32_t step_limit, std::optional<real>& factor) {
  factor.reset();
  window.set_start_enabled(false);
  real response = 0.0L;
  try {
    response = run_cycles(m, variant, factor_text, format, window, observer, step_limit, factor);
  } catch (...) {
    window.set_start_enabled(true);
    throw;
  }
  window.set_start_enabled(true);
  return response;
}

real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, RunObserver& observer,
                    std::int32_t step_limit) {
  std::optional<real> factor;
  return run_experiment(m, variant, factor_text, format, window, observer, step_limit, factor);
}

real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, std::optional<real>& factor) {
  Unobserved nobody;
  return run_experiment(m, variant, factor_text, format, window, nobody, run_step_limit, factor);
}

real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window, std::int32_t step_limit) {
  Unobserved nobody;
  return run_experiment(m, variant, factor_text, format, window, nobody, step_limit);
}

real run_experiment(Model& m, const Variant& variant, std::string_view factor_text,
                    NumberFormat format, RunWindow& window) {
  return run_experiment(m, variant, factor_text, format, window, run_step_limit);
}

}  // namespace motorlab
