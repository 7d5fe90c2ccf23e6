#include "model/model.h"

#include "model/func.h"

namespace motorlab {

// Mass balance per unit volume: (1/V) (inflows - outflows - rho dV/dt).
real drho_dt(const Model& m) {
  const real inv_volume = 1.0L / m.v_cyl;
  const real net_inflow = ((m.g_in + m.g_exh_back) - m.g_in_back) - m.g_exh;  // kg/s
  return (net_inflow - m.state.rho * piston_area * m.piston_speed) * inv_volume;
}

// Energy balance of the gas, with u = cv T: inflows bring the enthalpy of their source side,
// outflows leave with the cylinder's; combustion adds heat, the walls take it, the piston takes
// work p dV/dt.
real dtemp_dt(const Model& m) {
  const real inv_heat_capacity = 1.0L / (m.cv_cyl * m.state.rho * m.v_cyl);  // K/J
  const real power = (m.h_in - m.u_cyl) * m.g_in + (m.h_exh - m.u_cyl) * m.g_exh_back -
                     (m.h_cyl - m.u_cyl) * m.g_in_back - (m.h_cyl - m.u_cyl) * m.g_exh + m.dq_comb -
                     m.dq_wall - m.dq_rad - m.p_cyl * piston_area * m.piston_speed;  // W
  return power * inv_heat_capacity;
}

// The crankcase holds the air the engine breathes: the boost in the fresh-charge builds, the
// atmosphere as the fuel builds are reset.
real pressure_under_piston(const Model& m) {
  return m.p_amb;
}

// Torque balance with the reciprocating mass reduced to the crank: the net axial force (gas
// minus friction minus inertia) through the torque arm, less the load, over the angle-dependent
// reduced moment of inertia.
real domega_dt(const Model& m) {
  const real omega = m.state.omega;
  const real inertia_force = omega * omega * (m.d2x_dphi2 * m_recip);  // N
  const real axial_force =
      (m.p_cyl - pressure_under_piston(m)) * piston_area - m.f_fric - inertia_force;  // N
  const real torque = axial_force * m.torque_arm - m.options.load_torque;             // N m
  return torque / (m.torque_arm * m.dx_dphi * m_recip + j_crank);
}

real dphi_dt(const Model& m) {
  return m.state.omega;
}

}  // namespace motorlab
