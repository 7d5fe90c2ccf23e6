// The fourth-order Runge-Kutta step, on a known ODE and on the engine.
#include "model/rks_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "model/func.h"
#include "model/prepare.h"
#include "run/run_driver.h"
#include "tests/run/stored_results.h"
#include "tests/support/quoted.h"
#include "variants/variants.h"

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

// The reference station's default experiment, just before its first step.
Model reference_start() {
  Model m;
  prepare_run(m, *find_variant("motorlab-8"), 0.0368L);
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

// Stage 1 of a step takes the derivatives of the previous final evaluation when nothing the
// evaluation reads has changed since. Whatever a caller changes between two steps, the step must
// come out as if stage 1 had evaluated afresh. The table below names every field of Model (and
// FieldsTileTheRecord checks that none is missing), so a field that the evaluation reads but the
// reuse does not compare is caught without trusting the model's own list of inputs.
struct Field {
  const char* name;
  std::size_t offset = 0, size = 0, align = 1;
  // Each changes the field (one element of an array) a little; none for the integrator's work,
  // which a step overwrites or which is the reuse itself.
  std::vector<std::function<void(Model&)>> perturbations;
};

real nudged(real x) {
  return x == 0.0L ? 1e-6L : x * (1.0L + 0x1p-20L);
}

template <class T>
std::size_t offset_of(T Model::*member) {
  static const Model probe;
  return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                  reinterpret_cast<const char*>(&probe));
}

template <class T>
concept real_array = requires {
  std::tuple_size<T>::value;
}
&&std::is_same_v<typename T::value_type, real>;

template <class T>
Field field(const char* name, T Model::*member) {
  Field f{name, offset_of(member), sizeof(T), alignof(T), {}};
  if constexpr (std::is_same_v<T, real>) {
    f.perturbations.push_back([member](Model& m) { m.*member = nudged(m.*member); });
  } else if constexpr (std::is_same_v<T, bool>) {
    f.perturbations.push_back([member](Model& m) { m.*member = !(m.*member); });
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    f.perturbations.push_back([member](Model& m) { m.*member += 1; });
  } else if constexpr (std::is_same_v<T, State>) {
    for (std::size_t i = 0; i < State::size(); ++i)
      f.perturbations.push_back([member, i](Model& m) { (m.*member)[i] = nudged((m.*member)[i]); });
  } else if constexpr (real_array<T>) {
    for (std::size_t i = 0; i < std::tuple_size_v<T>; ++i)
      f.perturbations.push_back([member, i](Model& m) { (m.*member)[i] = nudged((m.*member)[i]); });
  }
  return f;
}

// Also for the held reservoir gas: it is computed from t_intake and t_exhaust, whose
// perturbations cover it.
Field integrator_work(const char* name, auto Model::*member) {
  Field f = field(name, member);
  f.perturbations.clear();
  return f;
}

// The evaluation's cache of the cycle's start, part by part: the flags at its end leave padding
// inside it, which a copy need not carry, so it is padding here as between the record's fields.
// The 128-bit values are compared whole (an alignment below a real's says so to same_model).
std::vector<Field> cycle_shift_parts() {
  using crmath::AngleShift;
  using crmath::FixedAngle;
  const std::size_t at = offset_of(&Model::cycle_shift), fixed = at + offsetof(AngleShift, fixed);
  auto part = [](const char* name, std::size_t offset, std::size_t size, std::size_t align) {
    return Field{name, offset, size, align, {}};
  };
  constexpr std::size_t wide = sizeof(FixedAngle::sin_x);
  return {part("cycle_shift.c", at + offsetof(AngleShift, c), sizeof(real), alignof(real)),
          part("cycle_shift.sin_x", fixed + offsetof(FixedAngle, sin_x), wide, 8),
          part("cycle_shift.cos_x", fixed + offsetof(FixedAngle, cos_x), wide, 8),
          part("cycle_shift.sin_2x", fixed + offsetof(FixedAngle, sin_2x), wide, 8),
          part("cycle_shift.cos_2x", fixed + offsetof(FixedAngle, cos_2x), wide, 8),
          part("cycle_shift.flags", fixed + offsetof(FixedAngle, sin_x_neg),
               offsetof(FixedAngle, valid) + sizeof(bool) - offsetof(FixedAngle, sin_x_neg), 1)};
}

