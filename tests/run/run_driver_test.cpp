// The run of one experiment, watched through a window that records what the run asks of it.
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "model/rks_unit.h"
#include "tests/run/stored_results.h"
#include "tests/support/quoted.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::same_bits;

constexpr NumberFormat comma{','};
constexpr NumberFormat point{'.'};

using testing::station;

// Records every operation, with the model's step count at that moment, and keeps the chart and
// the list as a window would (cleared by clear_results).
class RecordingWindow final : public RunWindow {
 public:
  explicit RecordingWindow(const Model& m) : model_(m) {}

  void set_start_enabled(bool enabled) override {
    start_enabled = enabled;
    outline += enabled ? "on " : "off ";
  }
  void clear_results() override {
    points.clear();
    list.clear();
    outline += "clear ";
  }
  void add_chart_point(double x, double y) override {
    points.emplace_back(x, y);
    point_steps.push_back(model_.sample_counter);
    point_run_times.push_back(model_.run_time);
    booked.push_back(model_.fresh_charge);
  }
  void append_response(const std::string& text) override {
    list.push_back(text);
    outline += "response ";
  }
  void process_pending_messages() override { message_steps.push_back(model_.sample_counter); }

  bool start_enabled = true;
  std::string outline;  // the operations other than chart points and pending messages
  std::vector<std::pair<double, double>> points;
  std::vector<std::string> list;
  std::vector<std::int32_t> point_steps, message_steps;
  std::vector<real> point_run_times;
  std::vector<real> booked;  // fresh_charge when each point was added

 private:
  const Model& model_;
};

struct Experiment {
  Model model;
  RecordingWindow window{model};
  real response = 0.0L;
  std::string error;  // what() of the exception that ended the run, or empty
};

// A whole run on a fresh model (or on `model`, to see what a previous run leaves behind).
void run_into(Experiment& run, std::string_view station_name, std::string_view factor,
              NumberFormat format = comma, std::int32_t step_limit = run_step_limit) {
  try {
    run.response =
        run_experiment(run.model, station(station_name), factor, format, run.window, step_limit);
  } catch (const std::exception& e) {
    run.error = e.what();
  }
}

// Every station at its own default factor text: the response shown in the list is the stored one,
// and where an independent evaluation of the model is known (to 15 significant digits), the
// response agrees with it.
TEST(RunExperiment, EveryStationAtItsDefault) {
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    Experiment run;
    run_into(run, v.name, v.default_factor_text);
    ASSERT_EQ(run.error, "");
    std::string shown(testing::stored_run(v.name).response);
    std::replace(shown.begin(), shown.end(), '.', ',');
    EXPECT_EQ(run.window.list, std::vector<std::string>{shown});
    if (const auto independent = testing::independent_response(v.name)) {
      EXPECT_NEAR(static_cast<double>(run.response), *independent, 1e-14 * *independent);
    }
    EXPECT_EQ(run.window.outline, "off clear response on ");
    EXPECT_TRUE(run.window.start_enabled);
    EXPECT_EQ(run.window.points.size(), static_cast<std::size_t>(run.model.sample_counter));
    EXPECT_GE(run.model.state.phi * degrees_per_radian, 5040.0L);
  }
}

TEST(RunExperiment, ChartPointsAndMessagePassesOfTheReferenceRun) {
  Experiment run;
  run_into(run, "motorlab-8", "0,0368");
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.model.sample_counter, 5554);
  ASSERT_EQ(run.window.points.size(), 5554u);               // one after every step
  EXPECT_DOUBLE_EQ(run.window.points.front().first, 5e-5);  // one step
  for (std::size_t i = 0; i < run.window.points.size(); ++i) {
    EXPECT_EQ(run.window.point_steps[i], static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(run.window.points[i].first, static_cast<double>(run.window.point_run_times[i]));
  }
  // Messages only between steps, every 500th: 500, 1000, ... 5500.
  ASSERT_EQ(run.window.message_steps.size(), 11u);
  for (std::size_t i = 0; i < run.window.message_steps.size(); ++i)
    EXPECT_EQ(run.window.message_steps[i], static_cast<std::int32_t>(500 * (i + 1)));
  // The intake opens at 335 degrees of the cycle; the run starts at about 70 degrees, so the
  // net intake mass plotted is 0 until then.
  EXPECT_EQ(run.window.points.front().second, 0.0);
}

