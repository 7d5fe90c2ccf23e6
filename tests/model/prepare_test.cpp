// One evaluation of the whole model: the quantities at the initial state of a run, the exact
// claims, and the differences between the families.
#include "model/prepare.h"

#include <gtest/gtest.h>

#include <string>

#include "model/func.h"
#include "model/model.h"
#include "model/rks_unit.h"
#include "numeric/crmath.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;
using testing::same_bits;

constexpr ModelOptions reference{Family::valve_diameter, FactorValve::intake, 300.0L, 17.1L,
                                 0.0368L};

Model reset_station(const ModelOptions& options) {
  Model m;
  m.options = options;
  reset_model(m);
  if (is_fresh_charge(options.family)) m.p_intake = m.p_amb;
  return m;
}

TEST(EvaluateModel, InitialStateOfARun) {
  Model m = reset_station(reference);
  evaluate_model(m);
  const testing::QuotedCase cases[] = {
      {"p_cyl", m.p_cyl, "599944.8"},
      {"v_cyl", m.v_cyl, "2.0311692e-4"},
      {"piston_speed", m.piston_speed, "12.408195"},
      {"drho/dt", m.dstate.rho, "-603.86304"},
      {"alpha", m.alpha, "1.5358"},
      {"dq_comb", m.dq_comb, "1.049e4"},
      {"dq_wall", m.dq_wall, "1436.57"},
      {"dq_rad", m.dq_rad, "1048.50"},
      {"f_fric", m.f_fric, "291.666"},
  };
  testing::expect_near_quoted(cases);
  EXPECT_TRUE(m.hydro_flag);
  EXPECT_EQ(m.g_in + m.g_in_back + m.g_exh + m.g_exh_back, 0.0L) << "both valves are shut";
  EXPECT_EQ(m.dstate.phi, m.state.omega);
}

// Both valves shut, the piston at rest: no mass can move.
TEST(EvaluateModel, DensityStandsStillAtADeadCentreWithTheValvesShut) {
  Model m = reset_station(reference);
  m.state.phi = 0.0L;
  evaluate_model(m);
  EXPECT_EQ(m.piston_speed, 0.0L);
  EXPECT_EQ(m.dstate.rho, 0.0L);
}

TEST(EvaluateModel, ShutValvesLeavePureCompressionWithHeat) {
  Model m = reset_station(reference);
  evaluate_model(m);
  const real expected =
      (m.dq_comb - m.dq_wall - m.dq_rad - m.p_cyl * piston_area * m.piston_speed) /
      (m.cv_cyl * m.state.rho * m.v_cyl);
  EXPECT_TRUE(near_quoted(m.dstate.temp / expected, "1.00000000000000"));
}

TEST(EvaluateModel, SameStateGivesTheSameBits) {
  Model m = reset_station(reference);
  m.state = {0.9L, 700.0L, 310.0L, 7.0L};  // intake open
  m.alpha = 1.4L;
  Model again = m;
  evaluate_model(m);
  evaluate_model(again);
  const real* fields[][2] = {{&m.dstate.rho, &again.dstate.rho},
                             {&m.dstate.temp, &again.dstate.temp},
                             {&m.dstate.omega, &again.dstate.omega},
                             {&m.g_in, &again.g_in},
                             {&m.f_fric, &again.f_fric},
                             {&m.dq_wall, &again.dq_wall}};
  for (auto& f : fields)
    EXPECT_TRUE(same_bits(*f[0], *f[1]));
  EXPECT_GT(m.g_in + m.g_in_back, 0.0L);
}

TEST(EvaluateModel, AlphaKeepsItsValueOutsideTheCombustionWindow) {
  Model m = reset_station(reference);
  EXPECT_EQ(m.alpha, 0.0L);
  m.state.phi = 6.0L;
  evaluate_model(m);
  EXPECT_EQ(m.alpha, 0.0L);
  m.alpha = 1.7L;
  evaluate_model(m);
  EXPECT_EQ(m.alpha, 1.7L);
}

real domega_of(const ModelOptions& options, real p_amb) {
  Model m = reset_station(options);
  m.p_amb = p_amb;
  m.p_intake = 101000.0L;
  evaluate_model(m);
  return m.dstate.omega;
}

