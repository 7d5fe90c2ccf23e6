// The sub-models of the engine: one section each for the crank train, the working gas and the
// orifice flow, the valves and gas exchange, combustion, wall heat and piston friction.
//
// All are written to be read against their formulas in docs/model.md (a section per sub-model);
// the order of every sum and product is the one given there, because results are defined to the
// last bit of the 80-bit type.
#pragma once

#include <utility>

#include "model/data.h"
#include "numeric/crmath.h"

namespace motorlab {

// b^e for a non-integer exponent, as exp(e ln b); 0 to a positive power is 0 without ln(0).
real real_power(real base, real exponent);
// Two powers of one base from a single logarithm: the same bits as two real_power calls.
std::pair<real, real> real_powers(real base, real e1, real e2);

// ---- Crank train kinematics and cylinder geometry ---------------------------------------------

inline constexpr real pi0 = 3.141593L;       // the model's pi; every angle is formed from it
inline constexpr real crank_radius = 0.04L;  // m (stroke 0.08 m)
inline constexpr real rod_ratio = 0.29411764705882352941L;  // crank radius / rod length, 5/17
inline constexpr real bore = 0.085L;                        // m
inline constexpr real piston_area = 0.00567450235625L;      // m2, pi0 * bore^2 / 4
inline constexpr real v_comp = 2.47e-5L;                    // m3, volume at top dead centre
inline constexpr real cycle_period = 12.566372L;            // rad, 720 degrees = 4 * pi0
inline constexpr real land_1_2 = 0.005L;                    // m, land between rings 1 and 2
inline constexpr real land_2_3 = 0.004L;                    // m, land between rings 2 and 3
inline constexpr real stroke = 2.0L * crank_radius;         // m
static_assert(rod_ratio == 5.0L / 17.0L);
static_assert(stroke == 0.08L);

// Pa, the atmosphere: the ambient pressure before a boost build sets its own, the exhaust
// reservoir's, the gas below the ring belt and the reference of the flame's radiation.
inline constexpr real p_atmosphere = 101000.0L;

// Of the fuel: its heat, and the divisor the heat release and the cycle report both apply to it.
inline constexpr real lower_heating_value = 4.27e7L;  // J/kg of fuel
inline constexpr real heat_divisor = 1.03L;

// Sines and cosines of an angle x and of 2x. One evaluation computes those of each angle once
// and hands them to every formula that needs them: the same bits as calling sin and cos there.
struct AngleCosines {
  real cos_x, cos_2x;
};
struct AngleTrig {
  real sin_x, cos_x, sin_2x, cos_2x;
  crmath::FixedAngle fixed;  // what those of another angle at a fixed distance come from
  constexpr AngleCosines cosines() const { return {cos_x, cos_2x}; }
};
AngleCosines angle_cosines(real x);
AngleTrig angle_trig(real x);
// Those of phi_cycle = cycle_angle(phi) (the bits of angle_cosines(phi_cycle)), from phi's; the
// cycle's start angle and its values stay in m.cycle_shift for the evaluations of the cycle.
AngleCosines cycle_angle_cosines(Model& m, real phi, real phi_cycle, const AngleTrig& at_phi);

real piston_travel(AngleCosines phi);                    // m from top dead centre
real cylinder_volume(AngleCosines phi);                  // m3
real cycle_angle(real phi);                              // rad within the current cycle
real piston_dx_dphi(const AngleTrig& phi);               // m/rad
real piston_d2x_dphi2(AngleCosines phi);                 // m/rad2
real crank_torque_arm(const AngleTrig& phi);             // m
real piston_velocity(real omega, const AngleTrig& phi);  // m/s
bool in_hydro_window(real phi_cycle);                    // rings lubricated hydrodynamically

// The same of a bare angle.
inline real piston_travel(real phi) {
  return piston_travel(angle_cosines(phi));
}
inline real cylinder_volume(real phi) {
  return cylinder_volume(angle_cosines(phi));
}
inline real piston_dx_dphi(real phi) {
  return piston_dx_dphi(angle_trig(phi));
}
inline real piston_d2x_dphi2(real phi) {
  return piston_d2x_dphi2(angle_cosines(phi));
}
inline real crank_torque_arm(real phi) {
  return crank_torque_arm(angle_trig(phi));
}
inline real piston_velocity(real omega, real phi) {
  return piston_velocity(omega, angle_trig(phi));
}

// ---- Working gas and orifice flow -------------------------------------------------------------

inline constexpr real r_gas = 287.0L;  // J/(kg K), every gas of the model

real specific_heat_cv(real temp);                    // J/(kg K)
real isentropic_exponent(real cv);                   // 1
real internal_energy(real cv, real temp);            // J/kg
real enthalpy(real cv, real temp);                   // J/kg
real critical_pressure_ratio(real k);                // 1
real flow_function(real p_up, real p_down, real k);  // 1

// Works out every part, as a gas held for many flows needs them.
void complete_upstream_gas(UpstreamGas& gas);
// The flow function from the gas's own parts (working out those its branch needs): the same bits
// as flow_function of the gas's exponent.
real flow_function(UpstreamGas& gas, real p_up, real p_down);  // 1

// ---- Valves and gas exchange ------------------------------------------------------------------

inline constexpr real seat_factor = 0.7071L;  // cos 45 degrees to four digits
inline constexpr real flow_coeff = 1.0L;      // effective area = geometric area

real intake_lift(real phi_cycle);         // m, 0 outside the intake window
real exhaust_lift(real phi_cycle);        // m, 0 outside the exhaust window
real intake_valve_area(const Model& m);   // m2; reads phi_cycle and the factor diameter
real exhaust_valve_area(const Model& m);  // m2; reads phi_cycle and the factor diameter
real valve_mass_flow(real area, real p_up, real p_down, real t_up, real cv_up);  // kg/s
real valve_mass_flow(real area, real p_up, real p_down, UpstreamGas& gas);       // kg/s

// Sets the four flows (and in the fresh-charge builds the published intake rates and
// intake_flag) from the pressures on both sides of each valve.
void gas_exchange(Model& m, real p_cyl, real p_intake, real p_exhaust, real t_intake,
                  real t_exhaust, real temp, real cv_cyl, real cv_in, real cv_exh);
// The same bits from the gas of each side, worked out as the flows need it: the cylinder's serves
// both valves.
void gas_exchange(Model& m, real p_cyl, real p_intake, real p_exhaust, UpstreamGas& intake,
                  UpstreamGas& exhaust, UpstreamGas& cylinder);

// ---- Combustion -------------------------------------------------------------------------------

inline constexpr real combustion_start = 12.550664035L;         // rad, 719.1 degrees
inline constexpr real combustion_length = 1.8892144038444444L;  // rad, 108.244 degrees
inline constexpr real combustion_end = 14.439878438844444L;     // rad, start + length
inline constexpr real wiebe_c = 6.908L;       // burned fraction at the end is 1 - exp(-6.908)
inline constexpr real wiebe_m = 0.114L;       // shape exponent
inline constexpr real wiebe_m1 = 1.114L;      // m + 1
inline constexpr real wiebe_cm1 = 7.695512L;  // c * (m + 1)

real window_angle(real phi_cycle);   // rad, shifted by one cycle below pi0
bool combustion_window(real theta);  // both ends belong to it
real burn_progress(real theta);      // y in [0, 1] inside the window

// Where one cycle angle stands in the combustion, worked out once per evaluation for the heat
// release, the excess air and the radiation.
struct CombustionPhase {
  bool burning = false;  // the window angle lies in the combustion window
  real theta = 0.0L;     // rad, the window angle
  real y_pow_m = 0.0L;   // y^0.114
  real unburned = 1.0L;  // exp(-6.908 y^1.114), one minus the burned fraction
};
CombustionPhase combustion_phase(real phi_cycle);

real wiebe_rate(real omega, const CombustionPhase& phase);  // 1/s, d(burned fraction)/dt
real wiebe_rate(real omega, real y);
real heat_release_rate(const CombustionPhase& phase, real omega, real fuel_mass);  // W
inline real heat_release_rate(real phi_cycle, real omega, real fuel_mass) {
  return heat_release_rate(combustion_phase(phi_cycle), omega, fuel_mass);
}
// New excess-air ratio; outside the window the old one is returned unchanged.
real update_alpha(real p_cyl, real temp, real v_cyl, const CombustionPhase& phase, real alpha,
                  real fuel_mass);
inline real update_alpha(real p_cyl, real temp, real v_cyl, real phi_cycle, real alpha,
                         real fuel_mass) {
  return update_alpha(p_cyl, temp, v_cyl, combustion_phase(phi_cycle), alpha, fuel_mass);
}

// ---- Wall heat transfer -----------------------------------------------------------------------

real heat_transfer_coeff(real p_cyl, real omega, real temp);  // W/(m2 K)
real heat_surface(AngleCosines angle);                        // m2
inline real heat_surface(real angle) {
  return heat_surface(angle_cosines(angle));
}
real convective_loss(real p_cyl, real omega, real temp, AngleCosines phi_cycle);  // W
inline real convective_loss(real p_cyl, real omega, real temp, real phi_cycle) {
  return convective_loss(p_cyl, omega, temp, angle_cosines(phi_cycle));
}
inline real wall_heat_loss(real p_cyl, real omega, real temp, AngleCosines phi_cycle) {
  return convective_loss(p_cyl, omega, temp, phi_cycle);
}
inline real wall_heat_loss(real p_cyl, real omega, real temp, real phi_cycle) {
  return convective_loss(p_cyl, omega, temp, phi_cycle);
}
// W; the flame temperature is fixed, so only pressure, excess air and the angle enter. `theta`
// holds the cosines of the window angle and is read only while burning.
real radiative_loss(real p_cyl, real alpha, const CombustionPhase& phase, AngleCosines theta);
real radiative_loss(real p_cyl, real phi_cycle, real alpha);

// ---- Piston friction (ring index 0 is the top ring, 2 the oil ring) ---------------------------

inline constexpr real oil_viscosity = 0.16L;  // Pa s

// The crank angle enters only through its sine, `sin_phi`.
real ring_friction_coeff(const Model& m, int ring, real piston_speed, real sin_phi);  // 1
real ring_friction_force(const Model& m, int ring, real piston_speed, real sin_phi);  // N
real skirt_friction_force(const Model& m, real piston_speed);                         // N
// Sets p_ring_gas and returns the total friction force, N, with the sign of piston_speed.
real friction_force(Model& m, real piston_speed, real p_cyl, real sin_phi);

}  // namespace motorlab
