// Valve lift laws, valve areas and the four valve flows.
#include <gtest/gtest.h>

#include "model/func.h"
#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::near_quoted;

// Follows the gas exchange from cycle angle to valve lift, from lift and diameter to flow area,
// and from area and pressures to the four mass flows. Tests place a Model at an angle with
// model_at, set the intake and exhaust pressures, and let exchange run gas_exchange and copy out
// the flows it left in the Model. Quoted figures are matched to their digits, while shut valves
// and balanced pressures must give exact zeros.
real degrees(real deg) {
  return deg * pi0 / 180.0L;
}

// After the valve come the initial crank speed, the load torque and the default diameter; the last
// is 0 in the two builds below whose factor is not a diameter.
constexpr ModelOptions intake_factor{Family::valve_diameter, FactorValve::intake, 300.0L, 17.1L,
                                     0.0368L};
constexpr ModelOptions exhaust_factor{Family::valve_diameter, FactorValve::exhaust, 300.0L, 17.1L,
                                      0.033L};
constexpr ModelOptions boost{Family::boost, FactorValve::intake, 300.0L, 17.1L, 0.0L};
constexpr ModelOptions fuel{Family::fuel_pressure, FactorValve::intake, 300.0L, 15.1L, 0.0L};

// reset_model is not called here, so a test that computes flows must first set p_intake and
// p_exhaust itself.
Model model_at(const ModelOptions& options, real phi_cycle) {
  Model m;
  m.options = options;
  m.d_valve_in = 0.0368L;
  m.d_valve_exh = 0.033L;
  m.phi_cycle = phi_cycle;
  return m;
}

TEST(ValveLift, QuotedValues) {
  const testing::QuotedCase cases[] = {
      {"intake lift at 335 degrees", intake_lift(5.8468536388888889L), "7.7199e-6"},
      {"intake lift limited at 470 degrees", intake_lift(degrees(470.0L)), "0.0084"},
      {"exhaust lift at 240 degrees", exhaust_lift(degrees(240.0L)), "8.0879e-3"},
  };
  testing::expect_near_quoted(cases);
  // At its limit the lift is the constant itself, so equality holds to the last bit.
  EXPECT_EQ(intake_lift(degrees(470.0L)), 0.0084L);
}

// The same areas whether the diameter is the factor or fixed in the formula.
TEST(ValveArea, QuotedValuesWithFactorAndFixedDiameters) {
  // The opening and closing angles belong to the window: the area there is small but not zero. At
  // 470 degrees the figure agrees with pi0 * 0.0368 * 0.0084 * 0.7071 = 6.866855e-4.
  const struct {
    const char* what;
    real phi_cycle;
    const char* intake;  // nullptr: not checked
    const char* exhaust;
  } cases[] = {
      {"intake opens, 335", 5.8468536388888889L, "6.3108e-7", nullptr},
      {"intake closes, 605", 10.559243138888889L, "6.7989e-6", nullptr},
      {"intake at its limit, 470", degrees(470.0L), "6.866855e-4", "0"},
      {"exhaust open wide, 240", degrees(240.0L), "0", "5.929011e-4"},
      {"exhaust opens, 95", 1.6580629722222222L, nullptr, "4.1277e-6"},
      {"exhaust closes, 380", 6.6322518888888889L, nullptr, "1.4958e-6"},
      {"overlap, 350", degrees(350.0L), "1.6484e-5", "5.7490e-5"},
  };
  // model_at stores 0.0368 and 0.033 whatever the options, so one table of areas serves all four
  // builds.
  for (const ModelOptions& options : {intake_factor, exhaust_factor, boost, fuel}) {
    for (const auto& c : cases) {
      const Model m = model_at(options, c.phi_cycle);
      if (c.intake) {
        EXPECT_TRUE(near_quoted(intake_valve_area(m), c.intake)) << c.what;
      }
      if (c.exhaust) {
        EXPECT_TRUE(near_quoted(exhaust_valve_area(m), c.exhaust)) << c.what;
      }
    }
  }
}

TEST(ValveArea, ZeroJustOutsideTheWindows) {
  const Model m = model_at(intake_factor, 0.0L);
  // Each value is one representable step outside an edge: towards 0 from an opening angle, towards
  // 20 from a closing one.
  const real outside[] = {
      nextafterl(5.8468536388888889L, 0.0L), nextafterl(10.559243138888889L, 20.0L),
      nextafterl(1.6580629722222222L, 0.0L), nextafterl(6.6322518888888889L, 20.0L)};
  EXPECT_EQ(intake_lift(outside[0]), 0.0L);
  EXPECT_EQ(intake_lift(outside[1]), 0.0L);
  EXPECT_EQ(exhaust_lift(outside[2]), 0.0L);
  EXPECT_EQ(exhaust_lift(outside[3]), 0.0L);
  // The first two angles lie before the exhaust opens at 1.658, the last two after the intake
  // closes at 10.559.
  for (real angle : {0.0L, 1.22L, 11.0L, 12.5L}) {
    Model at = m;
    at.phi_cycle = angle;
    EXPECT_EQ(intake_valve_area(at), 0.0L);
    EXPECT_EQ(exhaust_valve_area(at), 0.0L);
  }
}