TEST(CrankshaftEquation, PressureUnderThePistonAndLoadPerFamily) {
  const ModelOptions motorlab_1{Family::fuel_temperature, FactorValve::intake, 300.0L, 17.1L, 0.0L};
  const ModelOptions motorlab_2{Family::fuel_temperature, FactorValve::intake, 300.0L, 20.1L, 0.0L};
  const ModelOptions boost{Family::boost, FactorValve::intake, 300.0L, 17.1L, 0.0L};
  EXPECT_TRUE(same_bits(domega_of(reference, 101000.0L), domega_of(motorlab_1, 101000.0L)));

  Model m = reset_station(motorlab_2);
  evaluate_model(m);
  const real divisor = m.torque_arm * m.dx_dphi * m_recip + j_crank;
  EXPECT_TRUE(
      near_quoted((domega_of(motorlab_1, 101000.0L) - m.dstate.omega) * divisor, "3.00000000000"));

  Model b = reset_station(boost);
  b.p_amb = 0.1L * 1000000.0L;
  EXPECT_EQ(pressure_under_piston(b), 100000.0L);
  EXPECT_EQ(pressure_under_piston(reset_station(motorlab_1)), 101000.0L);
  // A fuel build breathes what an experiment holds p_amb at, like a boosted one.
  EXPECT_FALSE(same_bits(domega_of(motorlab_1, 0.0L), domega_of(motorlab_1, 101000.0L)));
}

TEST(FloatingPointFaults, NoFuelDividesByZeroAtTheFirstEvaluation) {
  const ModelOptions fuel{Family::fuel_pressure, FactorValve::intake, 300.0L, 15.1L, 0.0L};
  Model m = reset_station(fuel);
  m.fuel_mass = 0.0L;
  try {
    evaluate_model_checked(m);
    FAIL() << "no fault raised";
  } catch (const FloatingPointError& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
  Model stepped = reset_station(fuel);
  stepped.fuel_mass = 0.0L;
  EXPECT_THROW(advance_step(stepped), FloatingPointError);
}

}  // namespace
}  // namespace motorlab