// The record's own fields; model_fields adds the cache's parts.
std::vector<Field> record_fields() {
  Field options = field("options", &Model::options);
  options.perturbations = {
      [](Model& m) {
        m.options.family =
            is_fresh_charge(m.options.family) ? Family::fuel_pressure : Family::valve_diameter;
      },
      [](Model& m) {
        m.options.factor_valve = m.options.factor_valve == FactorValve::intake
                                     ? FactorValve::exhaust
                                     : FactorValve::intake;
      },
      [](Model& m) { m.options.omega_initial = nudged(m.options.omega_initial); },
      [](Model& m) { m.options.load_torque = nudged(m.options.load_torque); },
      [](Model& m) { m.options.diameter_default = nudged(m.options.diameter_default); },
      [](Model& m) { m.options.intake_plate_set = !m.options.intake_plate_set; },
      [](Model& m) { m.options.exhaust_plate_set = !m.options.exhaust_plate_set; },
  };
  return {options,
          field("phi_cycle", &Model::phi_cycle),
          field("g_in", &Model::g_in),
          field("g_in_back", &Model::g_in_back),
          field("g_exh_back", &Model::g_exh_back),
          field("g_exh", &Model::g_exh),
          field("p_intake", &Model::p_intake),
          field("p_exhaust", &Model::p_exhaust),
          field("t_intake", &Model::t_intake),
          field("t_exhaust", &Model::t_exhaust),
          field("v_cyl", &Model::v_cyl),
          field("dq_comb", &Model::dq_comb),
          field("piston_speed", &Model::piston_speed),
          field("f_fric", &Model::f_fric),
          field("dx_dphi", &Model::dx_dphi),
          field("d2x_dphi2", &Model::d2x_dphi2),
          field("torque_arm", &Model::torque_arm),
          field("dq_wall", &Model::dq_wall),
          field("l_belt", &Model::l_belt),
          field("alpha", &Model::alpha),
          field("run_time", &Model::run_time),
          field("p_amb", &Model::p_amb),
          field("fuel_mass", &Model::fuel_mass),
          field("fresh_charge", &Model::fresh_charge),
          field("d_valve_in", &Model::d_valve_in),
          field("d_valve_exh", &Model::d_valve_exh),
          field("fresh_in_acc", &Model::fresh_in_acc),
          field("fresh_in_rate", &Model::fresh_in_rate),
          field("fresh_back_acc", &Model::fresh_back_acc),
          field("fresh_back_rate", &Model::fresh_back_rate),
          field("hydro_flag", &Model::hydro_flag),
          field("intake_flag", &Model::intake_flag),
          field("cv_cyl", &Model::cv_cyl),
          field("p_cyl", &Model::p_cyl),
          field("h_in", &Model::h_in),
          field("h_exh", &Model::h_exh),
          field("u_cyl", &Model::u_cyl),
          field("h_cyl", &Model::h_cyl),
          field("cv_in", &Model::cv_in),
          field("cv_exh", &Model::cv_exh),
          field("dq_rad", &Model::dq_rad),
          field("sample_counter", &Model::sample_counter),
          field("p_ring_el", &Model::p_ring_el),
          field("h_ring", &Model::h_ring),
          field("p_ring_gas", &Model::p_ring_gas),
          field("k_hydro", &Model::k_hydro),
          field("mu_bound", &Model::mu_bound),
          field("dstate", &Model::dstate),
          field("state", &Model::state),
          integrator_work("state_start", &Model::state_start),
          field("step", &Model::step),
          field("response_max", &Model::response_max),
          integrator_work("k_stage", &Model::k_stage),
          integrator_work("last_evaluation", &Model::last_evaluation),
          integrator_work("reservoirs", &Model::reservoirs)};
}

std::vector<Field> model_fields() {
  std::vector<Field> fields = record_fields();
  for (const Field& f : cycle_shift_parts())
    fields.push_back(f);
  return fields;
}

std::vector<Field> fields_by_offset() {
  std::vector<Field> fields = model_fields();
  std::sort(fields.begin(), fields.end(),
            [](const Field& a, const Field& b) { return a.offset < b.offset; });
  return fields;
}

std::size_t aligned(std::size_t at, std::size_t align) {
  return (at + align - 1) / align * align;
}

// Every byte of Model belongs to a listed field or is padding the layout needs: a field added to
// Model and not to the table leaves a hole the size of at least its own alignment.
TEST(AdvanceStep, FieldsTileTheRecord) {
  const std::vector<Field> fields = fields_by_offset();
  std::size_t end = 0;
  for (const Field& f : fields) {
    EXPECT_EQ(f.offset, aligned(end, f.align)) << "a field before " << f.name << " is not listed";
    end = f.offset + f.size;
  }
  EXPECT_EQ(sizeof(Model), aligned(end, alignof(Model))) << "a field at the end is not listed";
}

// The bits of everything a step leaves, field by field (an x87 value in its ten bytes).
bool same_model(const Model& a, const Model& b) {
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  for (const Field& f : model_fields()) {
    const std::size_t unit = f.align == alignof(real) ? sizeof(real) : f.size;
    const std::size_t carried = f.align == alignof(real) ? 10 : f.size;
    for (std::size_t at = f.offset; at < f.offset + f.size; at += unit) {
      if (std::memcmp(pa + at, pb + at, carried) != 0) return false;
    }
  }
  return true;
}

