// Friction of the three piston rings and the skirt.
#include <gtest/gtest.h>

#include "model/func.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;

// Checks the friction of three piston rings and the skirt against quoted figures, with the
// hydrodynamic flag on and off. Each test starts from a freshly reset Model with the flag chosen,
// then calls friction_force, which returns the total and leaves the ring gas pressures in that
// Model. The per-ring and skirt functions are then queried on the same Model.
Model reset_rings(bool hydro) {
  Model m;
  reset_model(m);
  m.hydro_flag = hydro;
  return m;
}

TEST(Friction, GasPressureBehindTheRings) {
  const struct {
    real p_cyl;
    const char* ring1;
    const char* ring2;
  } cases[] = {
      {101000.0L, "101000", "101000"},
      {101000.0001L, "9.085e-5", "4.817e-5"},  // drops to almost 0 as p_cyl passes 101000
      {5e6L, "4450920.73", "2359884.15"},
  };
  for (const auto& c : cases) {
    Model m = reset_rings(true);
    friction_force(m, 10.0L, c.p_cyl, sinl(1.0L));
    // Above 101000 the expected pressures are shares of the excess: 5e6 - 101000 = 4899000, of
    // which ring 0 gets about 0.9085 (4450920.73) and ring 1 about 0.4817 (2359884.15). At 101000
    // itself both hold the full 101000.
    EXPECT_TRUE(near_quoted(m.p_ring_gas[0], c.ring1));
    EXPECT_TRUE(near_quoted(m.p_ring_gas[1], c.ring2));
    EXPECT_EQ(m.p_ring_gas[2], 101000.0L);
  }
}

TEST(Friction, QuotedForces) {
  const struct {
    const char* what;
    bool hydro;
    real speed, p_cyl, phi;
    const char* rings[3];  // nullptr: not quoted
    const char* skirt;
    const char* total;
  } cases[] = {
      {"hydrodynamic",
       true,
       10.0L,
       5e6L,
       1.0L,
       {"140.379", "119.777", "81.3122"},
       "73.6306",
       "415.099"},
      {"boundary", false, 10.0L, 5e6L, 0.3L, {"909.794", "662.344", "81.3122"}, nullptr, "1727.08"},
      {"boundary, moving up", false, -10.0L, 101000.0L, 0.3L, {}, nullptr, "-272.932"},
      {"initial state",
       true,
       12.4082L,
       599944.8L,
       1.22L,
       {"56.8278", "52.9001", "90.5754"},
       "91.3622",
       "291.666"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = reset_rings(c.hydro);
    const real total = friction_force(m, c.speed, c.p_cyl, sinl(c.phi));
    for (int ring = 0; ring < 3; ++ring) {
      // A row written as {} has three null pointers, so only its total is checked.
      if (c.rings[ring]) {
        EXPECT_TRUE(near_quoted(ring_friction_force(m, ring, c.speed, sinl(c.phi)), c.rings[ring]));
      }
    }
    if (c.skirt) {
      EXPECT_TRUE(near_quoted(skirt_friction_force(m, c.speed), c.skirt));
    }
    // The total is the sum of the parts: 140.379 + 119.777 + 81.3122 + 73.6306 = 415.099.
    EXPECT_TRUE(near_quoted(total, c.total));
  }
}

TEST(Friction, NoForceWhenThePistonStands) {
  for (bool hydro : {true, false}) {
    Model m = reset_rings(hydro);
    EXPECT_EQ(friction_force(m, 0.0L, 5e6L, sinl(0.3L)), 0.0L);
    // Negative zero compares equal to zero, so a result of either sign passes.
    EXPECT_EQ(friction_force(m, -0.0L, 5e4L, 0.0L), 0.0L);
  }
}

TEST(Friction, BoundaryCoefficientOfTheCompressionRings) {
  Model m = reset_rings(false);
  friction_force(m, 5.0L, 2e6L, 0.0L);
  EXPECT_EQ(ring_friction_coeff(m, 0, 5.0L, 0.0L), 0.7L);  // at a dead centre
  EXPECT_EQ(ring_friction_coeff(m, 1, 5.0L, 0.0L), 0.7L);
  // The sine falls just short of 1 here, hence a tolerance instead of equality.
  EXPECT_NEAR(static_cast<double>(ring_friction_coeff(m, 0, 5.0L, sinl(pi0 / 2.0L))), 0.0, 1e-12);
  // The oil ring stays hydrodynamic.
  Model hydro = reset_rings(true);
  friction_force(hydro, 5.0L, 2e6L, 0.0L);
  EXPECT_EQ(ring_friction_coeff(m, 2, 5.0L, 0.0L), ring_friction_coeff(hydro, 2, 5.0L, 0.0L));
}

TEST(Friction, SkirtShearPerUnitSpeed) {
  const Model m = reset_rings(true);
  EXPECT_TRUE(near_quoted(skirt_friction_force(m, 1.0L), "7.36306"));
  EXPECT_EQ(skirt_friction_force(m, -2.0L), -skirt_friction_force(m, 2.0L));
}

}  // namespace
}  // namespace motorlab
