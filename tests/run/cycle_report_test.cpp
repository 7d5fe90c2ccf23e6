// The cycle report over whole runs: it changes nothing, sees every step, books what the
// bookkeeping booked, and closes each cycle's energy balance to what the README says.
#include "run/cycle_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/func.h"
#include "model/prepare.h"
#include "model/rks_unit.h"
#include "numeric/crmath.h"
#include "tests/support/quoted.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::same_bits;

constexpr NumberFormat comma{','};

using testing::station;

// Every booking as the model's fields show it after the step that follows it: fresh_charge
// changes only there. The cycle is the model's own count at the state the booking saw.
class BookingsSeenAfterTheStep final : public RunObserver {
 public:
  void run_started(const Model& m) override { last_ = m.fresh_charge; }
  void fresh_charge_booked(const Model&) override {}
  void step_done(const Model& m) override {
    if (same_bits(m.fresh_charge, last_)) return;
    bookings.emplace_back(static_cast<int>(truncl(m.state_start.phi / 12.566372L)) + 1,
                          m.fresh_charge);
    last_ = m.fresh_charge;
  }

  std::vector<std::pair<int, real>> bookings;  // cycle, kg

 private:
  real last_ = 0.0L;
};

struct Reported {
  Model model;
  PointsWindow window;
  CycleReport report;
  std::vector<CycleRow> rows;
  real response = 0.0L;
  std::string error;
};

void run_reported(Reported& run, std::string_view name, std::string_view factor,
                  RunObserver* also = nullptr) {
  try {
    if (also != nullptr) {
      BothObservers both(run.report, *also);
      run.response = run_experiment(run.model, station(name), factor, comma, run.window, both);
    } else {
      run.response =
          run_experiment(run.model, station(name), factor, comma, run.window, run.report);
    }
  } catch (const std::exception& e) {
    run.error = e.what();
  }
  run.rows = run.report.rows();
}

real rest_of_fuel_heat(const CycleRow& row, real fuel_heat_j) {
  return (energy_residual_j(row) - row.cv_term_j) / fuel_heat_j;
}

// The report only reads the model: the response, the chart and the final state have the same
// bits as a run without it.
TEST(CycleReport, TheRunGivesTheSameBitsWithIt) {
  for (const Variant& station_row : catalogue()) {
    const std::string_view name = station_row.name;
    SCOPED_TRACE(name);
    const Variant& v = station(name);
    Reported with;
    run_reported(with, name, v.default_factor_text);
    Model m;
    PointsWindow window;
    const real response = run_experiment(m, v, v.default_factor_text, comma, window);
    ASSERT_EQ(with.error, "");
    EXPECT_TRUE(same_bits(with.response, response));
    ASSERT_EQ(with.window.points.size(), window.points.size());
    EXPECT_EQ(std::memcmp(with.window.points.data(), window.points.data(),
                          window.points.size() * sizeof window.points[0]),
              0);
    for (std::size_t i = 0; i < State::size(); ++i) {
      EXPECT_TRUE(same_bits(with.model.state[i], m.state[i])) << i;
      EXPECT_TRUE(same_bits(with.model.dstate[i], m.dstate[i])) << i;
    }
    EXPECT_TRUE(same_bits(with.model.run_time, m.run_time));
    EXPECT_TRUE(same_bits(with.model.fresh_charge, m.fresh_charge));
    EXPECT_TRUE(same_bits(with.model.response_max, m.response_max));
    EXPECT_EQ(with.model.sample_counter, m.sample_counter);
  }
}

