// Experiments other than the nine: any input as the factor, inputs held at other values, cycle
// report quantities as the response, and grids over two inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "run/cycle_report.h"
#include "run/grid.h"
#include "run/run_driver.h"
#include "tests/support/quoted.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::same_bits;
using testing::station;

constexpr NumberFormat comma{','};

struct Outcome {
  real response = 0;
  std::string error;
};

Outcome run_of(const Variant& v, std::string_view factor, Model& m) {
  NoWindow nowhere;
  try {
    return {run_experiment(m, v, factor, comma, nowhere), {}};
  } catch (const std::exception& e) {
    return {0, e.what()};
  }
}

Outcome run_of(const Variant& v, std::string_view factor) {
  auto m = std::make_unique<Model>();
  return run_of(v, factor, *m);
}

Variant held(const Variant& base, Input input, real value) {
  Variant v = base;
  v.held.set(input, value);
  return v;
}

// Where each input is stored, in the model's units, seen before the first step.
TEST(Experiment, EveryInputReachesItsModelQuantity) {
  const struct {
    Input input;
    real typed;
    real Model::*field;  // nullptr: checked below
    real stored;
  } cases[] = {
      {Input::p_amb, 0.12L, &Model::p_amb, 120000.0L},
      {Input::p_amb, 0.12L, &Model::p_intake, 120000.0L},
      {Input::p_exhaust, 0.11L, &Model::p_exhaust, 110000.0L},
      {Input::t_intake, 310.0L, &Model::t_intake, 310.0L},
      {Input::t_exhaust, 600.0L, &Model::t_exhaust, 600.0L},
      {Input::fuel_mass, 0.02L, &Model::fuel_mass, 2e-5L},
      {Input::d_valve_in, 0.03L, &Model::d_valve_in, 0.03L},
      {Input::d_valve_exh, 0.028L, &Model::d_valve_exh, 0.028L},
  };
  for (const char* name : {"motorlab-1", "motorlab-5"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + std::string(info(c.input).name));
      auto m = std::make_unique<Model>();
      prepare_run(*m, held(station(name), c.input, c.typed), 0.05L);
      EXPECT_NEAR(static_cast<double>((*m).*c.field), static_cast<double>(c.stored),
                  1e-15 * static_cast<double>(c.stored));
    }
  }
  auto m = std::make_unique<Model>();
  Variant v = held(held(station("motorlab-3"), Input::omega, 350.0L), Input::load_torque, 12.0L);
  prepare_run(*m, v, 0.03L);
  EXPECT_EQ(m->state.omega, 350.0L);
  EXPECT_EQ(m->options.load_torque, 12.0L);
  // A fuel build reads a plate from the record only once an experiment sets it.
  EXPECT_FALSE(m->options.intake_plate_set);
  prepare_run(*m, held(v, Input::d_valve_in, 0.03L), 0.03L);
  EXPECT_TRUE(m->options.intake_plate_set);
  EXPECT_FALSE(m->options.exhaust_plate_set);
}

// Values the reset gives anyway, or the same engine reached through another input, give the
// station's own bits.
TEST(Experiment, TheSameEngineByAnotherRouteGivesTheStationsBits) {
  const Outcome plain8 = run_of(station("motorlab-8"), "0,03");
  Variant by_load = station("motorlab-8");
  by_load.factor = Input::load_torque;
  const Outcome cases[] = {
      run_of(held(station("motorlab-8"), Input::load_torque, 17.1L), "0,03"),
      run_of(held(station("motorlab-8"), Input::t_intake, 293.0L), "0,03"),
      // A held input wins over the factor: a grid over the factor's input holds it.
      run_of(held(station("motorlab-8"), Input::d_valve_in, 0.03L), "0,0368"),
      run_of(held(by_load, Input::d_valve_in, 0.03L), "17,1"),
  };
  for (const Outcome& o : cases) {
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(same_bits(o.response, plain8.response));
  }
  const Outcome plain1 = run_of(station("motorlab-1"), "0,02");
  const Outcome ambient1 = run_of(held(station("motorlab-1"), Input::p_amb, 0.101L), "0,02");
  EXPECT_TRUE(same_bits(ambient1.response, plain1.response));
  // A boost of a fuel build, a second plate of a valve build: each moves the response.
  const Outcome boosted1 = run_of(held(station("motorlab-1"), Input::p_amb, 0.15L), "0,02");
  EXPECT_NE(boosted1.response, plain1.response);
  const Outcome exhaust8 = run_of(held(station("motorlab-8"), Input::d_valve_exh, 0.02L), "0,03");
  EXPECT_LT(exhaust8.response, plain8.response) << "a smaller exhaust leaves more residual gas";
}

