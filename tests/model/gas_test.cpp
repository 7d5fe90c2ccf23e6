// Properties of the working gas and the orifice flow function.
#include <gtest/gtest.h>

#include "model/func.h"
#include "numeric/crmath.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;

TEST(GasProperties, QuotedValues) {
  const testing::QuotedCase cases[] = {
      {"cv(293 K)", specific_heat_cv(293.0L), "777.922441"},
      {"cv(1200 K)", specific_heat_cv(1200.0L), "916.343232"},
      {"cv(2000 K)", specific_heat_cv(2000.0L), "982.232"},
      {"k(293 K)", isentropic_exponent(specific_heat_cv(293.0L)), "1.368931"},
      {"k(1200 K)", isentropic_exponent(specific_heat_cv(1200.0L)), "1.313201"},
      {"h", enthalpy(777.922441L, 293.0L), "312022.28"},
      {"u", internal_energy(777.922441L, 293.0L), "227931.28"},
      {"h - u = R T", enthalpy(777.922441L, 293.0L) - internal_energy(777.922441L, 293.0L),
       "84091.0000"},
      {"critical ratio, k = 1.4", critical_pressure_ratio(1.4L), "0.528281788"},
      {"critical ratio, k = 1.368931", critical_pressure_ratio(1.368931L), "0.5335714"},
      {"choked, k = 1.368931", flow_function(1.0L, 0.1L, 1.368931L), "0.6794298"},
      {"subcritical, k = 1.4, beta 0.9", flow_function(1e5L, 0.9e5L, 1.4L), "0.422580864"},
  };
  testing::expect_near_quoted(cases);
}

TEST(FlowFunction, ChokedValueBelowTheCriticalRatio) {
  for (real beta : {0.0L, 0.1L, 0.3L, 0.5L, 0.528L}) {
    EXPECT_TRUE(near_quoted(flow_function(1e5L, beta * 1e5L, 1.4L), "0.684731456"))
        << static_cast<double>(beta);
  }
}

TEST(FlowFunction, ExactlyZeroAtEqualPressures) {
  for (real p : {1.0L, 101000.0L, 5e6L})
    EXPECT_EQ(flow_function(p, p, 1.35L), 0.0L);
}

TEST(FlowFunction, BranchesMeetAtTheCriticalRatio) {
  const real k = 1.368931L;
  const real beta_cr = critical_pressure_ratio(k);
  const real below = flow_function(1.0L, nextafterl(beta_cr, 0.0L), k);
  const real at = flow_function(1.0L, beta_cr, k);
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(below), 1e-9);
  // The subcritical branch is largest at the critical ratio.
  EXPECT_LT(flow_function(1.0L, beta_cr + 0.05L, k), at);
}

// A held gas decides the branch without the critical ratio when the pressure ratio is clearly
// above it: for every k from just above 1 to 2 the critical ratio stays below that threshold, and
// the flow has the bits of the plain form on both sides of it and of the critical ratio.
TEST(FlowFunction, AHeldGasGivesTheBitsOfThePlainFormAroundTheCriticalRatio) {
  for (real k = 1.0001L; k < 2.0L; k += 0.0123L) {
    EXPECT_LT(critical_pressure_ratio(k), 0.6066L) << static_cast<double>(k);
    const real cv = r_gas / (k - 1.0L);
    const real beta_cr = critical_pressure_ratio(isentropic_exponent(cv));
    for (real beta : {0.0L, 0.3L, nextafterl(beta_cr, 0.0L), beta_cr, nextafterl(beta_cr, 1.0L),
                      0.6L, nextafterl(0.61L, 0.0L), 0.61L, 0.8L, 1.0L}) {
      UpstreamGas gas(cv, 900.0L);
      const real held = flow_function(gas, 2e5L, beta * 2e5L);
      const real plain = flow_function(2e5L, beta * 2e5L, isentropic_exponent(cv));
      EXPECT_EQ(bits_of(held), bits_of(plain))
          << static_cast<double>(k) << " " << static_cast<double>(beta);
    }
  }
}

TEST(RealPower, ZeroBaseGivesZeroWithoutALogarithm) {
  EXPECT_EQ(real_power(0.0L, 0.114L), 0.0L);
  EXPECT_EQ(real_power(8.0L, 1.0L / 3.0L), crmath::exp(1.0L / 3.0L * crmath::log(8.0L)));
}

}  // namespace
}  // namespace motorlab
