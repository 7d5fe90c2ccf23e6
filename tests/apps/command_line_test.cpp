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
#include "tests/apps/bad_command_lines.h"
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
  EXPECT_EQ(run->station.get(), find_variant("motorlab-8"));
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
      // After --cycles a number is the factor and a station the station; after "=" any name
      // is its file.
      {{"run", "motorlab-8", "--cycles", "0.03"}, {{Sink::cycles_table, "-"}}},
      {{"run", "--cycles", "motorlab-8"}, {{Sink::cycles_table, "-"}}},
      {{"run", "motorlab-8", "--cycles=0.03"}, {{Sink::cycles_csv, "0.03"}}},
      // Given twice, the last stays.
      {{"run", "motorlab-8", "--trace", "a.csv", "--trace=b.csv"}, {{Sink::trace, "b.csv"}}},
      {{"run", "motorlab-8", "--cycles", "c.csv", "--cycles"}, {{Sink::cycles_table, "-"}}},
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
    EXPECT_EQ(sweep->station.get(), find_variant(c.args[1]));
    EXPECT_EQ(sweep->from, c.from);
    EXPECT_EQ(sweep->to, c.to);
    EXPECT_EQ(sweep->count, c.count);
    EXPECT_EQ(sweep->jobs, c.jobs);
  }
}

// Every line of the table, in-process: the message in one line, then the usage, on stderr.
TEST(CommandLine, UsageErrorsSayWhatIsWrongInOneLine) {
  for (const bad_command_lines::BadCommandLine& c : bad_command_lines::cases) {
    SCOPED_TRACE(shown(c.words));
    const Command command = parse_command_line(c.words);
    ASSERT_TRUE(std::holds_alternative<UsageProblem>(command));
    EXPECT_EQ(std::get<UsageProblem>(command).message, c.message);

    std::ostringstream out, err;
    EXPECT_EQ(run_command_line(c.words, out, err, false), exit_usage);
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(
        err.str().starts_with("motorlab: " + std::string(c.message) + "\n\nusage: motorlab list"))
        << err.str();
  }
}

// The program itself ends with status 2 on them, by exiting, not by a signal, and says so.
TEST(CommandLine, TheProgramExitsWithTwo) {
  for (const bad_command_lines::BadCommandLine& c : bad_command_lines::cases) {
    SCOPED_TRACE(shown(c.words));
    const testing::ProgramOutput run =
        testing::run_program(runner_path, std::vector<std::string>(c.words.begin(), c.words.end()));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, exit_usage);
    EXPECT_TRUE(run.output.starts_with("motorlab: " + std::string(c.message) + "\n")) << run.output;
  }
}

}  // namespace
}  // namespace motorlab