// Seven rows that share their end states, the first from the initial angle, every step in
// exactly one; the highest values of the rows are the fuel builds' responses.
TEST(CycleReport, RowsSplitTheRunAt720DegreeBoundaries) {
  for (const Variant& station_row : catalogue()) {
    const std::string_view name = station_row.name;
    SCOPED_TRACE(name);
    Reported run;
    run_reported(run, name, station(name).default_factor_text);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.rows.size(), 7u);
    EXPECT_TRUE(same_bits(run.rows[0].start_deg, 1.22L * degrees_per_radian));
    int steps = 0;
    real p_max = 0.0L, temp_max = 0.0L;
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
      const CycleRow& row = run.rows[i];
      EXPECT_EQ(row.cycle, static_cast<int>(i + 1));
      EXPECT_GT(row.end_deg, row.start_deg);
      if (i > 0) {
        EXPECT_TRUE(same_bits(row.start_deg, run.rows[i - 1].end_deg));
        // The first state at or past the boundary: at most a step beyond it (3 degrees at the
        // highest speeds of these runs).
        EXPECT_GE(row.start_deg, 720.0L * i);
        EXPECT_LT(row.start_deg, 720.0L * i + 3.0L);
      }
      steps += row.steps;
      p_max = std::max(p_max, row.p_max_pa);
      temp_max = std::max(temp_max, row.temp_max_k);
    }
    EXPECT_EQ(steps, run.model.sample_counter);
    EXPECT_TRUE(same_bits(run.rows.back().end_deg, run.model.state.phi * degrees_per_radian));
    EXPECT_TRUE(same_bits(run.rows.back().omega_end, run.model.state.omega));
    const Family family = station(name).family();
    if (family == Family::fuel_temperature) {
      EXPECT_TRUE(same_bits(temp_max, run.model.response_max));
    }
    if (family == Family::fuel_pressure) {
      EXPECT_TRUE(same_bits(p_max, run.model.response_max));
    }
  }
}

// Each booking is in the row of the cycle it closed, with the bits the bookkeeping stored, and
// equals the net intake mass the report integrated on its own: the valve is shut at both ends
// of a row, where a trapezoidal and an Euler sum of the same rates agree.
TEST(CycleReport, FreshChargeIsWhatTheBookkeepingBooked) {
  const struct {
    const char* station;
    const char* factor;
  } cases[] = {
      {"motorlab-5", "0,1"},  {"motorlab-6", "0,1"},   {"motorlab-8", "0,0368"},
      {"motorlab-9", "0,03"}, {"motorlab-10", "0,03"}, {"motorlab-8", "0,025"},
      {"motorlab-5", "0,4"},   // four times the charge, up to 400 rad/s
      {"motorlab-1", "0,06"},  // a fuel build books nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + c.factor);
    Reported run;
    BookingsSeenAfterTheStep seen;
    run_reported(run, c.station, c.factor, &seen);
    ASSERT_EQ(run.error, "");
    std::vector<std::pair<int, real>> reported;
    real since_last_booking = 0.0L;
    for (const CycleRow& row : run.rows) {
      since_last_booking += row.intake_net_kg;
      if (!row.fresh_charge_kg) continue;
      reported.emplace_back(row.cycle, *row.fresh_charge_kg);
      EXPECT_NEAR(static_cast<double>(*row.fresh_charge_kg),
                  static_cast<double>(since_last_booking), 1e-12 * since_last_booking)
          << "cycle " << row.cycle;
      since_last_booking = 0.0L;
    }
    ASSERT_EQ(reported.size(), seen.bookings.size());
    for (std::size_t i = 0; i < reported.size(); ++i) {
      EXPECT_EQ(reported[i].first, seen.bookings[i].first);
      EXPECT_TRUE(same_bits(reported[i].second, seen.bookings[i].second)) << i;
    }
    if (is_fresh_charge(station(c.station).family())) {
      ASSERT_FALSE(reported.empty());
      EXPECT_TRUE(same_bits(reported.back().second * 1000.0L, run.response));
    }
  }
}

// The sign of the indicated work. Cycle 1 burns only the tail of a combustion before its
// compression, so the gas takes work from the crank. With next to no fuel the engine is
// motored until it stalls in its fourth cycle: the two whole cycles before take work too (the
// walls cool the gas while it is compressed). A truly motored run cannot complete seven cycles:
// the engine stalls from about 0.0084 g per cycle down. Just above that, and at the stations'
// defaults, the gas gives work, in motorlab-1 near stalling too little for the friction and the
// load, so that the engine slows.
TEST(CycleReport, IndicatedWorkHasTheSignOfWhatTheGasDoes) {
  const struct {
    const char* station;
    const char* factor;
    bool completes;
    int first, last;  // the cycles checked, besides cycle 1
    bool gives_work;
    bool engine_slows;
  } cases[] = {
      {"motorlab-1", "0,000001", false, 2, 3, false, true},
      {"motorlab-1", "0,0085", true, 2, 7, true, true},
      {"motorlab-1", "0,06", true, 2, 7, true, false},
      {"motorlab-8", "0,0368", true, 2, 7, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + c.factor);
    Reported run;
    run_reported(run, c.station, c.factor);
    EXPECT_EQ(run.error.empty(), c.completes) << run.error;
    ASSERT_GE(run.rows.size(), static_cast<std::size_t>(c.last));
    EXPECT_LT(run.rows[0].indicated_work_j, 0.0L);
    const real load_work_j = station(c.station).model.load_torque * 4.0L * std::numbers::pi_v<real>;
    for (int k = c.first; k <= c.last; ++k) {
      const CycleRow& row = run.rows[k - 1];
      SCOPED_TRACE(k);
      EXPECT_EQ(row.indicated_work_j > 0.0L, c.gives_work) << row.indicated_work_j;
      EXPECT_EQ(imep_pa(row) > 0.0L, c.gives_work);
      EXPECT_GT(row.friction_work_j, 0.0L);
      EXPECT_EQ(row.omega_end < run.rows[k - 2].omega_end, c.engine_slows);
      if (c.engine_slows) {
        EXPECT_LT(row.indicated_work_j - row.friction_work_j, load_work_j);
      }
    }
  }
}