// Bit for bit: the same factor twice on one model, and after a run of another family on it.
TEST(RunExperiment, RepeatsBitForBitWhateverRanBefore) {
  Experiment first;
  run_into(first, "motorlab-8", "0,0368");
  ASSERT_EQ(first.error, "");
  for (const char* before : {"motorlab-8", "motorlab-1", "motorlab-5"}) {
    SCOPED_TRACE(before);
    Experiment again;
    run_into(again, before, station(before).default_factor_text);
    run_into(again, "motorlab-8", "0,0368");
    ASSERT_EQ(again.error, "");
    EXPECT_TRUE(same_bits(again.response, first.response));
    EXPECT_EQ(again.window.list, first.window.list);  // one line: the second run replaced it
    ASSERT_EQ(again.window.points.size(), first.window.points.size());
    EXPECT_EQ(std::memcmp(again.window.points.data(), first.window.points.data(),
                          first.window.points.size() * sizeof first.window.points[0]),
              0);
  }
}

// Each cycle's bookkeeping takes the whole net intake mass of the cycle, and the chart falls
// back to 0 with it. The valve is shut from 605 degrees on, so the mass plotted at the last
// point before the fall is what was booked. Above about 349 rad/s a step can jump the one-degree
// window, and then one bookkeeping carries two cycles; the same holds for it.
TEST(RunExperiment, BookkeepingTakesEachCycleWhole) {
  for (const char* name : {"motorlab-8", "motorlab-5", "motorlab-9"}) {
    SCOPED_TRACE(name);
    Experiment run;
    run_into(run, name, station(name).default_factor_text);
    ASSERT_EQ(run.error, "");
    const auto& points = run.window.points;
    int bookings = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (run.window.booked[i] == run.window.booked[i - 1]) continue;
      ++bookings;
      EXPECT_EQ(points[i].second, 0.0) << "point " << i;
      EXPECT_EQ(points[i - 1].second, static_cast<double>(run.window.booked[i] * 1000.0L))
          << "point " << i;
    }
    // One per intake period at most: the rest of the first cycle and six more.
    EXPECT_GE(bookings, 5);
    EXPECT_LE(bookings, 7);
    EXPECT_TRUE(same_bits(run.response, run.model.fresh_charge * 1000.0L));
  }
}

// The maximum is taken after every step and the chart has a point after every step, so the
// curve's highest point is the response itself. At 900 rad/s a sparser curve misses the peaks.
TEST(RunExperiment, FuelBuildsReportTheHighestPointOfTheirCurve) {
  for (const char* name : {"motorlab-1", "motorlab-2", "motorlab-3", "motorlab-3b"}) {
    for (const char* factor : {"0,06", "0,03", "0,1"}) {
      SCOPED_TRACE(std::string(name) + " " + factor);
      Experiment run;
      run_into(run, name, factor);
      ASSERT_EQ(run.error, "");
      double highest_plotted = -1e300;
      for (const auto& p : run.window.points)
        highest_plotted = std::max(highest_plotted, p.second);
      EXPECT_EQ(highest_plotted, static_cast<double>(run.response));
    }
  }
}

// Where each family stores its factor, seen after a single step (a step limit of 0).
TEST(RunExperiment, FactorBindings) {
  const struct {
    const char* station;
    const char* factor;
    real Model::*field;
    real expected;
  } cases[] = {
      {"motorlab-8", "0,03", &Model::d_valve_in, 0.03L},
      {"motorlab-9", "0,025", &Model::d_valve_exh, 0.025L},
      {"motorlab-8", "0,03", &Model::p_intake, 101000.0L},
      {"motorlab-5", "0,1", &Model::p_amb, 100000.0L},
      {"motorlab-5", "0,1", &Model::p_intake, 100000.0L},  // below the exhaust's 101000 Pa
      {"motorlab-5", "0,1", &Model::p_exhaust, 101000.0L},
      {"motorlab-1", "0,06", &Model::fuel_mass, 6e-5L},
      {"motorlab-3", "0,06", &Model::p_intake, 101000.0L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + c.factor);
    Experiment run;
    run_into(run, c.station, c.factor, comma, 0);
    EXPECT_EQ(run.error, "Расчёт прерван: превышено число шагов");
    EXPECT_NEAR(static_cast<double>(run.model.*c.field), static_cast<double>(c.expected),
                1e-15 * static_cast<double>(c.expected));
  }
  // The station's own operating point, not the model's defaults (300 rad/s, 17.1 N m).
  Experiment faster;
  run_into(faster, "motorlab-10", "0,03", comma, 0);
  EXPECT_EQ(faster.model.state_start.omega, 330.0L);
  Experiment loaded;
  run_into(loaded, "motorlab-2", "0,06", comma, 0);
  EXPECT_EQ(loaded.model.options.load_torque, 20.1L);
}

