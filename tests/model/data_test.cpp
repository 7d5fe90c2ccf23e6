// The reset of each family and signum.
#include "model/data.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/quoted.h"

namespace motorlab {
namespace {

struct ResetCase {
  const char* label;
  ModelOptions options;
};

// The last number is the default diameter of the valve under study; it is zero in the rows whose
// factor is not a diameter, where the valve named is ignored too.
const ResetCase reset_cases[] = {
    {"intake diameter", {Family::valve_diameter, FactorValve::intake, 300.0L, 17.1L, 0.0368L}},
    {"exhaust diameter", {Family::valve_diameter, FactorValve::exhaust, 330.0L, 17.1L, 0.033L}},
    {"boost", {Family::boost, FactorValve::intake, 380.0L, 17.1L, 0.0L}},
    {"fuel temperature", {Family::fuel_temperature, FactorValve::intake, 300.0L, 20.1L, 0.0L}},
    {"fuel pressure", {Family::fuel_pressure, FactorValve::intake, 300.0L, 15.1L, 0.0L}},
};

// A model as a previous run may have left it, so that the reset has to restore everything.
Model used_model(const ModelOptions& options) {
  // These values differ from what a reset gives, so a field the reset skips shows up. Where a
  // family's reset must leave a field alone, the same values prove it: 123 for the intake
  // pressure, 3e6 for the maximum response, 1 for a diameter.
  Model m;
  m.options = options;
  m.alpha = 2.5L;
  m.hydro_flag = true;
  m.intake_flag = false;
  m.fresh_in_acc = m.fresh_back_acc = m.fresh_charge = 1.0L;
  m.response_max = 3e6L;
  m.p_intake = 123.0L;
  m.p_amb = 7.0L;
  m.fuel_mass = 1.0L;
  m.state = {9.0L, 9.0L, 9.0L, 99.0L};
  m.d_valve_in = m.d_valve_exh = 1.0L;
  return m;
}

TEST(ResetModel, RestoresEveryParameterAndTheInitialState) {
  for (const ResetCase& c : reset_cases) {
    SCOPED_TRACE(c.label);
    Model m = used_model(c.options);
    reset_model(m);
    // Decides which fields the reset owns: the two branches below expect different ones to be
    // restored or left as used_model set them.
    const bool fresh = is_fresh_charge(c.options.family);

    EXPECT_EQ(m.alpha, 0.0L);
    EXPECT_FALSE(m.hydro_flag);
    EXPECT_EQ(m.t_intake, 293.0L);
    EXPECT_EQ(m.t_exhaust, 293.0L);
    EXPECT_EQ(m.p_exhaust, 101000.0L);
    EXPECT_EQ(m.fuel_mass, 1.61e-5L);
    EXPECT_EQ(m.step, 5e-5L);
    EXPECT_EQ(m.k_hydro[0], 5.0L);
    EXPECT_EQ(m.k_hydro[1], m.k_hydro[0]);
    EXPECT_EQ(m.k_hydro[2], 3.0L);
    EXPECT_EQ(m.k_hydro[3], 1.0L);
    EXPECT_EQ(m.mu_bound[1], m.mu_bound[0]);
    EXPECT_EQ(m.mu_bound[0], 0.7L);
    EXPECT_EQ(m.p_ring_el, (std::array<real, 3>{155000.0L, 155000.0L, 1550000.0L}));
    EXPECT_EQ(m.h_ring, (std::array<real, 3>{0.0015L, 0.002L, 0.0039L}));
    // Compared exactly, so the terms are added in a fixed order: long double sums can differ in
    // the last bit when regrouped. The total is 0.0074 + 0.005 + 0.004 = 0.0164.
    EXPECT_EQ(m.l_belt, m.h_ring[0] + m.h_ring[1] + m.h_ring[2] + 0.005L + 0.004L);
    EXPECT_TRUE(testing::near_quoted(m.l_belt, "0.0164000000000000000"));
    EXPECT_EQ(m.state.rho, 1.742L);
    EXPECT_EQ(m.state.temp, 1200.0L);
    EXPECT_EQ(m.state.omega, c.options.omega_initial);
    EXPECT_EQ(m.state.phi, 1.22L);

    if (fresh) {
      EXPECT_EQ(m.p_amb, 101000.0L);
      EXPECT_TRUE(m.intake_flag);
      EXPECT_EQ(m.fresh_in_acc, 0.0L);
      EXPECT_EQ(m.fresh_back_acc, 0.0L);
      EXPECT_EQ(m.fresh_charge, 0.0L);
      EXPECT_EQ(m.p_intake, 123.0L) << "the intake pressure is the run driver's to set";
      EXPECT_EQ(m.response_max, 3e6L);
    } else {
      EXPECT_EQ(m.p_intake, 101000.0L);
      EXPECT_EQ(m.response_max, 0.0L);
      EXPECT_EQ(m.p_amb, 101000.0L) << "under the piston";
      EXPECT_FALSE(m.intake_flag) << "the fuel builds have no intake bookkeeping";
    }

    // Only the diameter being studied is reset. The first row expects 0.0368 for the intake and
    // the leftover 1 for the exhaust; the boost row expects 1 for both.
    const bool intake_factor =
        c.options.family == Family::valve_diameter && c.options.factor_valve == FactorValve::intake;
    const bool exhaust_factor = c.options.family == Family::valve_diameter &&
                                c.options.factor_valve == FactorValve::exhaust;
    EXPECT_EQ(m.d_valve_in, intake_factor ? c.options.diameter_default : 1.0L);
    EXPECT_EQ(m.d_valve_exh, exhaust_factor ? c.options.diameter_default : 1.0L);
  }
}

// The smallest denormals must still count as nonzero, which rules out a tolerance around zero.
TEST(Signum, GivesTheSignAndZeroForBothZeros) {
  const struct {
    real x, sign;
  } cases[] = {{0.0L, 0.0L},
               {-0.0L, 0.0L},
               {std::numeric_limits<real>::denorm_min(), 1.0L},
               {-std::numeric_limits<real>::denorm_min(), -1.0L},
               {12.4L, 1.0L},
               {-1e300L, -1.0L}};
  for (const auto& c : cases) {
    // Bits are compared because == holds -0 and +0 equal, and the result for -0 must be +0. The
    // label is narrowed to double, so the denormal rows print as zero.
    EXPECT_TRUE(testing::same_bits(signum(c.x), c.sign)) << static_cast<double>(c.x);
  }
}

}  // namespace
}  // namespace motorlab