std::size_t input_offset(const Model& m, const void* input) {
  return static_cast<std::size_t>(reinterpret_cast<const char*>(input) -
                                  reinterpret_cast<const char*>(&m));
}

std::array<bool, 4> regime(const Model& m) {
  return {intake_valve_area(m) > 0.0L, exhaust_valve_area(m) > 0.0L,
          combustion_phase(m.phi_cycle).burning, m.hydro_flag};
}

TEST(AdvanceStep, ReusedStageOneEqualsAFreshOneWhateverChangesBetweenSteps) {
  const std::vector<Field> fields = model_fields();
  // The padding bytes are changed too: a field hidden in them would show.
  std::vector<std::size_t> padding;
  {
    const std::vector<Field> sorted = fields_by_offset();
    std::size_t end = 0;
    for (const Field& f : sorted) {
      for (std::size_t at = end; at < f.offset; ++at)
        padding.push_back(at);
      end = f.offset + f.size;
    }
  }
  std::set<std::size_t> moved_an_input;  // offsets of inputs whose change moved a step
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    Model m;
    prepare_run(m, v, parse_real(v.default_factor_text, NumberFormat{','}));
    for (int step = 0; m.state.phi * degrees_per_radian < 5040.0L; ++step) {
      advance_step(m);
      Model unperturbed = m;
      advance_step(unperturbed);
      // Every 50th step, and every step in which a valve, the combustion window or the rings'
      // lubrication changes over: what an evaluation reads differs most between its stages there.
      if (step % 50 != 0 && regime(m) == regime(unperturbed)) continue;
      const auto check = [&](const std::function<void(Model&)>& perturb, const char* what) {
        Model reused = m;
        perturb(reused);
        Model afresh = reused;
        afresh.last_evaluation.valid = false;
        advance_step(reused);
        advance_step(afresh);
        EXPECT_TRUE(same_model(reused, afresh)) << what << " changed at step " << step;
        if (!same_model(afresh, unperturbed)) return true;
        return false;
      };
      for (const Field& f : fields) {
        for (std::size_t e = 0; e < f.perturbations.size(); ++e) {
          if (!check(f.perturbations[e], f.name)) continue;
          // Which input it was, if it is one.
          Model probe = m;
          f.perturbations[e](probe);
          visit_evaluation_inputs(probe, [&](const auto& input) {
            const std::size_t at = input_offset(probe, &input);
            if (std::memcmp(&input, reinterpret_cast<const char*>(&m) + at, sizeof input) != 0) {
              moved_an_input.insert(at);
            }
          });
        }
      }
      for (std::size_t at : padding) {
        check([at](Model& p) { reinterpret_cast<unsigned char*>(&p)[at] ^= 1; }, "padding");
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
  // Every input was seen to matter somewhere, so a comparison that left it out would have failed.
  const Model probe;
  visit_evaluation_inputs(probe, [&](const auto& input) {
    EXPECT_TRUE(moved_an_input.contains(input_offset(probe, &input)))
        << "the input at byte " << input_offset(probe, &input) << " never moved a step";
  });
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

// Seven cycles of the reference station stepped here without the run driver, to the last bit of
// the stored run (21 digits identify an 80-bit value): any change that moves a bit fails here.
TEST(AdvanceStep, SevenCyclesReproduceTheStoredStateToTheLastBit) {
  const testing::StoredRun& stored = testing::stored_run("motorlab-8");
  Model m = reference_start();
  int steps = 0;
  while (m.state.phi * degrees_per_radian < 5040.0L) {
    advance_step(m);
    ++steps;
  }
  EXPECT_EQ(steps, stored.steps);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(digits21(m.state[i]), stored.state_21[i]) << i;
  EXPECT_EQ(digits21(m.p_cyl), stored.p_cyl_21);
}

// Faults raised by the x87 (as the model's arithmetic raises them) or by SSE arithmetic (as
// feraiseexcept and double arithmetic do) before a step are not the step's.
TEST(AdvanceStep, ClearsFlagsLeftFromOutsideTheModel) {
  const struct {
    const char* what;
    std::function<void()> raise;
  } cases[] = {
      {"SSE", [] { std::feraiseexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW); }},
      {"x87 division by zero",
       [] {
         volatile real zero = 0.0L;
         volatile real q = 1.0L / zero;
         (void)q;
       }},
      {"x87 invalid",
       [] {
         volatile real zero = 0.0L;
         volatile real q = zero / zero;
         (void)q;
       }},
      {"x87 overflow",
       [] {
         volatile real big = LDBL_MAX;
         volatile real p = big * big;
         (void)p;
       }},
  };
  for (const auto& c : cases) {
    Model m = reference_start();
    c.raise();
    ASSERT_NE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << c.what;
    EXPECT_NO_THROW(advance_step(m)) << c.what;
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << c.what;
  }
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
