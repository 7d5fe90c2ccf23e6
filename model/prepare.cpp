#include "model/prepare.h"

#include <array>
#include <cstring>

#include "model/func.h"
#include "model/model.h"

namespace motorlab {
namespace {

// Temperatures at which a reservoir's cv, enthalpy and flow quantities cannot fault (cv stays
// between about 420 and 2.5e6 J/(kg K) there, so k is finite and above 1), K.
bool holds_reservoir_gas(real temp) {
  return 0.0L < temp && temp <= 1.0e5L;
}

// Zeroed whole, padding included, and filled member by member, and copied into the held gas as
// bytes: the record's bytes are then a function of the temperatures alone, whichever evaluation
// worked them out.
std::array<RealBits, reservoir_input_count> reservoir_inputs(const Model& m) {
  std::array<RealBits, reservoir_input_count> bits;
  std::memset(&bits, 0, sizeof bits);
  std::size_t i = 0;
  visit_reservoir_inputs(m, [&bits, &i](const real& x) {
    const RealBits b = bits_of(x);
    bits[i].significand = b.significand;
    bits[i].sign_exponent = b.sign_exponent;
    ++i;
  });
  return bits;
}

// Every part worked out, and the padding as zero as a fresh record's: two models that hold the
// same gas hold the same bytes.
UpstreamGas held_gas(real cv, real temp) {
  UpstreamGas gas{};
  gas.cv = cv;
  gas.temp = temp;
  complete_upstream_gas(gas);
  return gas;
}

// Brings the held reservoir gas up to date with the temperatures and says whether it holds.
bool hold_reservoir_gas(Model& m) {
  Model::Reservoirs& r = m.reservoirs;
  const auto inputs = reservoir_inputs(m);
  if (r.valid && r.inputs == inputs) return true;
  r.valid = false;
  if (!holds_reservoir_gas(m.t_intake) || !holds_reservoir_gas(m.t_exhaust)) return false;
  r.cv_in = specific_heat_cv(m.t_intake);
  r.cv_exh = specific_heat_cv(m.t_exhaust);
  r.h_in = enthalpy(r.cv_in, m.t_intake);
  r.h_exh = enthalpy(r.cv_exh, m.t_exhaust);
  r.intake = held_gas(r.cv_in, m.t_intake);
  r.exhaust = held_gas(r.cv_exh, m.t_exhaust);
  std::memcpy(&r.inputs, &inputs, sizeof inputs);
  r.valid = true;
  return true;
}

}  // namespace

// The order is part of the model: p_cyl, the gas properties and phi_cycle come before every
// sub-model that reads them (some read them from the record, not as arguments), hydro_flag and
// piston_speed before the friction, alpha before the radiation, and everything before the
// state equations.
void evaluate_model(Model& m) {
  const State& s = m.state;
  m.p_cyl = (s.rho * r_gas) * s.temp;
  const bool held = hold_reservoir_gas(m);
  if (held) {
    m.cv_in = m.reservoirs.cv_in;
    m.cv_exh = m.reservoirs.cv_exh;
    m.h_in = m.reservoirs.h_in;
    m.h_exh = m.reservoirs.h_exh;
  } else {
    m.cv_in = specific_heat_cv(m.t_intake);
    m.cv_exh = specific_heat_cv(m.t_exhaust);
    m.h_in = enthalpy(m.cv_in, m.t_intake);
    m.h_exh = enthalpy(m.cv_exh, m.t_exhaust);
  }
  m.cv_cyl = specific_heat_cv(s.temp);
  m.h_cyl = enthalpy(m.cv_cyl, s.temp);
  m.u_cyl = internal_energy(m.cv_cyl, s.temp);
  m.phi_cycle = cycle_angle(s.phi);
  m.hydro_flag = in_hydro_window(m.phi_cycle);

  // Sines and cosines are most of the cost of an evaluation: each angle's are computed once.
  // In the first cycle phi_cycle is phi itself, and from 180 degrees on the window angle is
  // phi_cycle; equal angles share their values.
  const AngleTrig at_phi = angle_trig(s.phi);
  const AngleCosines at_cycle =
      m.phi_cycle == s.phi ? at_phi.cosines() : cycle_angle_cosines(m, s.phi, m.phi_cycle, at_phi);
  const CombustionPhase combustion = combustion_phase(m.phi_cycle);

  m.v_cyl = cylinder_volume(at_phi.cosines());  // of the accumulated angle
  m.alpha = update_alpha(m.p_cyl, s.temp, m.v_cyl, combustion, m.alpha, m.fuel_mass);
  m.dq_comb = heat_release_rate(combustion, s.omega, m.fuel_mass);
  m.piston_speed = piston_velocity(s.omega, at_phi);
  m.f_fric = friction_force(m, m.piston_speed, m.p_cyl, at_phi.sin_x);
  m.dx_dphi = piston_dx_dphi(at_phi);
  m.d2x_dphi2 = piston_d2x_dphi2(at_phi.cosines());
  m.torque_arm = crank_torque_arm(at_phi);
  // Held reservoir gas is complete and only read; otherwise this evaluation works out its own.
  UpstreamGas cylinder_gas(m.cv_cyl, s.temp);
  if (held) {
    gas_exchange(m, m.p_cyl, m.p_intake, m.p_exhaust, m.reservoirs.intake, m.reservoirs.exhaust,
                 cylinder_gas);
  } else {
    UpstreamGas intake_gas(m.cv_in, m.t_intake), exhaust_gas(m.cv_exh, m.t_exhaust);
    gas_exchange(m, m.p_cyl, m.p_intake, m.p_exhaust, intake_gas, exhaust_gas, cylinder_gas);
  }
  m.dq_wall = wall_heat_loss(m.p_cyl, s.omega, s.temp, at_cycle);
  AngleCosines at_theta{};
  if (combustion.burning) {
    at_theta = combustion.theta == m.phi_cycle ? at_cycle
               : combustion.theta == s.phi     ? at_phi.cosines()
                                               : angle_cosines(combustion.theta);
  }
  m.dq_rad = radiative_loss(m.p_cyl, m.alpha, combustion, at_theta);
  m.dstate.rho = drho_dt(m);
  m.dstate.temp = dtemp_dt(m);
  m.dstate.omega = domega_dt(m);
  m.dstate.phi = dphi_dt(m);
}

}  // namespace motorlab
