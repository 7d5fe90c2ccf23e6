// The runner's command line read without running anything, and the lines it cannot carry out:
// each a usage error with exit status 2 and a one-line message, never a run and never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "apps/runner/runner_pictures.h"
#include "tests/apps/program_output.h"

namespace motorlab {
namespace {

constexpr const char* runner_path = MOTORLAB_RUNNER_PATH;  // the built program, from CMake

std::string shown(const std::vector<std::string_view>& args) {
  std::string text;
  for (std::string_view a : args)
    text.append("'").append(a).append("' ");
  return text;
}

TEST(CommandLine, ReadsARun) {
  const std::vector<std::string_view> args = {"run",   "--digits=21", "motorlab-8",
                                              "-0.03", "--trace",     "-"};
  const Command command = parse_command_line(args);
  const auto* run = std::get_if<RunCommand>(&command);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->station, find_variant("motorlab-8"));
  EXPECT_EQ(run->factor, "-0.03");  // a negative number is no option
  ASSERT_EQ(run->outputs.size(), 1u);
  EXPECT_EQ(run->outputs[0].sink, Sink::trace);
  EXPECT_EQ(run->outputs[0].path, "-");
  EXPECT_EQ(run->digits, 21);
  EXPECT_EQ(run->csv.field_separator, ',');