// The balance of every default experiment, as the README gives it: in each cycle the residual less
// the cv term (the integration error, nearly all from the step where combustion starts) is within
// 0.4% of the fuel's heat per 100 rad/s; the cv term itself is 2 to 6% in a whole cycle.
TEST(CycleReport, EnergyBalanceOfEveryDefault) {
  for (const Variant& station_row : catalogue()) {
    const std::string_view name = station_row.name;
    SCOPED_TRACE(name);
    Reported run;
    run_reported(run, name, station(name).default_factor_text);
    ASSERT_EQ(run.error, "");
    const real fuel_heat = run.report.fuel_heat_j();
    EXPECT_TRUE(same_bits(fuel_heat, run.model.fuel_mass * 4.27e7L / 1.03L));
    for (const CycleRow& row : run.rows) {
      SCOPED_TRACE(row.cycle);
      EXPECT_LE(fabsl(rest_of_fuel_heat(row, fuel_heat)), 4e-5L * row.omega_end)
          << "residual " << static_cast<double>(energy_residual_j(row)) << " J, cv term "
          << static_cast<double>(row.cv_term_j) << " J";
      if (row.cycle == 1) continue;  // from 70 degrees on: part of a cycle
      EXPECT_GT(row.cv_term_j, 0.02L * fuel_heat);
      EXPECT_LT(row.cv_term_j, 0.06L * fuel_heat);
    }
  }
}

// The heat released in a run is the Wiebe share of the fuel of the combustion the run starts
// in, from its burned fraction at the initial angle on, of six whole ones, and of the eighth up
// to the last state, however the rows cut them.
TEST(CycleReport, HeatReleasedIsTheBurnedShareOfTheFuel) {
  for (const char* name : {"motorlab-8", "motorlab-1"}) {
    SCOPED_TRACE(name);
    Reported run;
    run_reported(run, name, station(name).default_factor_text);
    ASSERT_EQ(run.error, "");
    const real whole = 1.0L - crmath::exp(-6.908L);
    const real at_start = 1.0L - combustion_phase(1.22L).unburned;
    const CombustionPhase at_end = combustion_phase(run.model.phi_cycle);
    ASSERT_TRUE(at_end.burning);  // the run ends 0.9 degrees or more into the eighth
    real released = 0.0L;
    for (const CycleRow& row : run.rows)
      released += row.q_comb_j;
    const real expected =
        run.report.fuel_heat_j() * ((whole - at_start) + 6.0L * whole + (1.0L - at_end.unburned));
    EXPECT_NEAR(static_cast<double>(released), static_cast<double>(expected), 1e-12 * expected);
  }
}

// The rest is integration error: with a quarter of the step it shrinks several times, while the
// cv term, a property of the equations, stays. The run is driven here as the run driver drives
// a fuel build (no bookkeeping), at motorlab-8's operating point.
TEST(CycleReport, RestShrinksWithTheStepAndTheCvTermStays) {
  const auto largest_rest_and_mean_cv_term = [](real step_s) {
    Model m;
    prepare_run(m, station("motorlab-8"), 0.0368L);
    m.step = step_s;  // the evaluation does not read the step
    CycleReport report;
    report.run_started(m);
    while (truncl(m.state.phi * degrees_per_radian / 720.0L) <= 6.0L) {
      advance_step(m);
      report.step_done(m);
    }
    real rest = 0.0L, cv_term = 0.0L;
    const std::vector<CycleRow> rows = report.rows();
    for (const CycleRow& row : rows) {
      rest = std::max(rest, fabsl(rest_of_fuel_heat(row, report.fuel_heat_j())));
      if (row.cycle > 1) cv_term += row.cv_term_j / (rows.size() - 1);
    }
    return std::pair{rest, cv_term};
  };
  const auto [rest, cv_term] = largest_rest_and_mean_cv_term(5e-5L);
  const auto [finer_rest, finer_cv_term] = largest_rest_and_mean_cv_term(1.25e-5L);
  EXPECT_LT(finer_rest, rest / 3.0L);
  EXPECT_NEAR(static_cast<double>(finer_cv_term), static_cast<double>(cv_term), 0.05 * cv_term);
}

