// The Wiebe heat release and the excess-air ratio.
#include <gtest/gtest.h>

#include "model/func.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;

// Shared by the tests below as the charge per cycle. Heat rate is wiebe_rate times mass times
// 4.27e7 / 1.03, so at 0.5 it is 207.26 × 667.4 J, about 1.3833e5.
constexpr real fuel_mass = 1.61e-5L;  // kg, the reset value

TEST(Combustion, QuotedValues) {
  const testing::QuotedCase cases[] = {
      {"y at phi_cycle 0", burn_progress(window_angle(0.0L)), "0.00831455"},
      {"dq at phi_cycle 0", heat_release_rate(0.0L, 300.0L, fuel_mass), "4.570e5"},
      {"y at 0.5", burn_progress(window_angle(0.5L)), "0.272975"},
      {"wiebe rate at 0.5", wiebe_rate(300.0L, burn_progress(window_angle(0.5L))), "207.26"},
      {"dq at 0.5", heat_release_rate(0.5L, 300.0L, fuel_mass), "1.3833e5"},
      {"wiebe rate at the window end", wiebe_rate(300.0L, burn_progress(combustion_end)),
       "1.22172"},
      {"y at the initial angle", burn_progress(window_angle(1.22L)), "0.654086"},
  };
  testing::expect_near_quoted(cases);
  // Angle 0 moves on by one whole cycle, so a window that straddles the cycle's end becomes one
  // unbroken interval.
  EXPECT_EQ(window_angle(0.0L), 12.566372L);
  EXPECT_TRUE(near_quoted(burn_progress(combustion_end), "1.000000000000000"));
}

// Both bounds are inclusive, and nextafterl takes the closest representable neighbour, so even a
// one-bit shift of a bound fails. 1.8 becomes 14.366372, still inside; 1.875 becomes 14.441372,
// just past the end.
TEST(Combustion, WindowBoundsBelongToIt) {
  const struct {
    real phi_cycle;
    bool inside;
  } cases[] = {{nextafterl(combustion_start, 0.0L), false},
               {combustion_start, true},
               {12.56L, true},
               {0.0L, true},
               {1.8L, true},
               {1.875L, false},
               {3.141593L, false},  // not shifted
               {6.0L, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(combustion_window(window_angle(c.phi_cycle)), c.inside)
        << static_cast<double>(c.phi_cycle);
  }
  // combustion_end is already on the shifted scale, so it goes in without window_angle.
  EXPECT_TRUE(combustion_window(combustion_end));
  EXPECT_FALSE(combustion_window(nextafterl(combustion_end, 20.0L)));
}

TEST(Combustion, NothingHappensOutsideTheWindow) {
  for (real phi_cycle : {3.141593L, 1.9L, 6.0L, 12.5L}) {
    EXPECT_EQ(heat_release_rate(phi_cycle, 300.0L, fuel_mass), 0.0L);
    // Outside the window the alpha passed in, here 1.25, must come back unchanged.
    EXPECT_EQ(update_alpha(599944.8L, 1200.0L, 2e-4L, phi_cycle, 1.25L, fuel_mass), 1.25L);
  }
}

// Progress is zero at the start bound, hence no heat, yet the bound counts as inside, so the old
// alpha of 0 must be replaced.
TEST(Combustion, WindowStartReleasesNothingButRefreshesAlpha) {
  EXPECT_EQ(heat_release_rate(combustion_start, 300.0L, fuel_mass), 0.0L);
  EXPECT_NE(update_alpha(599944.8L, 1200.0L, 2e-4L, combustion_start, 0.0L, fuel_mass), 0.0L);
}

// One pass through the window releases 1 - exp(-6.908) of the fuel's heat whatever the speed,
// since the crank angle advances at omega.
TEST(Combustion, OnePassReleasesTheWiebeFraction) {
  const real full_heat = fuel_mass * 4.27e7L / 1.03L;  // J
  for (real omega : {150.0L, 300.0L, 420.0L}) {
    constexpr int n = 400000;
    const real dtheta = combustion_length / n;
    real heat = 0.0L;
    for (int i = 0; i < n; ++i) {  // midpoint rule in the crank angle, dt = dtheta / omega
      const real theta = combustion_start + (i + 0.5L) * dtheta;
      // heat_release_rate shifts the angle itself, so an angle past the cycle's end is folded back
      // first.
      const real phi_cycle = theta >= cycle_period ? theta - cycle_period : theta;
      heat += heat_release_rate(phi_cycle, omega, fuel_mass) * dtheta / omega;
    }
    EXPECT_TRUE(near_quoted(heat / full_heat, "0.9990")) << static_cast<double>(omega);
  }
}

}  // namespace
}  // namespace motorlab