  const std::vector<std::string_view> own = {"run", "motorlab-1"};
  const Command defaults = parse_command_line(own);
  ASSERT_TRUE(std::holds_alternative<RunCommand>(defaults));
  EXPECT_FALSE(std::get<RunCommand>(defaults).factor.has_value());
  EXPECT_EQ(std::get<RunCommand>(defaults).digits, 15);
}

// The outputs are resolved once, each to its sink and place, in a fixed order.
TEST(CommandLine, ResolvesTheOutputsOfARun) {
  const struct {
    std::vector<std::string_view> args;
    std::vector<Output> outputs;
  } cases[] = {
      {{"run", "motorlab-8"}, {}},
      {{"run", "motorlab-8", "--cycles"}, {{Sink::cycles_table, "-"}}},
      {{"run", "motorlab-8", "--cycles", "c.csv"}, {{Sink::cycles_csv, "c.csv"}}},
      {{"run", "motorlab-8", "--cycles", "-", "--states", "s.csv"},
       {{Sink::states, "s.csv"}, {Sink::cycles_csv, "-"}}},
      {{"run", "motorlab-3", "--pv", "pv.SVG", "--log", "--plot=c.png", "--trace", "t.csv",
        "--states", "-"},
       {{Sink::trace, "t.csv"}, {Sink::states, "-"}, {Sink::plot, "c.png"}, {Sink::pv, "pv.SVG"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const bool wants_pictures = std::any_of(c.outputs.begin(), c.outputs.end(), [](Output o) {
      return o.sink == Sink::plot || o.sink == Sink::pv;
    });
    const Command command = parse_command_line(c.args);
    if (wants_pictures && !pictures_available()) {
      // A build without Qt says so, as a usage error.
      ASSERT_TRUE(std::holds_alternative<UsageProblem>(command));
      EXPECT_NE(std::get<UsageProblem>(command).message.find("built without Qt"),
                std::string::npos);
      continue;
    }
    const auto* run = std::get_if<RunCommand>(&command);
    ASSERT_NE(run, nullptr) << std::get<UsageProblem>(command).message;
    ASSERT_EQ(run->outputs.size(), c.outputs.size());
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
      EXPECT_EQ(run->outputs[i].sink, c.outputs[i].sink) << i;
      EXPECT_EQ(run->outputs[i].path, c.outputs[i].path) << i;
    }
  }
  const std::vector<std::string_view> comma = {"run", "motorlab-8", "--decimal-comma"};
  const Command command = parse_command_line(comma);
  ASSERT_TRUE(std::holds_alternative<RunCommand>(command));
  EXPECT_EQ(std::get<RunCommand>(command).csv.field_separator, ';');
  EXPECT_EQ(std::get<RunCommand>(command).csv.numbers.decimal_separator, ',');
}

// Reading a sweep of the largest size allocates nothing for its runs.
TEST(CommandLine, ReadsASweepUpToItsLimits) {
  const struct {
    std::vector<std::string_view> args;
    real from, to;
    int count;
    std::optional<int> jobs;
  } cases[] = {
      {{"sweep", "motorlab-5", "0.1", "0.2", "1000000", "--jobs", "1024"},
       0.1L,
       0.2L,
       1000000,
       1024},
      {{"sweep", "motorlab-8", "0.0368", "0.0368", "1"}, 0.0368L, 0.0368L, 1, std::nullopt},
      {{"sweep", "motorlab-1", "-1e4000", "1e4000", "3"}, -1e4000L, 1e4000L, 3, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const Command command = parse_command_line(c.args);
    const auto* sweep = std::get_if<SweepCommand>(&command);
    ASSERT_NE(sweep, nullptr);
    EXPECT_EQ(sweep->station, find_variant(c.args[1]));
    EXPECT_EQ(sweep->from, c.from);
    EXPECT_EQ(sweep->to, c.to);
    EXPECT_EQ(sweep->count, c.count);
    EXPECT_EQ(sweep->jobs, c.jobs);
  }
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongInOneLine) {
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{}, "no command"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"list", "motorlab-8"}, "list takes no arguments"},
      // Stations
      {{"run", "motorlab-4"}, "unknown station 'motorlab-4' (see: motorlab list)"},
      {{"run", "MOTORLAB-8"}, "unknown station 'MOTORLAB-8' (see: motorlab list)"},
      {{"run", ""}, "unknown station '' (see: motorlab list)"},
      {{"sweep", "motorlab-7", "1", "2", "2"}, "unknown station 'motorlab-7' (see: motorlab list)"},
      // Missing and extra arguments
      {{"run"}, "run wants a station"},
      {{"run", "motorlab-8", "0.03", "0.04"}, "run takes a station and at most one factor"},
      {{"sweep"}, "sweep wants STATION FROM TO COUNT"},
      {{"sweep", "motorlab-8", "0.03", "0.04"}, "sweep wants STATION FROM TO COUNT"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "2", "3"}, "sweep wants STATION FROM TO COUNT"},
      {{"run", "motorlab-8", "--digits"}, "--digits wants a value"},
      {{"run", "motorlab-8", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"run", "motorlab-8", "--jobs", "2"}, "unknown option '--jobs'"},
      // Options out of range
      {{"run", "motorlab-8", "--digits", "0"},
       "--digits wants a whole number from 1 to 21, not '0'"},
      {{"run", "motorlab-8", "--digits", "99"},
       "--digits wants a whole number from 1 to 21, not '99'"},
      {{"run", "motorlab-8", "--digits=-1"},
       "--digits wants a whole number from 1 to 21, not '-1'"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--jobs", "0"},
       "--jobs wants a whole number from 1 to 1024, not '0'"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--jobs", "100000"},
       "--jobs wants a whole number from 1 to 1024, not '100000'"},
      // Sweep bounds and counts
      {{"sweep", "motorlab-8", "0.03", "0.04", "0"},
       "COUNT wants a whole number from 1 to 1000000, not '0'"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "1000001"},
       "COUNT wants a whole number from 1 to 1000000, not '1000001'"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "99999999999999999999"},
       "COUNT wants a whole number from 1 to 1000000, not '99999999999999999999'"},
      {{"sweep", "motorlab-8", "0.04", "0.03", "5"}, "FROM '0.04' is greater than TO '0.03'"},
      {{"sweep", "motorlab-8", "-0.03", "-0.04", "5"}, "FROM '-0.03' is greater than TO '-0.04'"},
      {{"sweep", "motorlab-8", "-1e4932", "1e4932", "3"}, "FROM and TO are too far apart"},
      {{"sweep", "motorlab-8", "0,03", "0.04", "2"},
       "FROM: '0,03' is not a valid floating point value"},
      {{"sweep", "motorlab-8", "0.03", "1e5000", "2"},
       "TO: '1e5000' is not a valid floating point value"},
      // Outputs
      {{"run", "motorlab-8", "--trace", "-", "--states", "-"},
       "only one output can write to stdout"},
      {{"run", "motorlab-8", "--cycles", "--states", "-"}, "only one output can write to stdout"},
      {{"run", "motorlab-8", "--states", "a.csv", "--trace", "a.csv"},
       "two outputs want the one file 'a.csv'"},
      {{"run", "motorlab-8", "--states", "a.csv", "--cycles", "./a.csv"},
       "two outputs want the one file 'a.csv'"},
      {{"run", "motorlab-8", "--states="}, "--states wants a file name or '-'"},
      {{"run", "motorlab-8", "--plot", "chart.jpg"},
       "--plot wants a file name ending in .svg or .png, not 'chart.jpg'"},
      {{"run", "motorlab-8", "--pv", "-"},
       "--pv wants a file name ending in .svg or .png, not '-'"},
      {{"run", "motorlab-8", "--pv", ".png"},
       "--pv wants a file name ending in .svg or .png, not '.png'"},
      {{"run", "motorlab-8", "--log"}, "--log draws the indicator diagram of --pv"},
      {{"run", "motorlab-8", "--log=yes"}, "--log takes no value"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--pv", "a.png"}, "unknown option '--pv'"},
      {{"sweep", "motorlab-8", "0.03", "0.04", "2", "--plot", "a.csv"},
       "--plot wants a file name ending in .svg or .png, not 'a.csv'"},
      // Pictures of CSV files
      {{"plot"}, "plot wants at least one CSV file"},
      {{"plot", "a.csv"}, "plot wants --output PICTURE"},
      {{"plot", "a.csv", "--output", "a.pdf"},
       "--output wants a file name ending in .svg or .png, not 'a.pdf'"},
      {{"plot", "a.png", "--output", "a.png"}, "the picture would overwrite its input 'a.png'"},
      {{"plot", "a.csv", "--output", "a.png", "--digits", "3"}, "unknown option '--digits'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const Command command = parse_command_line(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageProblem>(command));
    EXPECT_EQ(std::get<UsageProblem>(command).message, c.message);

    std::ostringstream out, err;
    EXPECT_EQ(run_command_line(c.args, out, err, false), exit_usage);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(err.str().starts_with("motorlab: " + c.message + "\n\nusage: motorlab list"))
        << err.str();
  }
}

// The program itself ends with status 2 on these, by exiting, not by a signal.
TEST(CommandLine, TheProgramExitsWithTwo) {
  const char* const cases[] = {
      "",
      "run motorlab-4",
      "run motorlab-8 0.03 0.04",
      "run motorlab-8 --digits 99",
      "sweep motorlab-8 0.03 0.04 0",
      "sweep motorlab-8 0.04 0.03 5",
      "sweep motorlab-8 0.03 0.04 2147483647",
      "sweep motorlab-8 0.03 0.04 4 --jobs 0",
      "run motorlab-8 --trace - --cycles",
      "plot --output a.png",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    const testing::ProgramOutput run = testing::run_program(runner_path, args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, exit_usage);
    EXPECT_TRUE(run.output.starts_with("motorlab: ")) << run.output;
  }
}

}  // namespace
}  // namespace motorlab
