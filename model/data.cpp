#include "model/data.h"

#include "model/func.h"

namespace motorlab {
namespace {

// Ring data, the same in every station.
void reset_ring_data(Model& m) {
  m.k_hydro[0] = 5.0L;
  m.k_hydro[1] = m.k_hydro[0];
  m.k_hydro[2] = 3.0L;
  m.k_hydro[3] = 1.0L;
  m.mu_bound[0] = 0.7L;
  m.mu_bound[1] = m.mu_bound[0];
  m.p_ring_el[0] = 155000.0L;
  m.p_ring_el[1] = 155000.0L;
  m.p_ring_el[2] = 1550000.0L;
  m.h_ring[0] = 0.0015L;
  m.h_ring[1] = 0.002L;
  m.h_ring[2] = 0.0039L;
  // Three rings and the two lands between them, summed from the top down.
  m.l_belt = m.h_ring[0] + m.h_ring[1] + m.h_ring[2] + land_1_2 + land_2_3;
}

void reset_initial_state(Model& m) {
  m.state = State{.rho = 1.742L, .temp = 1200.0L, .omega = m.options.omega_initial, .phi = 1.22L};
}

void reset_fresh_charge_build(Model& m) {
  m.alpha = 0.0L;
  m.hydro_flag = false;
  m.fresh_in_acc = 0.0L;
  m.fresh_back_acc = 0.0L;
  m.fresh_charge = 0.0L;
  if (m.options.family == Family::valve_diameter) {
    if (m.options.factor_valve == FactorValve::intake) {
      m.d_valve_in = m.options.diameter_default;
    } else {
      m.d_valve_exh = m.options.diameter_default;
    }
  }
  m.p_amb = p_atmosphere;
  m.t_intake = 293.0L;
  m.t_exhaust = 293.0L;
  m.p_exhaust = m.p_amb;  // p_intake is left to the run driver, after the factor is stored
  m.fuel_mass = 1.61e-5L;
  m.intake_flag = true;
  reset_ring_data(m);
  m.step = 5e-5L;
  reset_initial_state(m);
}

void reset_fuel_build(Model& m) {
  m.alpha = 0.0L;
  m.hydro_flag = false;
  m.t_intake = 293.0L;
  m.t_exhaust = 293.0L;
  m.p_amb = p_atmosphere;  // under the piston
  m.p_intake = p_atmosphere;
  m.p_exhaust = p_atmosphere;
  reset_ring_data(m);
  m.step = 5e-5L;
  m.response_max = 0.0L;
  m.fuel_mass = 1.61e-5L;
  reset_initial_state(m);
}

}  // namespace

void reset_model(Model& m) {
  m.last_evaluation.valid = false;
  if (is_fresh_charge(m.options.family)) {
    reset_fresh_charge_build(m);
  } else {
    reset_fuel_build(m);
  }
}

}  // namespace motorlab
