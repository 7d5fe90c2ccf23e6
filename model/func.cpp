#include "model/func.h"

#include <array>
#include <cmath>

#include "numeric/crmath.h"

namespace motorlab {

real real_power(real base, real exponent) {
  return crmath::power(base, exponent);
}

std::pair<real, real> real_powers(real base, real e1, real e2) {
  const crmath::Powers p = crmath::powers(base, e1, e2);
  return {p.first, p.second};
}

// ---- Crank train kinematics and cylinder geometry ---------------------------------------------
// Two-harmonic slider-crank approximation, lambda = r / L.

// The functions of 2x come from the reduction of x: the bits of cos(2x) and sincos(2x).
AngleCosines angle_cosines(real x) {
  const crmath::Cosines c = crmath::cos_and_double(x);
  return {c.cos_x, c.cos_2x};
}

AngleTrig angle_trig(real x) {
  const crmath::AngleAndDouble t = crmath::sincos_and_double(x);
  return {t.sin_x, t.cos_x, t.sin_2x, t.cos_2x, t.fixed};
}

// The cycle angle is phi less the cycle's start, a value that changes once a cycle: from the
// second cycle on the subtraction is exact, and so is phi - phi_cycle, the start itself.
AngleCosines cycle_angle_cosines(Model& m, real phi, real phi_cycle, const AngleTrig& at_phi) {
  const real start = phi - phi_cycle;
  // Compared in the FPU: equal nonzero values have equal bits, and a zero start (the first
  // cycle's) takes no addition whichever its sign.
  if (m.cycle_shift.c != start) m.cycle_shift = crmath::angle_shift(start);
  const crmath::Cosines c =
      crmath::cos_and_double_of_difference(phi, at_phi.fixed, m.cycle_shift, phi_cycle);
  return {c.cos_x, c.cos_2x};
}

real piston_travel(AngleCosines phi) {
  return crank_radius * ((1.0L + rod_ratio * (1.0L - phi.cos_2x) / 4.0L) - phi.cos_x);
}

real cylinder_volume(AngleCosines phi) {
  return piston_travel(phi) * piston_area + v_comp;
}

real cycle_angle(real phi) {
  return phi - crmath::trunc(phi / cycle_period) * cycle_period;
}

real piston_dx_dphi(const AngleTrig& phi) {
  return crank_radius * (phi.sin_x + (rod_ratio / 2.0L) * phi.sin_2x);
}

real piston_d2x_dphi2(AngleCosines phi) {
  return crank_radius * (phi.cos_x + rod_ratio * phi.cos_2x);
}

// Not the rod-angle cosine: the model's own approximation (docs/model.md, Crank train), in which
// cos 2phi is quartered before it is subtracted and lambda enters to the first power.
real crank_torque_arm(const AngleTrig& phi) {
  const real d = 1.0L - rod_ratio * (1.0L - phi.cos_2x / 4.0L);
  return crank_radius * phi.sin_x * (1.0L + rod_ratio * phi.cos_x / d);
}

real piston_velocity(real omega, const AngleTrig& phi) {
  return (phi.sin_x + (rod_ratio / 2.0L) * phi.sin_2x) * (crank_radius * omega);
}

// Strictly between 45 and 630 degrees of the cycle.
bool in_hydro_window(real phi_cycle) {
  return 0.78539825L < phi_cycle && phi_cycle < 10.9955755L;
}

// ---- Working gas and orifice flow -------------------------------------------------------------

// Evaluated term by term, not by Horner's scheme.
real specific_heat_cv(real temp) {
  return 717.0L + 0.2223L * temp - 4.978e-5L * temp * temp + 2.469e-9L * temp * temp * temp;
}

real isentropic_exponent(real cv) {
  return r_gas / cv + 1.0L;
}

// cv at the gas temperature is taken as constant from 0 K: u = cv(T) T, not an integral.
real internal_energy(real cv, real temp) {
  return cv * temp;
}

real enthalpy(real cv, real temp) {
  return (cv + r_gas) * temp;
}

real critical_pressure_ratio(real k) {
  return real_power(2.0L / (k + 1.0L), k / (k - 1.0L));
}

namespace {

void work_out_common(UpstreamGas& gas) {
  if (gas.has_common) return;
  const real k = isentropic_exponent(gas.cv);
  gas.k = k;
  gas.ratio_base = 2.0L / (k + 1.0L);
  gas.sqrt_r_temp = sqrtl(r_gas * gas.temp);
  gas.has_common = true;
}

// The critical ratio and the choked flow are powers of one base, 2/(k + 1): its logarithm is
// taken once for both (real_power's bits, as in real_powers).
void work_out_critical(UpstreamGas& gas) {
  if (gas.has_critical) return;
  const real k = gas.k;
  if (gas.ratio_base == 0.0L) {
    gas.critical_ratio = real_power(gas.ratio_base, k / (k - 1.0L));
  } else {
    const crmath::LogAndPower lp = crmath::log_and_power(gas.ratio_base, k / (k - 1.0L));
    gas.ln_ratio_base = lp.log;
    gas.critical_ratio = lp.power;
  }
  gas.has_critical = true;
}

// The critical ratio (2/(k + 1))^(k/(k - 1)) falls from e^-1/2 = 0.60653 as k rises from 1 to
// (2/3)^2 at k = 2. For 1.0001 < k < 2 its computed value stays below 0.6066: the base and the
// exponent are rounded relatively by 2^-63 at most, which moves the product by at most
// 10^4 2^-63 and the power relatively by as much. So a flow at such a k whose pressure ratio is
// 0.61 or more is subcritical, whatever the critical ratio's bits; and its logarithm and power,
// which are left out then, cannot fault there.
bool surely_subcritical(const UpstreamGas& gas, real beta) {
  return 1.0001L < gas.k && gas.k < 2.0L && beta >= 0.61L;
}

void work_out_subcritical(UpstreamGas& gas) {
  if (gas.has_subcritical) return;
  const real k = gas.k;
  gas.exponent_2_k = 2.0L / k;
  gas.exponent_k1_k = (k + 1.0L) / k;
  gas.subcritical_factor = 2.0L * k / (k - 1.0L);
  gas.has_subcritical = true;
}

void work_out_choked(UpstreamGas& gas) {
  if (gas.has_choked) return;
  work_out_critical(gas);
  const real k = gas.k;
  const real exponent = 2.0L / (k - 1.0L);
  const real power = gas.ratio_base == 0.0L ? real_power(gas.ratio_base, exponent)
                                            : crmath::exp(exponent * gas.ln_ratio_base);
  gas.choked_flow = sqrtl(2.0L * k / (k + 1.0L) * power);
  gas.has_choked = true;
}

}  // namespace

void complete_upstream_gas(UpstreamGas& gas) {
  work_out_common(gas);
  work_out_critical(gas);
  work_out_subcritical(gas);
  work_out_choked(gas);
}

real flow_function(real p_up, real p_down, real k) {
  const real beta = p_down / p_up;
  if (beta >= critical_pressure_ratio(k)) {
    const auto [beta_2_k, beta_k1_k] = real_powers(beta, 2.0L / k, (k + 1.0L) / k);
    return sqrtl(2.0L * k / (k - 1.0L) * (beta_2_k - beta_k1_k));
  }
  // Choked: the maximum of the subcritical branch, whatever the downstream pressure.
  return sqrtl(2.0L * k / (k + 1.0L) * real_power(2.0L / (k + 1.0L), 2.0L / (k - 1.0L)));
}

real flow_function(UpstreamGas& gas, real p_up, real p_down) {
  work_out_common(gas);
  const real beta = p_down / p_up;
  if (surely_subcritical(gas, beta) || (work_out_critical(gas), beta >= gas.critical_ratio)) {
    work_out_subcritical(gas);
    const auto [beta_2_k, beta_k1_k] = real_powers(beta, gas.exponent_2_k, gas.exponent_k1_k);
    return sqrtl(gas.subcritical_factor * (beta_2_k - beta_k1_k));
  }
  work_out_choked(gas);
  return gas.choked_flow;
}

// ---- Valves and gas exchange ------------------------------------------------------------------

namespace {

constexpr real intake_opens = 5.8468536388888889L;    // rad, 335 degrees
constexpr real intake_closes = 10.559243138888889L;   // rad, 605 degrees
constexpr real exhaust_opens = 1.6580629722222222L;   // rad, 95 degrees
constexpr real exhaust_closes = 6.6322518888888889L;  // rad, 380 degrees
constexpr real intake_lift_limit = 0.0084L;           // m
constexpr real pi0_d_intake = 0.1156106224L;          // m, pi0 * 0.0368 for the fixed intake
constexpr real pi0_d_exhaust = 0.103672569L;          // m, pi0 * 0.033 for the fixed exhaust

// Lift polynomials in millimetres for phi_cycle in radians, highest power first.
constexpr std::array<real, 7> intake_lift_mm{-0.0311976L,   1.5364406L,     -30.8969383L,
                                             324.3224563L,  -1873.0703476L, 5645.2539786L,
                                             -6943.9479068L};
constexpr std::array<real, 8> exhaust_lift_mm{-0.00019297219L, -0.0147627L, 0.4467439L,
                                              -4.5056588L,     20.8630808L, -46.1999302L,
                                              47.3123027L,     -17.7105529L};

// Horner's scheme from the highest power.
template <std::size_t n>
real polynomial(const std::array<real, n>& coefficients, real x) {
  real p = coefficients[0];
  for (std::size_t i = 1; i < n; ++i)
    p = p * x + coefficients[i];
  return p;
}

// Curtain area of a 45-degree seat, from pi0 * d (m) and the lift (m).
real curtain_area(real pi0_d, real lift) {
  if (lift > 0.0L) return pi0_d * lift * seat_factor;
  return 0.0L;
}

}  // namespace

real intake_lift(real phi_cycle) {
  if (phi_cycle < intake_opens || phi_cycle > intake_closes) return 0.0L;
  real h = 0.001L * polynomial(intake_lift_mm, phi_cycle);
  if (h > intake_lift_limit) h = intake_lift_limit;
  return h;
}

// The exhaust lift has no limit.
real exhaust_lift(real phi_cycle) {
  if (phi_cycle < exhaust_opens || phi_cycle > exhaust_closes) return 0.0L;
  return 0.001L * polynomial(exhaust_lift_mm, phi_cycle);
}

real intake_valve_area(const Model& m) {
  const bool read = m.options.intake_plate_set || (m.options.family == Family::valve_diameter &&
                                                   m.options.factor_valve == FactorValve::intake);
  const real pi0_d = read ? pi0 * m.d_valve_in : pi0_d_intake;
  return curtain_area(pi0_d, intake_lift(m.phi_cycle));
}

real exhaust_valve_area(const Model& m) {
  const bool read = m.options.exhaust_plate_set || (m.options.family == Family::valve_diameter &&
                                                    m.options.factor_valve == FactorValve::exhaust);
  const real pi0_d = read ? pi0 * m.d_valve_exh : pi0_d_exhaust;
  return curtain_area(pi0_d, exhaust_lift(m.phi_cycle));
}

real valve_mass_flow(real area, real p_up, real p_down, real t_up, real cv_up) {
  const real k_up = isentropic_exponent(cv_up);
  return flow_coeff * area * flow_function(p_up, p_down, k_up) * p_up / sqrtl(r_gas * t_up);
}

real valve_mass_flow(real area, real p_up, real p_down, UpstreamGas& gas) {
  const real psi = flow_function(gas, p_up, p_down);  // works out sqrt_r_temp too
  return flow_coeff * area * psi * p_up / gas.sqrt_r_temp;
}

namespace {

enum class Upstream { intake, exhaust, cylinder };

// Inflowing gas carries the reservoir's temperature and cv, outflowing gas the cylinder's:
// `flow(area, p_up, p_down, side)` is the mass flow from the gas of that side. At equal pressures
// the flow is exactly 0 whichever branch is taken.
template <class Flow>
void exchange_gas(Model& m, real p_cyl, real p_intake, real p_exhaust, Flow&& flow) {
  // The flows are formed here and stored once: a value just stored to the record and read back
  // waits for the store.
  real g_in = 0.0L, g_in_back = 0.0L, g_exh = 0.0L, g_exh_back = 0.0L;
  const real a_in = intake_valve_area(m);
  const bool intake_open = a_in > 0.0L;
  if (intake_open) {
    if (p_intake > p_cyl) {
      g_in = flow(a_in, p_intake, p_cyl, Upstream::intake);
    } else {
      g_in_back = flow(a_in, p_cyl, p_intake, Upstream::cylinder);
    }
  }
  const real a_exh = exhaust_valve_area(m);
  if (a_exh > 0.0L) {
    if (p_exhaust >= p_cyl) {
      g_exh_back = flow(a_exh, p_exhaust, p_cyl, Upstream::exhaust);
    } else {
      g_exh = flow(a_exh, p_cyl, p_exhaust, Upstream::cylinder);
    }
  }
  m.g_in = g_in;
  m.g_in_back = g_in_back;
  m.g_exh = g_exh;
  m.g_exh_back = g_exh_back;
  if (is_fresh_charge(m.options.family)) {
    if (intake_open) m.intake_flag = true;
    m.fresh_in_rate = g_in;
    m.fresh_back_rate = -g_in_back;
  }
}

}  // namespace

void gas_exchange(Model& m, real p_cyl, real p_intake, real p_exhaust, real t_intake,
                  real t_exhaust, real temp, real cv_cyl, real cv_in, real cv_exh) {
  exchange_gas(m, p_cyl, p_intake, p_exhaust,
               [&](real area, real p_up, real p_down, Upstream side) {
                 switch (side) {
                   case Upstream::intake:
                     return valve_mass_flow(area, p_up, p_down, t_intake, cv_in);
                   case Upstream::exhaust:
                     return valve_mass_flow(area, p_up, p_down, t_exhaust, cv_exh);
                   case Upstream::cylinder:
                     break;
                 }
                 return valve_mass_flow(area, p_up, p_down, temp, cv_cyl);
               });
}

void gas_exchange(Model& m, real p_cyl, real p_intake, real p_exhaust, UpstreamGas& intake,
                  UpstreamGas& exhaust, UpstreamGas& cylinder) {
  exchange_gas(m, p_cyl, p_intake, p_exhaust,
               [&](real area, real p_up, real p_down, Upstream side) {
                 UpstreamGas& gas = side == Upstream::intake    ? intake
                                    : side == Upstream::exhaust ? exhaust
                                                                : cylinder;
                 return valve_mass_flow(area, p_up, p_down, gas);
               });
}

// ---- Combustion -------------------------------------------------------------------------------
// A Wiebe heat release in a fixed window around the firing top dead centre (cycle angle 0).

namespace {
constexpr real stoichiometric_air = 14.31L;  // kg of air per kg of fuel
}  // namespace

real window_angle(real phi_cycle) {
  if (phi_cycle < pi0) return phi_cycle + cycle_period;
  return phi_cycle;
}

bool combustion_window(real theta) {
  return combustion_start <= theta && theta <= combustion_end;
}

real burn_progress(real theta) {
  return (theta - combustion_start) / combustion_length;
}

namespace {

// y^m and y^(m + 1) from one logarithm: the bits of two separate real_power calls.
CombustionPhase wiebe_terms(real theta, real y) {
  const auto [y_pow_m, y_pow_m1] = real_powers(y, wiebe_m, wiebe_m1);
  return {.burning = true,
          .theta = theta,
          .y_pow_m = y_pow_m,
          .unburned = crmath::exp(-wiebe_c * y_pow_m1)};
}

}  // namespace

CombustionPhase combustion_phase(real phi_cycle) {
  const real theta = window_angle(phi_cycle);
  if (!combustion_window(theta)) return CombustionPhase{.theta = theta};
  return wiebe_terms(theta, burn_progress(theta));
}

real wiebe_rate(real omega, const CombustionPhase& phase) {
  return wiebe_cm1 * omega / combustion_length * phase.y_pow_m * phase.unburned;
}

real wiebe_rate(real omega, real y) {
  return wiebe_rate(omega, wiebe_terms(combustion_start + y * combustion_length, y));
}

real heat_release_rate(const CombustionPhase& phase, real omega, real fuel_mass) {
  if (!phase.burning) return 0.0L;
  return wiebe_rate(omega, phase) * (fuel_mass * lower_heating_value) / heat_divisor;
}

// All the gas in the cylinder is counted as air.
real update_alpha(real p_cyl, real temp, real v_cyl, const CombustionPhase& phase, real alpha,
                  real fuel_mass) {
  if (!phase.burning) return alpha;
  return (p_cyl * v_cyl / (temp * r_gas)) / (fuel_mass * stoichiometric_air);
}

// ---- Wall heat transfer -----------------------------------------------------------------------

namespace {
constexpr real t_wall_convection = 500.0L;  // K
constexpr real t_flame = 2400.0L;           // K
constexpr real t_wall_radiation = 450.0L;   // K
constexpr real radiation_constant = 5.76L;  // W/(m2 (100 K)^4)
constexpr real radiation_exchange = 0.85L;
constexpr real absorption_coeff = 6.904761904761905L;  // 145/21
constexpr real layer_offset = 0.0044444444444444444L;  // m, 1/225

constexpr real pow4(real x) {
  return x * x * x * x;
}
}  // namespace

real heat_transfer_coeff(real p_cyl, real omega, real temp) {
  return 0.000542L * real_power(p_cyl * p_cyl * temp, 1.0L / 3.0L) *
         ((1.45L + 0.0925L * omega * crank_radius) + 1.0L);
}

// One bore cross-section plus the uncovered liner; at top dead centre a fixed 0.0026 m2.
real heat_surface(AngleCosines angle) {
  const real s = piston_travel(angle);
  if (s > 0.0L) return pi0 * (bore * bore / 4.0L + bore * s);
  return 0.0026L;
}

real convective_loss(real p_cyl, real omega, real temp, AngleCosines phi_cycle) {
  return heat_transfer_coeff(p_cyl, omega, temp) * heat_surface(phi_cycle) *
         (temp - t_wall_convection);
}

// The surface is taken at the shifted angle theta, not at phi_cycle.
real radiative_loss(real p_cyl, real alpha, const CombustionPhase& phase, AngleCosines theta) {
  if (!phase.burning) return 0.0L;
  const real burned = 1.0L - phase.unburned;
  const real k =
      (p_cyl / p_atmosphere) / alpha * absorption_coeff * (0.2L * (1.0L - burned) + 0.03L);
  const real layer = stroke * (1.0L - theta.cos_x) / 2.0L + layer_offset;  // m
  const real eps = 1.0L - crmath::exp(-1.8L * k * layer);
  const real area = heat_surface(theta);
  return area * (pow4(t_flame / 100.0L) * (eps * radiation_exchange * radiation_constant)) *
         (1.0L - pow4(t_wall_radiation / t_flame) / eps);
}

real radiative_loss(real p_cyl, real phi_cycle, real alpha) {
  const CombustionPhase phase = combustion_phase(phi_cycle);
  if (!phase.burning) return 0.0L;
  return radiative_loss(p_cyl, alpha, phase, angle_cosines(phase.theta));
}

// ---- Piston friction --------------------------------------------------------------------------

namespace {
constexpr real p_below_belt = p_atmosphere;  // Pa
constexpr real skirt_film = 0.0003L;         // m, oil film at the skirt
constexpr real skirt_length = 0.0517L;       // m
}  // namespace

namespace {

// Of a ring with the gas pressure p_gas (Pa) behind it.
real ring_coeff(const Model& m, int ring, real piston_speed, real sin_phi, real p_gas) {
  if (ring == 2 || m.hydro_flag) {
    return m.k_hydro[ring] * sqrtl(oil_viscosity * fabsl(piston_speed) /
                                   ((m.p_ring_el[ring] + p_gas) * m.h_ring[ring]));
  }
  return m.mu_bound[ring] * (1.0L - fabsl(sin_phi));
}

real ring_force(const Model& m, int ring, real piston_speed, real sin_phi, real p_gas) {
  return signum(piston_speed) * ring_coeff(m, ring, piston_speed, sin_phi, p_gas) *
         (m.p_ring_el[ring] + p_gas) * pi0 * bore * m.h_ring[ring];
}

}  // namespace

real ring_friction_coeff(const Model& m, int ring, real piston_speed, real sin_phi) {
  return ring_coeff(m, ring, piston_speed, sin_phi, m.p_ring_gas[ring]);
}

real ring_friction_force(const Model& m, int ring, real piston_speed, real sin_phi) {
  return ring_force(m, ring, piston_speed, sin_phi, m.p_ring_gas[ring]);
}

// Newtonian shear of the skirt's oil film; carries the sign of the speed by itself.
real skirt_friction_force(const Model& m, real piston_speed) {
  return m.k_hydro[3] * oil_viscosity * (piston_speed / skirt_film) * pi0 * bore * skirt_length;
}

// Behind rings 1 and 2 the gas pressure is the cylinder's excess over the atmosphere, shared by
// the ring's place in the belt (without the atmosphere as a base); behind the oil ring it is the
// atmosphere's.
// (The pressures are used as formed, not read back from the record they are stored to.)
real friction_force(Model& m, real piston_speed, real p_cyl, real sin_phi) {
  real p_gas_1 = p_below_belt, p_gas_2 = p_below_belt;
  const real p_gas_3 = p_below_belt;
  if (p_cyl > p_below_belt) {
    const real q = (p_cyl - p_below_belt) / m.l_belt;  // Pa/m
    p_gas_1 = (m.l_belt - m.h_ring[0]) * q;
    p_gas_2 = (m.h_ring[2] + land_2_3) * q;
  }
  m.p_ring_gas = {p_gas_1, p_gas_2, p_gas_3};
  return ((ring_force(m, 0, piston_speed, sin_phi, p_gas_1) +
           ring_force(m, 1, piston_speed, sin_phi, p_gas_2)) +
          ring_force(m, 2, piston_speed, sin_phi, p_gas_3)) +
         skirt_friction_force(m, piston_speed);
}

}  // namespace motorlab
