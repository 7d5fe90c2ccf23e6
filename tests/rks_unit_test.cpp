// The fourth-order Runge-Kutta step, on a known ODE and on the engine.
#include "model/rks_unit.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "model/func.h"
#include "model/prepare.h"
#include "tests/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;
using testing::same_bits;

struct Oscillator {  // x'' = -x as a first-order system
  std::array<real, 2> v;
  static constexpr std::size_t size() { return 2; }
  real& operator[](std::size_t i) { return v[i]; }
  const real& operator[](std::size_t i) const { return v[i]; }
};

real error_after_one_unit(int steps) {
  Oscillator x{{1.0L, 0.0L}}, start{}, dxdt{};
  std::array<Oscillator, 4> k{};
  const real h = 1.0L / steps;
  for (int i = 0; i < steps; ++i) {
    rk4_step(x, start, k, h, [&]() -> const Oscillator& {
      dxdt = Oscillator{{x[1], -x[0]}};
      return dxdt;
    });
  }
  return fabsl(x[0] - cosl(1.0L)) + fabsl(x[1] + sinl(1.0L));
}

TEST(Rk4Step, IsOfFourthOrder) {
  const real coarse = error_after_one_unit(20);
  const real fine = error_after_one_unit(40);
  EXPECT_NEAR(static_cast<double>(log2l(coarse / fine)), 4.0, 0.05);
}

TEST(Rk4Step, ConstantDerivativeAddsStepTimesIt) {
  Oscillator x{{2.0L, -1.0L}}, start{};
  const Oscillator rate{{0.5L, 4.0L}};
  std::array<Oscillator, 4> k{};
  rk4_step(x, start, k, 0.25L, [&]() -> const Oscillator& { return rate; });
  EXPECT_EQ(x[0], 2.125L);
  EXPECT_EQ(x[1], 0.0L);
  EXPECT_EQ(start[0], 2.0L);
}

Model reference_start() {
  Model m;
  m.options = {Family::valve_diameter, FactorValve::intake, 300.0L, 17.1L, 0.0368L};
  reset_model(m);
  m.d_valve_in = 0.0368L;
  m.p_intake = m.p_amb;
  evaluate_model(m);
  return m;
}

// The derivatives the model gives at a state, evaluated on a copy.
State derivative_at(const Model& m, const State& s) {
  Model copy = m;
  copy.state = s;
  evaluate_model(copy);
  return copy.dstate;
}

State plus(const State& a, const State& b, real scale) {
  State r{};
  for (std::size_t i = 0; i < 4; ++i)
    r[i] = a[i] + b[i] * scale;
  return r;
}

TEST(AdvanceStep, StagesCombinationAndFinalEvaluation) {
  Model m = reference_start();
  const Model before = m;
  advance_step(m);

  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(same_bits(m.state_start[i], before.state[i]));
  // Stage 1 at the start, 2 and 3 at half increments, 4 at the full increment of stage 3.
  const State stage_states[] = {before.state, plus(before.state, m.k_stage[0], 0.5L),
                                plus(before.state, m.k_stage[1], 0.5L),
                                plus(before.state, m.k_stage[2], 1.0L)};
  for (int a = 0; a < 4; ++a) {
    const State d = derivative_at(before, stage_states[a]);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(same_bits(m.k_stage[a][i], m.step * d[i])) << "stage " << a + 1 << " " << i;
    }
  }
  for (std::size_t i = 0; i < 4; ++i) {
    const real combined =
        (((m.k_stage[1][i] * 2.0L + m.k_stage[0][i]) + m.k_stage[2][i] * 2.0L) + m.k_stage[3][i]) /
            6.0L +
        before.state[i];
    EXPECT_TRUE(same_bits(m.state[i], combined));
  }
  // The crank angle advances by the step times the weighted stage speeds.
  real w[4];
  for (int a = 0; a < 4; ++a)
    w[a] = stage_states[a].omega;
  EXPECT_TRUE(near_quoted((m.state.phi - before.state.phi) /
                              (m.step * (w[0] + 2.0L * w[1] + 2.0L * w[2] + w[3]) / 6.0L),
                          "1.000000000000000"));
  // dstate belongs to the new state, not to stage 4.
  const State d_new = derivative_at(before, m.state);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(same_bits(m.dstate[i], d_new[i]));
  EXPECT_EQ(m.step, 5e-5L);
}

TEST(AdvanceStep, FinalEvaluationEqualsTheNextStageOne) {
  Model m = reference_start();
  advance_step(m);
  const State final_derivative = m.dstate;
  advance_step(m);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(same_bits(m.k_stage[0][i], m.step * final_derivative[i]));
  }
}

