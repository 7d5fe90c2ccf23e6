// Crank train kinematics and cylinder geometry.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "model/func.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;
using testing::same_bits;

// Checks the crank train functions of the crank angle: travel, its derivatives, torque arm, piston
// speed and cylinder volume. Quoted figures are joined by exact zeros at top dead centre and by a
// cross-check between two functions. The last tests cover the reduction of a running angle to one
// cycle and the window that switches the hydrodynamic flag.
TEST(Kinematics, QuotedValues) {
  // The volumes are tied to the travel: 0.08 of travel adds 4.5396e-4 to the 2.47e-5 at the top,
  // so 0.0314419 adds 1.7842e-4 and gives 2.0312e-4.
  const testing::QuotedCase cases[] = {
      {"volume at top dead centre", cylinder_volume(0.0L), "2.47e-5"},
      {"volume at pi0", cylinder_volume(pi0), "4.7866018850e-4"},
      {"volume at 1.22", cylinder_volume(1.22L), "2.0311692e-4"},
      {"travel at 1.22", piston_travel(1.22L), "0.0314419"},
      {"travel at pi0", piston_travel(pi0), "0.0800000000000"},
      {"dx/dphi at 1.22", piston_dx_dphi(1.22L), "0.0413607"},
      {"torque arm at 1.22", crank_torque_arm(1.22L), "0.0434075"},
      {"d2x/dphi2 at 0", piston_d2x_dphi2(0.0L), "0.0517647"},
      {"d2x/dphi2 at pi0", piston_d2x_dphi2(pi0), "-0.0282353"},
      {"piston speed at 300 rad/s, 1.22", piston_velocity(300.0L, 1.22L), "12.408195"},
      // 0.04 m up to the difference between pi0 and pi.
      {"dx/dphi at pi0/2", piston_dx_dphi(pi0 / 2.0L), "0.0400000"},
      {"torque arm at pi0/2", crank_torque_arm(pi0 / 2.0L), "0.0400000"},
  };
  testing::expect_near_quoted(cases);
}

TEST(Kinematics, ExactlyZeroAtTopDeadCentre) {
  EXPECT_EQ(piston_travel(0.0L), 0.0L);
  EXPECT_EQ(piston_dx_dphi(0.0L), 0.0L);
  EXPECT_EQ(crank_torque_arm(0.0L), 0.0L);
  EXPECT_EQ(piston_velocity(300.0L, 0.0L), 0.0L);
}

TEST(Kinematics, SpeedIsOmegaTimesTheTravelDerivative) {
  for (real phi : {0.3L, 1.22L, 2.9L, 4.0L, 11.5L}) {
    // The two sides may round differently, so they are compared within a tolerance and not bit by
    // bit.
    EXPECT_NEAR(static_cast<double>(piston_velocity(300.0L, phi)),
                static_cast<double>(300.0L * piston_dx_dphi(phi)), 1e-12);
  }
}

TEST(CycleAngle, ReducesByWholeCycles) {
  // One whole cycle is 4 * 3.141593 = 12.566372 and must reduce to 0, not stay at the period.
  EXPECT_EQ(cycle_angle(12.566372L), 0.0L);
  EXPECT_EQ(cycle_angle(1.22L), 1.22L);
  EXPECT_TRUE(near_quoted(cycle_angle(1.22L + 3.0L * cycle_period), "1.22000000000000000"));
}

TEST(HydroWindow, StrictlyBetween45And630Degrees) {
  // The edges are 45 * pi0 / 180 = 0.78539825 and 630 * pi0 / 180 = 10.9955755; both are outside,
  // and the next representable value inwards is inside.
  const struct {
    real phi_cycle;
    bool inside;
  } cases[] = {{0.0L, false},
               {0.78539825L, false},
               {nextafterl(0.78539825L, 1.0L), true},
               {5.0L, true},
               {nextafterl(10.9955755L, 0.0L), true},
               {10.9955755L, false},
               {11.0L, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(in_hydro_window(c.phi_cycle), c.inside) << static_cast<double>(c.phi_cycle);
  }
}

}  // namespace
}  // namespace motorlab
