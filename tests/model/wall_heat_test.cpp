// Convective and radiative heat loss to the walls.
#include <gtest/gtest.h>

#include "model/func.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;

// Holds the wall heat model to quoted figures for the coefficient, the surface and both losses,
// then checks the points where a term vanishes or changes sign. The total loss is tied only to its
// convective part, at an angle without radiation.
TEST(WallHeat, QuotedValues) {
  const real p_start = 599944.8L;  // Pa, the initial state of a run
  const testing::QuotedCase cases[] = {
      {"h at the initial state", heat_transfer_coeff(p_start, 300.0L, 1200.0L), "145.854"},
      {"surface at 1.22", heat_surface(1.22L), "0.0140706"},
      {"convective loss at the initial state", convective_loss(p_start, 300.0L, 1200.0L, 1.22L),
       "1436.57"},
      {"radiation, 5 MPa, alpha 1.5, 0.5 rad", radiative_loss(5e6L, 0.5L, 1.5L), "2768.01"},
      {"surface at the shifted 0.5 rad", heat_surface(window_angle(0.5L)), "0.00734315"},
      {"radiation at the window start", radiative_loss(5e6L, combustion_start, 1.5L), "3149.31"},
      {"surface at the window start", heat_surface(combustion_start), "0.00567621"},
      {"surface just after top dead centre", heat_surface(12.566372L), "0.0056745"},
  };
  testing::expect_near_quoted(cases);
}

TEST(WallHeat, FixedSurfaceAtTopDeadCentre) {
  // Angle zero is a case of its own: one cycle on, 12.566372 gives 0.0056745 in the table above,
  // so the surface jumps here.
  EXPECT_EQ(heat_surface(0.0L), 0.0026L);
}

TEST(WallHeat, ConvectionFollowsTheSignOfTheTemperatureDifference) {
  // The loss is exactly zero at 500, and the next two checks take 100 either side.
  EXPECT_EQ(convective_loss(1e5L, 300.0L, 500.0L, 2.0L), 0.0L);
  EXPECT_LT(convective_loss(1e5L, 300.0L, 400.0L, 2.0L), 0.0L);
  EXPECT_GT(convective_loss(1e5L, 300.0L, 600.0L, 2.0L), 0.0L);
  // Radiation is exactly zero at 2.0 rad, so the sum must equal convection alone.
  EXPECT_EQ(wall_heat_loss(1e5L, 300.0L, 600.0L, 2.0L),
            convective_loss(1e5L, 300.0L, 600.0L, 2.0L));
}

TEST(WallHeat, StandingCrankKeepsTheSpeedFactor) {
  const real h = heat_transfer_coeff(1e6L, 0.0L, 800.0L);
  // 1e12 is the pressure squared; with the second argument zero, 2.45 is the factor left over.
  EXPECT_TRUE(near_quoted(h / (0.000542L * cbrtl(1e12L * 800.0L)), "2.45000000000"));
}

TEST(WallHeat, NoRadiationOutsideTheCombustionWindow) {
  for (real phi_cycle : {3.141593L, 6.0L, 2.0L, 12.5L}) {
    EXPECT_EQ(radiative_loss(5e6L, phi_cycle, 1.5L), 0.0L);
    EXPECT_EQ(radiative_loss(5e6L, phi_cycle, 0.0L), 0.0L) << "alpha is not read";
  }
}

// Walls at 450 K radiate back more than a nearly transparent flame sends.
TEST(WallHeat, RadiationTurnsNegativeForAThinFlame) {
  EXPECT_LT(radiative_loss(1000.0L, 1.5L, 50.0L), 0.0L);
}

}  // namespace
}  // namespace motorlab
