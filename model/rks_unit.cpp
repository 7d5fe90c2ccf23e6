#include "model/rks_unit.h"

#include <cfenv>

#include "model/func.h"
#include "model/prepare.h"

namespace motorlab {

void clear_floating_point_faults() {
  std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
}

void throw_on_floating_point_faults() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised == 0) return;
  if (raised & FE_DIVBYZERO) throw FloatingPointError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw FloatingPointError("Floating point overflow");
  throw FloatingPointError("Invalid floating point operation");
}

namespace {

// Everything an evaluation reads, as the bits it reads: the state, the held excess-air ratio
// and every parameter. Compared as integers, so that no x87 load is spent on it.
std::array<RealBits, 27> evaluation_inputs(const Model& m) {
  const real* inputs[27] = {
      &m.state.rho,   &m.state.temp,   &m.state.omega,  &m.state.phi,    &m.alpha,
      &m.p_intake,    &m.p_exhaust,    &m.t_intake,     &m.t_exhaust,    &m.p_amb,
      &m.fuel_mass,   &m.d_valve_in,   &m.d_valve_exh,  &m.l_belt,       &m.options.load_torque,
      &m.k_hydro[0],  &m.k_hydro[1],   &m.k_hydro[2],   &m.k_hydro[3],   &m.mu_bound[0],
      &m.mu_bound[1], &m.p_ring_el[0], &m.p_ring_el[1], &m.p_ring_el[2], &m.h_ring[0],
      &m.h_ring[1],   &m.h_ring[2]};
  std::array<RealBits, 27> bits;
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = bits_of(*inputs[i]);
  return bits;
}

bool unchanged_since_last_evaluation(const Model& m) {
  return m.last_evaluation.valid && evaluation_inputs(m) == m.last_evaluation.inputs;
}

// Only an evaluation that raised no fault is remembered.
void remember_evaluation(Model& m) {
  m.last_evaluation.inputs = evaluation_inputs(m);
  m.last_evaluation.dstate = m.dstate;
  m.last_evaluation.intake_open = intake_valve_area(m) > 0.0L;
  m.last_evaluation.valid = true;
}

}  // namespace

// Stage 1 evaluates the state the previous step's final evaluation left. Every derived quantity
// is a function of the state, the parameters and the held alpha, and the evaluation leaves alpha
// at the value it would compute again from that state; so when those inputs are bit for bit the
// ones of the last evaluation, stage 1 would give the same derivatives, and of its side effects
// only intake_flag (which the caller may have cleared) needs doing again.
void advance_step(Model& m) {
  clear_floating_point_faults();
  const bool reuse = unchanged_since_last_evaluation(m);
  bool first_stage = true;
  rk4_step(m.state, m.state_start, m.k_stage, m.step, [&m, &first_stage, reuse]() -> const State& {
    const bool stage_1 = first_stage;
    first_stage = false;
    if (stage_1 && reuse) {
      if (is_fresh_charge(m.options.family) && m.last_evaluation.intake_open) {
        m.intake_flag = true;
      }
      return m.last_evaluation.dstate;
    }
    evaluate_model(m);
    return m.dstate;
  });
  evaluate_model(m);
  m.last_evaluation.valid = false;
  throw_on_floating_point_faults();
  remember_evaluation(m);
}

void evaluate_model_checked(Model& m) {
  clear_floating_point_faults();
  evaluate_model(m);
  m.last_evaluation.valid = false;
  throw_on_floating_point_faults();
  remember_evaluation(m);
}

}  // namespace motorlab