// Stage 1 of a step takes the derivatives of the previous final evaluation; whatever a caller
// does between two steps, the step must come out as if stage 1 had evaluated afresh.
TEST(AdvanceStep, ReusingTheFinalEvaluationChangesNothing) {
  const auto step_afresh = [](Model& m) {
    m.last_evaluation.valid = false;
    advance_step(m);
  };
  const struct {
    const char* what;
    void (*between)(Model&);
  } cases[] = {
      {"nothing", [](Model&) {}},
      {"intake_flag cleared while the intake is open", [](Model& m) { m.intake_flag = false; }},
      {"intake pressure changed", [](Model& m) { m.p_intake = 90000.0L; }},
      {"alpha changed", [](Model& m) { m.alpha = 2.0L; }},
      {"derived values overwritten", [](Model& m) { m.dstate = {}, m.p_cyl = 0.0L; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model reused = reference_start();
    while (intake_valve_area(reused) == 0.0L)
      advance_step(reused);  // into the intake stroke
    Model afresh = reused;
    c.between(reused);
    c.between(afresh);
    advance_step(reused);
    step_afresh(afresh);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_TRUE(same_bits(reused.state[i], afresh.state[i]));
    EXPECT_EQ(reused.intake_flag, afresh.intake_flag);
    EXPECT_TRUE(same_bits(reused.alpha, afresh.alpha));
  }
}

// With both valves shut the gas mass rho V only changes by the integration error (about 1e-11
// a step); a lost or wrong term would move it by percents.
TEST(AdvanceStep, ConservesMassWithTheValvesShut) {
  Model m = reference_start();
  const real mass = m.state.rho * m.v_cyl;
  while (m.phi_cycle < 1.63L) {  // the exhaust opens at 1.658 rad; a step is about 0.015 rad
    advance_step(m);
    EXPECT_LT(fabsl(m.state.rho * m.v_cyl / mass - 1.0L), 1e-8L);
  }
  EXPECT_EQ(exhaust_valve_area(m), 0.0L);
}

TEST(AdvanceStep, TwoRunsOfTheSameStateAreBitIdentical) {
  Model a = reference_start(), b = reference_start();
  for (int i = 0; i < 2000; ++i) {
    advance_step(a);
    advance_step(b);
  }
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(same_bits(a.state[i], b.state[i]));
}

std::string digits21(real x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.21Lg", x);
  return text;
}

// Seven cycles from the reference reset, held against the state this model first gave, to the
// last bit (21 digits identify an 80-bit value): any change that moves a bit of a run fails here.
TEST(AdvanceStep, SevenCyclesReproduceTheStoredStateToTheLastBit) {
  Model m = reference_start();
  const real stop = 5040.0L * std::numbers::pi_v<real> / 180.0L;  // rad
  int steps = 0;
  while (m.state.phi < stop) {
    advance_step(m);
    ++steps;
  }
  EXPECT_EQ(steps, 5554);
  EXPECT_EQ(digits21(m.state.rho), "21.0963157393838673381");
  EXPECT_EQ(digits21(m.state.temp), "916.918883456760922313");
  EXPECT_EQ(digits21(m.state.omega), "281.243958580193507218");
  EXPECT_EQ(digits21(m.state.phi), "87.968908572183755798");
  EXPECT_EQ(digits21(m.p_cyl), "5551616.14829565129912");
}

TEST(AdvanceStep, ClearsFlagsLeftFromOutsideTheModel) {
  Model m = reference_start();
  std::feraiseexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  EXPECT_NO_THROW(advance_step(m));
}

TEST(FloatingPointFaults, MessagesInTheirPriority) {
  const struct {
    int raised;
    const char* message;
  } cases[] = {{FE_DIVBYZERO, "Floating point division by zero"},
               {FE_OVERFLOW, "Floating point overflow"},
               {FE_INVALID, "Invalid floating point operation"},
               {FE_INVALID | FE_OVERFLOW, "Floating point overflow"},
               {FE_INVALID | FE_OVERFLOW | FE_DIVBYZERO, "Floating point division by zero"},
               {FE_INVALID | FE_DIVBYZERO, "Floating point division by zero"}};
  for (const auto& c : cases) {
    clear_floating_point_faults();
    std::feraiseexcept(c.raised);
    try {
      throw_on_floating_point_faults();
      ADD_FAILURE() << "nothing thrown for " << c.message;
    } catch (const FloatingPointError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  clear_floating_point_faults();
  std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
  EXPECT_NO_THROW(throw_on_floating_point_faults()) << "inexact and underflow are not faults";
  clear_floating_point_faults();
}

}  // namespace
}  // namespace motorlab
