// The state trace: a row for the initial state and one after every step, which only watches the
// run; its CSV; and the last cycle the run went through whole.
#include "run/state_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/quoted.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::same_bits;
using testing::station;

constexpr NumberFormat comma{','};
constexpr std::size_t time = state_column("time"), angle = state_column("crank angle"),
                      volume = state_column("volume"), density = state_column("density"),
                      mass = state_column("gas mass"), burned = state_column("burned fraction"),
                      intake_lift = state_column("intake lift");

// The default run of motorlab-8 with the trace watching, and without.
TEST(StateTrace, ARowPerStepThatChangesNothing) {
  const Variant& v = station("motorlab-8");
  Model plain_model, watched_model;
  PointsWindow plain, watched;
  StateTrace trace;
  const real without = run_experiment(plain_model, v, v.default_factor_text, comma, plain);
  const real with = run_experiment(watched_model, v, v.default_factor_text, comma, watched, trace);
  EXPECT_TRUE(same_bits(with, without));
  ASSERT_EQ(watched.points.size(), plain.points.size());
  EXPECT_EQ(std::memcmp(watched.points.data(), plain.points.data(),
                        plain.points.size() * sizeof plain.points[0]),
            0);

  const std::vector<StateRow>& rows = trace.rows();
  ASSERT_EQ(rows.size(), plain.points.size() + 1);  // the initial state and a point per step
  EXPECT_TRUE(same_bits(rows.front()[angle], 1.22L * degrees_per_radian));
  // 5040 degrees from the initial 69.9 at about 0.86 degrees a step.
  EXPECT_GE(rows.back()[angle], 5040.0L);
  EXPECT_LT(rows[rows.size() - 2][angle], 5040.0L);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(static_cast<double>(rows[i][time]), static_cast<double>(i) * 5e-5, 1e-12);
    EXPECT_TRUE(same_bits(rows[i][mass], rows[i][density] * rows[i][volume]));
    ASSERT_GE(rows[i][burned], 0.0L);
    ASSERT_LE(rows[i][burned], 1.0L);
    ASSERT_GE(rows[i][intake_lift], 0.0L);
  }
  // A new run starts a new trace.
  Model again;
  run_experiment(again, v, v.default_factor_text, comma, watched, trace);
  EXPECT_EQ(trace.rows().size(), rows.size());
}

// The header names every column with its unit; the numbers follow the style and the digits.
TEST(StateTrace, CsvOfAFewRows) {
  const Variant& v = station("motorlab-8");
  Model m;
  PointsWindow window;
  struct FirstSteps final : RunObserver {
    void run_started(const Model& model) override { trace.run_started(model); }
    void fresh_charge_booked(const Model&) override {}
    void step_done(const Model& model) override {
      if (trace.rows().size() < 3) trace.step_done(model);
    }
    StateTrace trace;
  } watch;
  run_experiment(m, v, v.default_factor_text, comma, window, watch);
  ASSERT_EQ(watch.trace.rows().size(), 3u);

  constexpr std::string_view header =
      "time_s,crank_angle_deg,cycle_angle_deg,volume_m3,pressure_Pa,temperature_K,"
      "density_kg_m3,gas_mass_kg,crank_speed_rad_s,intake_in_kg_s,intake_back_kg_s,"
      "exhaust_back_kg_s,exhaust_out_kg_s,intake_lift_m,exhaust_lift_m,heat_release_W,"
      "burned_fraction,wall_heat_W,radiation_heat_W,friction_force_N";
  std::ostringstream point, semicolon;
  write_state_csv(point, watch.trace, 4);
  write_state_csv(semicolon, watch.trace, 21, comma_csv);
  std::istringstream lines(point.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, header);
  std::getline(lines, line);
  EXPECT_TRUE(line.starts_with("0,69.9,69.9,")) << line;
  std::getline(lines, line);
  EXPECT_TRUE(line.starts_with("5e-05,")) << line;
  std::string semicolon_header(header);
  std::replace(semicolon_header.begin(), semicolon_header.end(), ',', ';');
  EXPECT_TRUE(semicolon.str().starts_with(semicolon_header + "\n0;69,9008510059604"))
      << semicolon.str().substr(0, 400);

  const std::vector<ColumnTitle> titles = state_column_titles();
  ASSERT_EQ(titles.size(), std::size(state_columns));
  EXPECT_EQ(titles[volume].name, "volume_m3");
  EXPECT_EQ(titles[volume].title, "Объём цилиндра, м³");
  EXPECT_EQ(titles[time].title, time_axis_title);
}

StateRow at_angle(real degrees) {
  StateRow r{};
  r[angle] = degrees;
  return r;
}

std::vector<StateRow> angles(std::initializer_list<real> degrees) {
  std::vector<StateRow> rows;
  for (real d : degrees)
    rows.push_back(at_angle(d));
  return rows;
}

// Cycle k spans (k-1)*720 to k*720 degrees: the last one with a state at or before its start and
// one at or past its end, from the one to the other.
TEST(StateTrace, LastCompleteCycle) {
  const struct {
    const char* what;
    std::vector<StateRow> rows;
    std::vector<real> cycle;  // its angles
  } cases[] = {
      {"no states", {}, {}},
      {"within the first cycle", angles({0, 300, 700}), {}},
      {"cycle 1 cut at its start", angles({69.9, 400, 800}), {}},
      {"cycle 1 whole", angles({0, 400, 719, 721, 900}), {0, 400, 719, 721}},
      {"states on both bounds", angles({0, 720, 1440, 1500}), {720, 1440}},
      {"the last one whole", angles({69.9, 700, 1400, 1500, 2000, 2170}), {1400, 1500, 2000, 2170}},
      {"cut at the end", angles({0, 500, 719.9}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<StateRow> cycle = last_complete_cycle(c.rows);
    std::vector<real> got;
    for (const StateRow& r : cycle)
      got.push_back(r[angle]);
    EXPECT_EQ(got, c.cycle);
  }
}

}  // namespace
}  // namespace motorlab
