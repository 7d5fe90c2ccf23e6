// Whatever a user types, a station ends its run with a response or its own message, and the run
// after it, with the default text, gives the default response to the last bit: nothing of a
// failed run stays in the model a station owns. The same texts through the runner give the same
// outcomes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/runner/commands.h"
#include "apps/runner/runner_cli.h"
#include "run/run_driver.h"
#include "tests/apps/bad_input_table.h"
#include "tests/support/quoted.h"
#include "tests/support/station_names.h"
#include "variants/variants.h"

namespace motorlab {

void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

namespace {

using testing::same_bits;
using namespace bad_input;

constexpr NumberFormat comma{','};
constexpr NumberFormat point{'.'};

// What a run did with its window.
struct Seen final : RunWindow {
  void set_start_enabled(bool enabled) override { start_enabled = enabled; }
  void clear_results() override {
    points.clear();
    list.clear();
  }
  void add_chart_point(double x, double y) override { points.emplace_back(x, y); }
  void append_response(const std::string& text) override { list.push_back(text); }
  void process_pending_messages() override {}

  bool start_enabled = true;
  std::vector<std::pair<double, double>> points;
  std::vector<std::string> list;
};

struct Outcome {
  Seen window;
  real response = 0.0L;
  std::string error;  // what() of the exception that ended the run, or empty
};

Outcome run_on(Model& m, const Variant& v, std::string_view text) {
  Outcome o;
  try {
    o.response = run_experiment(m, v, text, comma, o.window);
  } catch (const std::exception& e) {
    o.error = e.what();
  }
  return o;
}

bool same_points(const std::vector<std::pair<double, double>>& a,
                 const std::vector<std::pair<double, double>>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

class EveryBadInput : public ::testing::TestWithParam<Variant> {};

// One model for the whole table, as a station window owns one for all its runs.
TEST_P(EveryBadInput, EndsInAResponseOrAMessageAndLeavesNothingBehind) {
  const Variant& v = GetParam();
  Model fresh;
  const Outcome reference = run_on(fresh, v, v.default_factor_text);
  ASSERT_EQ(reference.error, "");

  Model m;
  for (const Case& c : cases_of(v.name)) {
    SCOPED_TRACE("'" + c.text + "'");
    const Outcome bad = run_on(m, v, c.text);
    if (c.outcome == some_fault) {
      EXPECT_TRUE(is_fault(bad.error)) << bad.error;
    } else {
      EXPECT_EQ(bad.error, c.outcome);
    }
    EXPECT_TRUE(bad.window.start_enabled);
    if (c.outcome.empty()) {
      EXPECT_TRUE(std::isfinite(bad.response));
      EXPECT_EQ(bad.window.list, std::vector<std::string>{format_real(bad.response, comma)});
    } else {
      EXPECT_TRUE(bad.window.list.empty());
    }
    if (c.outcome == not_a_number(c.text)) {
      EXPECT_TRUE(bad.window.points.empty());
    }

    const Outcome after = run_on(m, v, v.default_factor_text);
    EXPECT_EQ(after.error, "");
    EXPECT_TRUE(same_bits(after.response, reference.response));
    EXPECT_EQ(after.window.list, reference.window.list);
    EXPECT_TRUE(same_points(after.window.points, reference.window.points));
  }
}

// The runner says what the station says, with its own separator; a failed run exits with 1, a
// text that is not a number with 2, as a usage error.
TEST_P(EveryBadInput, TheRunnerGivesTheSameOutcomes) {
  const Variant& v = GetParam();
  for (const Case& c : cases_of(v.name)) {
    const std::string text = for_the_runner(c.text);
    SCOPED_TRACE("'" + text + "'");
    const std::vector<std::string_view> args = {"run", v.name, text};
    std::ostringstream out, err;
    const int status = run_command_line(args, out, err, false);
    if (c.outcome.empty()) {
      Model m;
      const Outcome station = run_on(m, v, c.text);
      EXPECT_EQ(status, exit_ok);
      EXPECT_EQ(out.str(), format_real(station.response, point) + "\n");
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_EQ(out.str(), "");
      if (c.outcome == not_a_number(c.text)) {
        // Known from the command line alone: a usage error, with the station's own message.
        EXPECT_EQ(status, exit_usage);
        EXPECT_EQ(err.str(), "motorlab: " + not_a_number(text) + "\n\n" + usage_text());
        continue;
      }
      EXPECT_EQ(status, exit_run_failed);
      if (c.outcome == some_fault) {
        Model m;
        EXPECT_EQ(err.str(), run_on(m, v, c.text).error + "\n");
      } else {
        EXPECT_EQ(err.str(), c.outcome + "\n");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryBadInput, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           return testing::test_name_of(info.param.name);
                         });

}  // namespace
}  // namespace motorlab
