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
  m.v_cyl = cylinder_volume(s.phi);  // of the accumulated angle
  m.alpha = update_alpha(m.p_cyl, s.temp, m.v_cyl, m.phi_cycle, m.alpha, m.fuel_mass);
  m.dq_comb = heat_release_rate(m.phi_cycle, s.omega, m.fuel_mass);
  m.piston_speed = piston_velocity(s.omega, s.phi);
  m.f_fric = friction_force(m, m.piston_speed, m.p_cyl, s.phi);
  m.dx_dphi = piston_dx_dphi(s.phi);
  m.d2x_dphi2 = piston_d2x_dphi2(s.phi);
  m.torque_arm = crank_torque_arm(s.phi);
  gas_exchange(m, m.p_cyl, m.p_intake, m.p_exhaust, m.t_intake, m.t_exhaust, s.temp, m.cv_cyl,
               m.cv_in, m.cv_exh);
  m.dq_wall = wall_heat_loss(m.p_cyl, s.omega, s.temp, m.phi_cycle);
  m.dq_rad = radiative_loss(m.p_cyl, m.phi_cycle, m.alpha);
  m.dstate.rho = drho_dt(m);
  m.dstate.temp = dtemp_dt(m);
  m.dstate.omega = domega_dt(m);
  m.dstate.phi = dphi_dt(m);
}

}  // namespace motorlab