// Runs that end with an error: the points so far stay, no response, Start enabled again.
TEST(RunExperiment, ErrorsEndTheRunWithStartEnabled) {
  const struct {
    const char* station;
    const char* factor;
    NumberFormat format;
    const char* error;
    bool points_expected;
  } cases[] = {
      // Texts that are not numbers in the user's format: the chart and list stay empty.
      {"motorlab-8", "0.0368", comma, "'0.0368' is not a valid floating point value", false},
      {"motorlab-8", "0,0368", point, "'0,0368' is not a valid floating point value", false},
      {"motorlab-5", "", comma, "'' is not a valid floating point value", false},
      {"motorlab-1", "abc", comma, "'abc' is not a valid floating point value", false},
      // No fuel: the excess-air ratio divides by zero in the first evaluation.
      {"motorlab-1", "0", comma, "Floating point division by zero", false},
      {"motorlab-3", "0,0", comma, "Floating point division by zero", false},
      // A one-metre valve breaks the model's arithmetic a few hundred steps in.
      {"motorlab-8", "1", comma, "Invalid floating point operation", true},
      // A stalled engine (without the check these runs went on for ever).
      {"motorlab-5", "0,001", comma,
       "Двигатель остановился: коленчатый вал не вращается, расчёт прерван", true},
      {"motorlab-1", "0,000001", comma,
       "Двигатель остановился: коленчатый вал не вращается, расчёт прерван", true},
      {"motorlab-8", "0,0001", comma,
       "Двигатель остановился: коленчатый вал не вращается, расчёт прерван", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " '" + c.factor + "'");
    Experiment run;
    run_into(run, c.station, c.factor, c.format);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.window.outline, "off clear on ");
    EXPECT_TRUE(run.window.start_enabled);
    EXPECT_TRUE(run.window.list.empty());
    // A point after every step the run got through; a step that failed adds none.
    const auto steps = static_cast<std::size_t>(run.model.sample_counter);
    EXPECT_TRUE(run.window.points.size() == steps || run.window.points.size() + 1 == steps)
        << run.window.points.size() << " points, " << steps << " steps";
    EXPECT_EQ(!run.window.points.empty(), c.points_expected);
  }
}

TEST(RunExperiment, StallIsCaughtAtTheFirstStepWithoutForwardRotation) {
  Experiment run;
  run_into(run, "motorlab-5", "0,001");
  ASSERT_EQ(run.error, "Двигатель остановился: коленчатый вал не вращается, расчёт прерван");
  EXPECT_LE(run.model.state.omega, 0.0L);
  EXPECT_GT(run.model.state_start.omega, 0.0L);
  EXPECT_LT(run.model.state.phi * degrees_per_radian, 5040.0L);
}

TEST(RunExperiment, StepLimitEndsARunThatWouldGoOn) {
  Experiment run;
  run_into(run, "motorlab-8", "0,0368", comma, 1000);
  EXPECT_EQ(run.error, "Расчёт прерван: превышено число шагов");
  EXPECT_EQ(run.model.sample_counter, 1001);
  EXPECT_EQ(run.window.points.size(), 1000u);  // the step past the limit adds none
  EXPECT_EQ(run.window.outline, "off clear on ");
}

// A window whose operations throw: Start is enabled again all the same.
TEST(RunExperiment, StartIsEnabledAgainWhenTheWindowThrows) {
  class ThrowingWindow final : public RunWindow {
   public:
    void set_start_enabled(bool enabled) override { start_enabled = enabled; }
    void clear_results() override {}
    void add_chart_point(double, double) override {}
    void append_response(const std::string&) override {}
    void process_pending_messages() override { throw std::runtime_error("window gone"); }
    bool start_enabled = true;
  };
  Model m;
  ThrowingWindow window;
  EXPECT_THROW(run_experiment(m, station("motorlab-8"), "0,0368", comma, window),
               std::runtime_error);
  EXPECT_TRUE(window.start_enabled);
  EXPECT_EQ(m.sample_counter, 500);
}

}  // namespace
}  // namespace motorlab
