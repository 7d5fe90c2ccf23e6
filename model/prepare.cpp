#include "model/prepare.h"

#include "model/func.h"
#include "model/model.h"

namespace motorlab {

// The order is part of the model: p_cyl, the gas properties and phi_cycle come before every
// sub-model that reads them (some read them from the record, not as arguments), hydro_flag and
// piston_speed before the friction, alpha before the radiation, and everything before the
// state equations.
void evaluate_model(Model& m) {
  const State& s = m.state;
  m.p_cyl = (s.rho * r_gas) * s.temp;
  m.cv_in = specific_heat_cv(m.t_intake);
  m.cv_exh = specific_heat_cv(m.t_exhaust);
  m.h_in = enthalpy(m.cv_in, m.t_intake);
  m.h_exh = enthalpy(m.cv_exh, m.t_exhaust);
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
  gas_exchange(m, m.p_cyl, m.p_intake, m.p_exhaust, m.t_intake, m.t_exhaust, s.temp, m.cv_cyl,
               m.cv_in, m.cv_exh);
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
