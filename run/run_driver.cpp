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
#include "run/cycle_report.h"

namespace motorlab {
namespace {

constexpr std::int32_t steps_per_message_pass = 500;

// An input of the operating point, typed in its unit, stored in the model's.
void store_input(Model& m, Input input, real x) {
  switch (input) {
    case Input::omega:
      m.options.omega_initial = x;  // rad/s
      m.state.omega = x;
      break;
    case Input::load_torque:
      m.options.load_torque = x;  // N m
      break;
    case Input::p_amb:
      m.p_amb = x * 1000000.0L;  // MPa to Pa
      break;
    case Input::p_exhaust:
      m.p_exhaust = x * 1000000.0L;  // MPa to Pa
      break;
    case Input::t_intake:
      m.t_intake = x;  // K
      break;
    case Input::t_exhaust:
      m.t_exhaust = x;  // K
      break;
    case Input::fuel_mass:
      m.fuel_mass = x / 1000.0L;  // g to kg
      break;
    case Input::d_valve_in:
      m.d_valve_in = x;  // m
      m.options.intake_plate_set = true;
      break;
    case Input::d_valve_exh:
      m.d_valve_exh = x;  // m
      m.options.exhaust_plate_set = true;
      break;
  }
}

// The plotted quantity at the current state, in the unit of the chart.
real chart_value(const Model& m, Plotted plotted) {
  switch (plotted) {
    case Plotted::fresh_charge:
      return (m.fresh_in_acc + m.fresh_back_acc) * 1000.0L;  // g
    case Plotted::temperature:
      return m.state.temp - 273.0L;  // degrees Celsius: 273, not 273.15, as the stations show it
    case Plotted::pressure:
      return m.p_cyl / 1000000.0L;  // MPa
  }
  return 0.0L;
}

// The last cycle that the run went through whole, from its start angle to its end: the first
// begins where the run does, after its start.
const CycleRow* last_complete_cycle(const std::vector<CycleRow>& rows) {
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const real begins = (row->cycle - 1) * degrees_per_cycle;
    if (row->cycle > 1 && row->start_deg >= begins && row->end_deg >= begins + degrees_per_cycle)
      return &*row;
  }
  return nullptr;
}

// A cycle report's quantity of the last complete cycle, in the unit of the list.
real cycle_response(const CycleReport& report, Response response) {
  const std::vector<CycleRow> rows = report.rows();
  const CycleRow* row = last_complete_cycle(rows);
  if (!row) throw RunAbandoned("Расчёт прерван: ни один цикл не пройден целиком");
  switch (response) {
    case Response::imep:
      return imep_pa(*row) / 1000000.0L;  // MPa
    case Response::indicated_work:
      return row->indicated_work_j;
    case Response::indicated_efficiency:
      return indicated_efficiency(*row, report.fuel_heat_j());
    case Response::volumetric_efficiency:
      return volumetric_efficiency(*row);
    case Response::indicated_power:
      return indicated_power_w(*row) / 1000.0L;  // kW
    case Response::fresh_charge:
    case Response::peak_temperature:
    case Response::peak_pressure:
      break;
  }
  return 0.0L;
}

// The response in the unit of the list.
real response_value(const Model& m, Response response, const CycleReport& report) {
  switch (response) {
    case Response::fresh_charge:
      return m.fresh_charge * 1000.0L;  // g
    case Response::peak_temperature:
      return m.response_max - 273.0L;  // degrees Celsius
    case Response::peak_pressure:
      return m.response_max / 1000000.0L;  // MPa
    default:
      return cycle_response(report, response);
  }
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

void keep_maximum(Model& m, Response response) {
  const real v = response == Response::peak_temperature ? m.state.temp : m.p_cyl;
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
void sample(const Model& m, Plotted plotted, RunWindow& window) {
  window.add_chart_point(static_cast<double>(m.run_time),
                         static_cast<double>(chart_value(m, plotted)));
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
                RunWindow& window, RunObserver& caller, std::int32_t step_limit,
                std::optional<real>& factor) {
  // First: the run's own arithmetic, from what prepare_run derives from the factor to the last
  // step, is defined in this state only.
  crmath::set_arithmetic_state();
  window.clear_results();
  factor = parse_real(factor_text, format);
  const bool cycle_quantity = is_cycle_quantity(variant.response);
  CycleReport report;
  BothObservers both(caller, report);
  RunObserver& observer = cycle_quantity ? static_cast<RunObserver&>(both) : caller;
  prepare_run(m, variant, *factor);
  // The fresh charge is booked in the builds that publish the intake's rates for it; the others
  // keep the highest temperature or pressure.
  const bool fresh_charge = is_fresh_charge(m.options.family);
  const bool keeps_maximum =
      variant.response == Response::peak_temperature || variant.response == Response::peak_pressure;
  observer.run_started(m);

  do {
    if (fresh_charge) {
      if (book_fresh_charge(m)) observer.fresh_charge_booked(m);
      accumulate_fresh_charge(m);
    }
    step_and_count(m, step_limit, observer);
    if (keeps_maximum) keep_maximum(m, variant.response);
    sample(m, variant.plotted, window);
  } while (!seven_cycles_done(m));

  const real response = response_value(m, variant.response, report);
  window.append_response(format_real(response, format));
  return response;
}

}  // namespace

void prepare_run(Model& m, const Variant& variant, real factor) {
  m.options = variant.model;
  reset_model(m);
  m.run_time = 0.0L;
  m.sample_counter = 0;
  m.response_max = 0.0L;  // the fresh-charge builds' reset leaves it, having no use for it
  store_input(m, variant.factor, factor);
  // After the factor: an input held at a value wins (a grid over the factor's input holds it).
  for (const InputInfo& input : inputs()) {
    if (variant.held.has(input.input)) store_input(m, input.input, variant.held.value(input.input));
  }
  m.p_intake = m.p_amb;  // the intake breathes the air under the piston, boosted or not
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