// A cycle report quantity is the report's, for the last cycle the run went through whole; the
// peak of a fresh-charge build is its chart's highest point, whatever ran on the model before.
TEST(Experiment, ResponsesOfTheCycleReportAndPeaksOfAnyBuild) {
  Model m;
  NoWindow nowhere;
  CycleReport report;
  run_experiment(m, station("motorlab-8"), "0,03", comma, nowhere, report);
  const std::vector<CycleRow> rows = report.rows();
  ASSERT_EQ(rows.size(), 7U);
  const CycleRow& last = rows.back();
  const struct {
    Response response;
    real expected;
  } cases[] = {
      {Response::imep, imep_pa(last) / 1e6L},
      {Response::indicated_work, last.indicated_work_j},
      {Response::indicated_efficiency, indicated_efficiency(last, report.fuel_heat_j())},
      {Response::volumetric_efficiency, volumetric_efficiency(last)},
      {Response::indicated_power, indicated_power_w(last) / 1000.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(info(c.response).name));
    Variant v = station("motorlab-8");
    v.response = c.response;
    const Outcome o = run_of(v, "0,03");
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(same_bits(o.response, c.expected));
  }
  EXPECT_GT(imep_pa(last), 0.0L);

  Variant peak = station("motorlab-8");
  peak.response = Response::peak_pressure;
  peak.plotted = Plotted::pressure;
  auto engine = std::make_unique<Model>();
  run_of(station("motorlab-3"), "0,06", *engine);  // a far higher peak, left in the record
  PointsWindow chart;
  const real highest = run_experiment(*engine, peak, "0,03", comma, chart);
  double top = 0;
  for (const auto& p : chart.points)
    top = std::max(top, p.second);
  EXPECT_EQ(static_cast<double>(highest), top);
  EXPECT_GT(top, 1.0);
  EXPECT_LT(top, 10.0);
}

// A grid's point is the run of the experiment with both inputs held; a chunk of rows is the
// same rows of the whole grid, on any number of threads.
TEST(Grid, PointsAreTheirOwnRunsOnAnyThreadsAndInChunks) {
  const Variant& v = station("motorlab-8");
  const GridAxis x{Input::load_torque, 10.0L, 20.0L, 3};
  const GridAxis y{Input::d_valve_in, 0.02L, 0.04L, 2};
  const std::vector<GridOutcome> whole = run_grid(v, x, y, 4);
  ASSERT_EQ(whole.size(), 6U);
  const std::vector<real> xs = grid_axis(x.from, x.to, x.count);
  const std::vector<real> ys = grid_axis(y.from, y.to, y.count);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    for (std::size_t j = 0; j < ys.size(); ++j) {
      const Outcome alone =
          run_of(held(held(v, Input::load_torque, xs[i]), Input::d_valve_in, ys[j]), "0,0368");
      const GridOutcome& point = whole[i * ys.size() + j];
      ASSERT_TRUE(point.response) << point.failure;
      EXPECT_TRUE(same_bits(*point.response, alone.response));
    }
  }
  const std::vector<GridOutcome> chunk = run_grid(v, x, y, 1, GridRange{1, 3});
  ASSERT_EQ(chunk.size(), 4U);
  for (std::size_t k = 0; k < chunk.size(); ++k)
    EXPECT_TRUE(same_bits(*chunk[k].response, *whole[2 + k].response));
  EXPECT_EQ(grid_axis(0.0L, 1.0L, 4)[1], parse_real("0.333333333333333", NumberFormat{'.'}));
}

TEST(Grid, AFailedPointKeepsTheStationsMessage) {
  const GridAxis x{Input::load_torque, 17.1L, 400.0L, 2};
  const GridAxis y{Input::omega, 300.0L, 300.0L, 1};
  const std::vector<GridOutcome> g = run_grid(station("motorlab-8"), x, y, 2);
  ASSERT_EQ(g.size(), 2U);
  EXPECT_TRUE(g[0].response);
  EXPECT_FALSE(g[1].response);
  EXPECT_EQ(g[1].failure, "Двигатель остановился: коленчатый вал не вращается, расчёт прерван");
}

}  // namespace
}  // namespace motorlab