namespace motorlab {
namespace {

// The evaluation as the sub-models read on their own: every angle function called with its bare
// angle, every power through real_power. The shared sines, cosines and logarithms of
// evaluate_model must give exactly these bits.
void evaluate_plainly(Model& m) {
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
  m.v_cyl = cylinder_volume(s.phi);
  m.alpha = update_alpha(m.p_cyl, s.temp, m.v_cyl, m.phi_cycle, m.alpha, m.fuel_mass);
  m.dq_comb = heat_release_rate(m.phi_cycle, s.omega, m.fuel_mass);
  m.piston_speed = piston_velocity(s.omega, s.phi);
  m.f_fric = friction_force(m, m.piston_speed, m.p_cyl, crmath::sin(s.phi));
  m.dx_dphi = piston_dx_dphi(s.phi);
  m.d2x_dphi2 = piston_d2x_dphi2(s.phi);
  m.torque_arm = crank_torque_arm(s.phi);
  gas_exchange(m, m.p_cyl, m.p_intake, m.p_exhaust, m.t_intake, m.t_exhaust, s.temp, m.cv_cyl,
               m.cv_in, m.cv_exh);
  m.dq_wall = wall_heat_loss(m.p_cyl, s.omega, s.temp, m.phi_cycle);
  m.dq_rad = radiative_loss(m.p_cyl, m.phi_cycle, m.alpha);
  m.dstate = {drho_dt(m), dtemp_dt(m), domega_dt(m), dphi_dt(m)};
}

TEST(EvaluateModel, SharedTrigonometryGivesThePlainBits) {
  Model m = reset_station(reference);
  evaluate_model(m);
  for (int i = 0; i < 6000; ++i) {  // a whole run's states, every cycle angle several times
    advance_step(m);
    Model plain = m;
    evaluate_plainly(plain);
    Model fast = m;
    evaluate_model(fast);
    const real fields[][2] = {{fast.dstate.rho, plain.dstate.rho},
                              {fast.dstate.temp, plain.dstate.temp},
                              {fast.dstate.omega, plain.dstate.omega},
                              {fast.alpha, plain.alpha},
                              {fast.dq_rad, plain.dq_rad},
                              {fast.dq_wall, plain.dq_wall},
                              {fast.f_fric, plain.f_fric},
                              {fast.g_in, plain.g_in},
                              {fast.g_in_back, plain.g_in_back},
                              {fast.g_exh, plain.g_exh},
                              {fast.g_exh_back, plain.g_exh_back}};
    for (const auto& f : fields)
      ASSERT_TRUE(same_bits(f[0], f[1])) << "step " << i;
  }
}

// What one step gives: the state and the flows it ends with, or the fault it ends in.
struct StepResult {
  std::string fault;
  State state{};
  real g_in = 0, g_in_back = 0, g_exh = 0, g_exh_back = 0;
};
StepResult step(Model& m) {
  try {
    advance_step(m);
  } catch (const FloatingPointError& e) {
    return {.fault = e.what()};
  }
  return {.fault = "",
          .state = m.state,
          .g_in = m.g_in,
          .g_in_back = m.g_in_back,
          .g_exh = m.g_exh,
          .g_exh_back = m.g_exh_back};
}
bool same_step(const StepResult& a, const StepResult& b) {
  bool same = a.fault == b.fault && same_bits(a.g_in, b.g_in) &&
              same_bits(a.g_in_back, b.g_in_back) && same_bits(a.g_exh, b.g_exh) &&
              same_bits(a.g_exh_back, b.g_exh_back);
  for (std::size_t i = 0; i < State::size(); ++i)
    same = same && same_bits(a.state[i], b.state[i]);
  return same;
}

// The reservoirs' gas is held from one evaluation to the next. Temperatures changed in the middle
// of a run, and the reset between runs, give the bits (and the faults) of a model that never held
// any; so do temperatures outside the range where the gas is held, at every step.
TEST(EvaluateModel, HeldReservoirGasFollowsTheTemperatures) {
  const struct {
    const char* what;
    real t_intake, t_exhaust;
    const char* fault;  // the first fault of the changed run, "" for none
  } cases[] = {
      {"a warmer intake", 330.0L, 293.0L, ""},
      {"a hot exhaust", 293.0L, 900.0L, ""},
      {"both", 250.0L, 600.0L, ""},
      // Gas this hot flowing back into the cylinder soon ruins its state.
      {"an exhaust at the top of the held range", 293.0L, 1.0e5L,
       "Invalid floating point operation"},
      {"an exhaust above it", 293.0L, 2.0e5L, "Floating point division by zero"},
      {"an intake below absolute zero", -1.0L, 293.0L, "Invalid floating point operation"},
      {"an exhaust at absolute zero", 293.0L, 0.0L, "Floating point division by zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = reset_station(reference);
    evaluate_model_checked(m);
    for (int i = 0; i < 1200; ++i)  // into the second cycle: the gas has been held for a while
      advance_step(m);
    m.t_intake = c.t_intake;
    m.t_exhaust = c.t_exhaust;
    Model never_held = m;
    never_held.reservoirs = Model::Reservoirs{};
    std::string first_fault;
    for (int i = 0; i < 900 && first_fault.empty(); ++i) {  // a whole cycle: every flow
      const StepResult held = step(m);
      const StepResult fresh = step(never_held);
      ASSERT_TRUE(same_step(held, fresh)) << "step " << i;
      first_fault = held.fault;
    }
    EXPECT_EQ(first_fault, c.fault);
    if (!first_fault.empty()) {  // and again at the step after, as the plain evaluation faults
      EXPECT_EQ(step(m).fault, step(never_held).fault);
    }

    // The next run resets the temperatures.
    Model next = m;
    next.options = reference;
    reset_model(next);
    next.p_intake = next.p_amb;
    Model fresh = reset_station(reference);
    evaluate_model_checked(next);
    evaluate_model_checked(fresh);
    for (int i = 0; i < 900; ++i)
      ASSERT_TRUE(same_step(step(next), step(fresh))) << "next run, step " << i;
  }
}

}  // namespace
}  // namespace motorlab