TEST(ValveArea, FactorDiameterScalesTheArea) {
  Model m = model_at(intake_factor, degrees(470.0L));
  m.d_valve_in = 0.0368L / 2.0L;
  // The area is proportional to the diameter, so half of it gives half of 6.866855e-4.
  EXPECT_TRUE(near_quoted(intake_valve_area(m), "3.433427e-4"));
  m.options = exhaust_factor;
  m.phi_cycle = degrees(240.0L);
  m.d_valve_exh = 0.0L;
  // The exhaust is lifted at 240 degrees, so the zero comes from the diameter alone.
  EXPECT_EQ(exhaust_valve_area(m), 0.0L);
}

struct Flows {
  real g_in, g_in_back, g_exh_back, g_exh;
};

// Both reservoirs are at 293 K. After the temperatures, the specific heats go in as cylinder,
// intake, exhaust.
Flows exchange(Model& m, real p_cyl, real temp) {
  gas_exchange(m, p_cyl, m.p_intake, m.p_exhaust, 293.0L, 293.0L, temp, specific_heat_cv(temp),
               specific_heat_cv(293.0L), specific_heat_cv(293.0L));
  return {m.g_in, m.g_in_back, m.g_exh_back, m.g_exh};
}

TEST(GasExchange, QuotedFlows) {
  Model m = model_at(intake_factor, degrees(470.0L));
  m.p_intake = m.p_exhaust = 101000.0L;
  Flows f = exchange(m, 90000.0L, 1200.0L);
  EXPECT_TRUE(near_quoted(f.g_in, "0.104763"));
  EXPECT_EQ(f.g_in_back, 0.0L);

  // Pressure ratio 0.202, below the critical 0.54335: the flow is choked.
  m.phi_cycle = degrees(120.0L);
  f = exchange(m, 5e5L, 1200.0L);
  EXPECT_TRUE(near_quoted(f.g_exh, "0.0176924"));
  EXPECT_EQ(f.g_exh_back, 0.0L);
  // The intake is shut at 120 degrees, so this call must have replaced the 0.104763 left by the
  // previous one.
  EXPECT_EQ(f.g_in, 0.0L);
}

TEST(GasExchange, EqualPressuresGiveExactlyNoFlow) {
  Model m = model_at(intake_factor, degrees(350.0L));  // both valves open
  m.p_intake = m.p_exhaust = 101000.0L;
  const Flows f = exchange(m, 101000.0L, 293.0L);
  EXPECT_EQ(f.g_in, 0.0L);
  EXPECT_EQ(f.g_in_back, 0.0L);
  EXPECT_EQ(f.g_exh, 0.0L);
  EXPECT_EQ(f.g_exh_back, 0.0L);
}

TEST(GasExchange, OneFlowPerValveAndNeverNegative) {
  for (real p_cyl : {50000.0L, 101000.0L, 200000.0L}) {
    Model m = model_at(intake_factor, degrees(350.0L));
    m.p_intake = m.p_exhaust = 101000.0L;
    const Flows f = exchange(m, p_cyl, 800.0L);
    EXPECT_GE(f.g_in, 0.0L);
    EXPECT_GE(f.g_in_back, 0.0L);
    EXPECT_GE(f.g_exh, 0.0L);
    EXPECT_GE(f.g_exh_back, 0.0L);
    // Flows are magnitudes, and the field tells the direction. At 50000 gas enters through both
    // valves (g_in, g_exh_back); at 200000 it leaves through both (g_in_back, g_exh).
    EXPECT_TRUE(f.g_in == 0.0L || f.g_in_back == 0.0L);
    EXPECT_TRUE(f.g_exh == 0.0L || f.g_exh_back == 0.0L);
    if (p_cyl != 101000.0L) {
      EXPECT_GT(f.g_in + f.g_in_back, 0.0L);
      EXPECT_GT(f.g_exh + f.g_exh_back, 0.0L);
    }
  }
}

TEST(GasExchange, PublishesIntakeRatesInFreshChargeBuildsOnly) {
  // 334 and 606 degrees lie just outside the intake window of 335 to 605, so both sides of each
  // edge are covered.
  for (real deg : {100.0L, 334.0L, 350.0L, 450.0L, 600.0L, 606.0L, 700.0L}) {
    for (real p_cyl : {50000.0L, 150000.0L}) {
      Model m = model_at(boost, degrees(deg));
      m.p_intake = m.p_exhaust = 101000.0L;
      m.intake_flag = false;
      // 99 is a marker that must be overwritten even with the valve shut, when both rates have to
      // become 0.
      m.fresh_in_rate = m.fresh_back_rate = 99.0L;
      exchange(m, p_cyl, 600.0L);
      const bool open = intake_valve_area(m) > 0.0L;
      EXPECT_EQ(m.intake_flag, open) << static_cast<double>(deg);
      EXPECT_EQ(m.fresh_in_rate, m.g_in);
      // The published back rate carries a minus sign, unlike the magnitude in g_in_back.
      EXPECT_EQ(m.fresh_back_rate, -m.g_in_back);
      if (!open) {
        EXPECT_TRUE(m.fresh_in_rate == 0.0L && m.fresh_back_rate == 0.0L);
      }
      EXPECT_TRUE(m.fresh_in_rate == 0.0L || m.fresh_back_rate == 0.0L);
    }
  }
  Model m = model_at(fuel, degrees(450.0L));
  m.p_intake = m.p_exhaust = 101000.0L;
  m.fresh_in_rate = 99.0L;
  exchange(m, 50000.0L, 600.0L);
  EXPECT_GT(m.g_in, 0.0L);
  EXPECT_FALSE(m.intake_flag);
  // In a fuel build the marker survives although gas is flowing in: the rate is left untouched.
  EXPECT_EQ(m.fresh_in_rate, 99.0L);
}

}  // namespace
}  // namespace motorlab