// A run that fails keeps the rows so far, the last one ending where the run did.
TEST(CycleReport, RowsOfAFailedRun) {
  Reported run;
  run_reported(run, "motorlab-5", "0,001");
  EXPECT_EQ(run.error, "Двигатель остановился: коленчатый вал не вращается, расчёт прерван");
  ASSERT_FALSE(run.rows.empty());
  EXPECT_LE(run.rows.back().omega_end, 0.0L);
  EXPECT_TRUE(same_bits(run.rows.back().end_deg, run.model.state.phi * degrees_per_radian));

  Reported not_started;
  run_reported(not_started, "motorlab-8", "abc");
  EXPECT_EQ(not_started.error, "'abc' is not a valid floating point value");
  EXPECT_TRUE(not_started.rows.empty());
}

}  // namespace
}  // namespace motorlab

namespace motorlab {
namespace {

// Volumetric efficiency, indicated efficiency and indicated power of the default motorlab-8
// and motorlab-5 runs, against the formulas worked by hand from the engine's figures: the swept
// volume 4.539601885e-4 m3, R = 287 J/(kg K), the intake at 293 K and 101000 Pa (motorlab-8) or
// the 0.1 MPa boost (motorlab-5), the fuel's heat of 667.446601941748 J per cycle and the step
// of 50 microseconds; and in the CSV at 21 digits.
TEST(CycleReport, EfficienciesAndPowerByHand) {
  const struct {
    const char* name;
    double p_intake_pa;
  } cases[] = {{"motorlab-8", 101000.0}, {"motorlab-5", 100000.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reported run;
    run_reported(run, c.name, station(c.name).default_factor_text);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.rows.size(), 7u);
    const double reference_kg = c.p_intake_pa / (287.0 * 293.0) * 4.539601885e-4;
    std::ostringstream written;
    write_cycle_csv(written, run.report, 21);
    std::istringstream csv(written.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
      lines.push_back(line);
    ASSERT_EQ(lines.size(), 8u);
    const auto field = [&](std::size_t row, std::string_view column) {
      const auto names = cycle_csv_columns();
      const auto at = std::find(names.begin(), names.end(), column) - names.begin();
      std::istringstream in(lines[row]);
      std::string value;
      for (auto i = 0; i <= at; ++i)
        std::getline(in, value, ',');
      return std::stod(value);
    };
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
      const CycleRow& row = run.rows[i];
      const double eta_v = static_cast<double>(row.intake_net_kg) / reference_kg;
      const double eta_i = static_cast<double>(row.indicated_work_j) / 667.446601941748;
      const double power_kw = static_cast<double>(row.indicated_work_j) / (row.steps * 5e-5) / 1e3;
      EXPECT_NEAR(static_cast<double>(volumetric_efficiency(row)), eta_v, 1e-9 * eta_v);
      EXPECT_NEAR(field(i + 1, "volumetric_efficiency"), eta_v, 1e-9 * eta_v);
      EXPECT_NEAR(field(i + 1, "indicated_efficiency"), eta_i, 1e-13 * std::abs(eta_i));
      EXPECT_NEAR(field(i + 1, "indicated_power_kW"), power_kw, 1e-12 * std::abs(power_kw));
    }
    // A whole cycle of a fresh-charge build: about nine tenths of the swept volume filled, a
    // few kilowatts at 300 rad/s.
    EXPECT_GT(volumetric_efficiency(run.rows[6]), 0.8L);
    EXPECT_LT(volumetric_efficiency(run.rows[6]), 1.0L);
    std::ostringstream table;
    write_cycle_table(table, run.report);
    for (const char* heading : {"eta_v", "eta_i", "P_ind"})
      EXPECT_NE(table.str().find(heading), std::string::npos) << heading;
  }
}

}  // namespace
}  // namespace motorlab
