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

#include "apps/runner_cli.h"
#include "tests/quoted.h"
#include "tests/station_names.h"
#include "ui/run_driver.h"
#include "variants/variants.h"

namespace motorlab {

void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

namespace {

using testing::same_bits;

constexpr NumberFormat comma{','};
constexpr NumberFormat point{'.'};

const std::string stall = "Двигатель остановился: коленчатый вал не вращается, расчёт прерван";
const std::string division_by_zero = "Floating point division by zero";
const std::string invalid = "Invalid floating point operation";
const std::string overflow = "Floating point overflow";
const std::string response;  // the run ends with a response

std::string not_a_number(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid floating point value";
}

// Texts a station with a decimal comma rejects before it runs.
const char* const not_numbers[] = {
    "",         // empty
    "   ",      // blanks
    "abc",      // letters
    "0.03",     // the other decimal separator
    "0,0,3",    // two separators
    "1.000,5",  // group separators
    "1 000",    // a blank between groups
    "nan",     "inf", "-inf",
    "1e5000",  // beyond the 80-bit range
    "1e-5000",
};

// Numbers far from any working point, and where each station's run ends with them.
const char* const extreme_factors[] = {"-0",     "0",     "-0,03",   "-1",
                                       "1e-300", "1e300", "1e-4000", "1e4000"};
struct ExtremeOutcomes {
  std::string_view station;
  std::string outcome[std::size(extreme_factors)];
};
const ExtremeOutcomes extreme_outcomes[] = {
    // No fuel divides by zero in the first evaluation. Which of overflow and stall a huge
    // charge ends in depends on the station's speed and load.
    {"motorlab-1",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, stall,
      division_by_zero, overflow}},
    {"motorlab-2",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, overflow,
      division_by_zero, overflow}},
    {"motorlab-3",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, overflow,
      division_by_zero, overflow}},
    {"motorlab-3b",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, stall,
      division_by_zero, overflow}},
    {"motorlab-5", {stall, stall, stall, stall, stall, overflow, stall, overflow}},
    {"motorlab-6", {stall, stall, stall, stall, stall, overflow, stall, overflow}},
    {"motorlab-8", {stall, stall, stall, stall, stall, division_by_zero, stall, division_by_zero}},
    {"motorlab-9", {stall, stall, stall, stall, stall, division_by_zero, stall, division_by_zero}},
    {"motorlab-10", {stall, stall, stall, stall, stall, division_by_zero, stall, division_by_zero}},
};

// Factors on either side of where the engine stops turning. Near a threshold the outcome flips
// back and forth over a narrow band (given beside each pair), so each side is taken just
// outside it.
struct NearStall {
  std::string_view station;
  const char* text;
  std::string outcome;
};
const NearStall near_stall[] = {
    // Too little fuel for the station's load.
    {"motorlab-1", "0,00835", stall},  // 0.008370 to 0.008391 g
    {"motorlab-1", "0,0084", response},
    {"motorlab-2", "0,01315", stall},  // 0.013169 to 0.013190 g
    {"motorlab-2", "0,0132", response},
    {"motorlab-3", "0,00978", stall},  // 0.009785 to 0.009787 g
    {"motorlab-3", "0,00979", response},
    {"motorlab-3b", "0,00835", stall},  // as motorlab-1, whose speed and load it has
    {"motorlab-3b", "0,0084", response},
    // Too little boost, and too much.
    {"motorlab-5", "0,00245", stall},  // 0.0024596 MPa
    {"motorlab-5", "0,00247", response},
    {"motorlab-5", "0,4325", response},  // 0.43281 MPa
    {"motorlab-5", "0,433", stall},
    {"motorlab-6", "0,00567", stall},  // 0.005679 to 0.005690 MPa
    {"motorlab-6", "0,0057", response},
    {"motorlab-6", "0,2404", response},  // 0.24049 MPa
    {"motorlab-6", "0,2406", stall},
    // A valve too small to breathe through.
    {"motorlab-8", "0,000295", stall},  // 0.0002955 to 0.0002969 m
    {"motorlab-8", "0,000297", response},
    {"motorlab-9", "0,00782", stall},  // 0.007823 to 0.007826 m
    {"motorlab-9", "0,00783", response},
    {"motorlab-10", "0,00736", stall},  // 0.007370 to 0.007376 m
    {"motorlab-10", "0,00738", response},
};

struct Case {
  std::string text;     // as typed at a station with a decimal comma
  std::string outcome;  // the message the run ends with, or empty for a response
};

// A station without a row of its own above still meets every extreme factor, and must end each
// run with one of the model's faults or the stall: none of them can give a response.
const std::string some_fault = "(a fault or the stall)";

bool is_fault(const std::string& message) {
  return message == stall || message == division_by_zero || message == invalid ||
         message == overflow;
}

std::vector<Case> cases_of(std::string_view station) {
  std::vector<Case> cases;
  for (const char* text : not_numbers)
    cases.push_back({text, not_a_number(text)});
  const ExtremeOutcomes* own = nullptr;
  for (const ExtremeOutcomes& row : extreme_outcomes) {
    if (row.station == station) own = &row;
  }
  for (std::size_t i = 0; i < std::size(extreme_factors); ++i)
    cases.push_back({extreme_factors[i], own != nullptr ? own->outcome[i] : some_fault});
  for (const NearStall& row : near_stall) {
    if (row.station == station) cases.push_back({row.text, row.outcome});
  }
  return cases;
}

// The same text for the runner, whose separator is the point: the two separators change
// places, so that the other separator stays the other one.
std::string for_the_runner(std::string text) {
  for (char& c : text) {
    if (c == ',') {
      c = '.';
    } else if (c == '.') {
      c = ',';
    }
  }
  return text;
}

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

// The runner says what the station says, with its own separator; a failed run exits with 1.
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
      const bool rejected = c.outcome == not_a_number(c.text);
      EXPECT_EQ(status, exit_run_failed);
      EXPECT_EQ(out.str(), "");
      if (c.outcome == some_fault) {
        Model m;
        EXPECT_EQ(err.str(), run_on(m, v, c.text).error + "\n");
      } else {
        EXPECT_EQ(err.str(), (rejected ? not_a_number(text) : c.outcome) + "\n");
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
