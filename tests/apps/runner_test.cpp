// The runner's command line, end to end: outputs, traces, sweeps and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/commands.h"
#include "apps/runner/runner_cli.h"
#include "apps/runner/runner_csv.h"
#include "apps/runner/runner_pictures.h"
#include "motorlab_version.h"
#include "run/state_trace.h"
#include "station/help.h"
#include "tests/apps/program_output.h"
#include "tests/run/stored_results.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace motorlab {
namespace {

// The stored default responses, as the runner prints them.
const std::string motorlab_8_response(testing::stored_run("motorlab-8").response);
const std::string motorlab_8_response_21(testing::stored_run("motorlab-8").response_21);
const std::string motorlab_3b_response(testing::stored_run("motorlab-3b").response);
const std::string motorlab_5_response(testing::stored_run("motorlab-5").response);

struct Outcome {
  int status;
  std::string out, err;
};

Outcome motorlab(std::vector<std::string_view> args, bool show_progress = false) {
  std::ostringstream out, err;
  const int status = run_command_line(args, out, err, show_progress);
  return {status, out.str(), err.str()};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* runner_path = MOTORLAB_RUNNER_PATH;  // the built program, from CMake

constexpr std::string_view stall_message =
    "Двигатель остановился: коленчатый вал не вращается, расчёт прерван";

TEST(Runner, ListsEveryStation) {
  const Outcome r = motorlab({"list"});
  EXPECT_EQ(r.status, exit_ok);
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), catalogue().size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_TRUE(rows[i].starts_with(std::string(catalogue()[i].name) + " ")) << rows[i];
  const auto motorlab_8 = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
    return row.starts_with("motorlab-8 ");
  });
  ASSERT_NE(motorlab_8, rows.end());
  EXPECT_NE(motorlab_8->find("intake valve plate diameter [m], default 0.0368"), std::string::npos);
}

TEST(Runner, RunPrintsTheResponse) {
  const struct {
    std::vector<std::string_view> args;
    std::string out;
  } cases[] = {
      {{"run", "motorlab-8"}, motorlab_8_response + "\n"},  // the station's own "0,0368"
      {{"run", "motorlab-8", "0.0368"}, motorlab_8_response + "\n"},
      {{"run", "motorlab-8", "--digits", "21"}, motorlab_8_response_21 + "\n"},
      {{"run", "--digits=4", "motorlab-8", "0.0368"}, "0.5045\n"},
      {{"run", "motorlab-3b"}, motorlab_3b_response + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome r = motorlab(c.args);
    EXPECT_EQ(r.status, exit_ok);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST(Runner, FailedRunsSayWhyAndExitWithOne) {
  const struct {
    std::vector<std::string_view> args;
    std::string err;
  } cases[] = {
      {{"run", "motorlab-1", "0"}, "Floating point division by zero\n"},
      {{"run", "motorlab-5", "0.001"}, std::string(stall_message) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome r = motorlab(c.args);
    EXPECT_EQ(r.status, exit_run_failed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A factor that is not a number is a fault of the command line in every command: the station's
// message, the usage after it, status 2, and no run and no file.
TEST(Runner, AFactorThatIsNotANumberIsAUsageErrorInEveryCommand) {
  const testing::TempDir temp;
  const std::string trace = temp.path("trace.csv"), picture = temp.path("sweep.png");
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{"run", "motorlab-8", "0,0368"}, "'0,0368' is not a valid floating point value"},
      {{"run", "motorlab-8", "abc", "--trace", trace}, "'abc' is not a valid floating point value"},
      {{"sweep", "motorlab-8", "0,03", "0.04", "2"},
       "FROM: '0,03' is not a valid floating point value"},
      {{"sweep", "motorlab-8", "0.03", "abc", "2", "--plot", picture},
       "TO: 'abc' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = motorlab(c.args);
    EXPECT_EQ(r.status, exit_usage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "motorlab: " + c.message + "\n\n" + usage_text());
  }
  EXPECT_TRUE(std::filesystem::is_empty(temp.dir()));
}

void expect_trace_of_the_reference_run(const std::string& trace) {
  const auto rows = lines(trace);
  ASSERT_EQ(rows.size(), 4u + 5554u + 1u);  // a point after every step
  EXPECT_EQ(rows[0], "# station: motorlab-8 (ДВС 8)");
  EXPECT_EQ(rows[1], "# factor: intake valve plate diameter = 0.0368 m");
  EXPECT_EQ(rows[2], "# plotted: net intake mass of the current cycle [g] against run time [s]");
  EXPECT_EQ(rows[3], "time_s,net_intake_mass_of_the_current_cycle_g");
  EXPECT_EQ(rows[4], "5e-05,0");
  EXPECT_EQ(rows[5557], "0.2777,0");
  EXPECT_EQ(rows[5558],
            "# response: fresh-charge mass of the last cycle = " + motorlab_8_response + " g");
}

TEST(Runner, TraceToStandardOutputAndToAFile) {
  const testing::TempDir temp;
  const Outcome to_out = motorlab({"run", "motorlab-8", "--trace", "-"});
  EXPECT_EQ(to_out.status, exit_ok);
  expect_trace_of_the_reference_run(to_out.out);

  const std::string path = temp.path("trace.csv");
  const Outcome to_file = motorlab({"run", "motorlab-8", "0.0368", "--trace", path});
  EXPECT_EQ(to_file.status, exit_ok);
  EXPECT_EQ(to_file.out, motorlab_8_response + "\n");
  const std::string written = read_file(path);
  EXPECT_EQ(written, to_out.out);
}

// An output appears under its name whole, and nothing else is left beside it: not after a
// run, not when its name is a directory.
TEST(Runner, OutputsLeaveNothingButThemselves) {
  const testing::TempDir temp;
  const std::string dir = temp.path("outputs");
  std::filesystem::create_directories(dir);
  const Outcome r = motorlab({"run", "motorlab-5", "0.001", "--trace", dir + "/t.csv", "--states",
                              dir + "/s.csv", "--cycles", dir + "/c.csv"});
  EXPECT_EQ(r.status, exit_run_failed);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"c.csv", "s.csv", "t.csv"}));

  std::filesystem::create_directories(dir + "/d.csv");
  const Outcome into_directory = motorlab({"run", "motorlab-8", "--states", dir + "/d.csv"});
  EXPECT_EQ(into_directory.status, exit_run_failed);
  EXPECT_NE(into_directory.err.find("cannot write the states file"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/d.csv"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 4);
}

// The points of a failed run are kept, and the trace says that the run failed.
TEST(Runner, TraceOfAFailedRun) {
  const testing::TempDir temp;
  const std::string path = temp.path("stall.csv");
  const Outcome r = motorlab({"run", "motorlab-5", "0.001", "--trace=" + path});
  EXPECT_EQ(r.status, exit_run_failed);
  EXPECT_EQ(r.err, std::string(stall_message) + "\n");
  const auto rows = lines(read_file(path));
  ASSERT_GT(rows.size(), 100u);
  EXPECT_EQ(rows[1], "# factor: boost pressure = 0.001 MPa");
  EXPECT_EQ(rows[3], "time_s,net_intake_mass_of_the_current_cycle_g");
  // The message holds a comma: the line is quoted, so that a spreadsheet keeps it in one cell.
  EXPECT_EQ(rows.back(), "\"# run failed: " + std::string(stall_message) + "\"");

  const Outcome unwritable =
      motorlab({"run", "motorlab-8", "--trace", temp.path("nonexistent-directory/trace.csv")});
  EXPECT_EQ(unwritable.status, exit_run_failed);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_NE(unwritable.err.find("cannot write the trace file"), std::string::npos);
}

// Lines of a CSV text that are not comments.
std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> result;
  for (const std::string& line : lines(text))
    if (!line.starts_with("#") && !line.starts_with("\"#")) result.push_back(line);
  return result;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result(1);
  for (char c : line) {
    if (c == ',') {
      result.emplace_back();
    } else {
      result.back() += c;
    }
  }
  return result;
}

constexpr std::string_view cycle_columns =
    "cycle,from_deg,to_deg,fresh_charge_g,intake_net_g,mass_at_ivc_g,volumetric_efficiency,"
    "p_max_MPa,p_max_at_deg,temp_max_K,temp_max_at_deg,omega_mean_rad_s,omega_end_rad_s,"
    "indicated_work_J,imep_MPa,indicated_efficiency,indicated_power_kW,q_comb_J,q_wall_J,q_rad_J,h_"
    "in_J,h_out_J,friction_work_J,energy_change_J,energy_terms_J,"
    "residual_J,residual_pct_of_fuel_heat,cv_term_J,residual_less_cv_term_pct_of_fuel_heat";

// The table follows the response; a word after --cycles that is a number or a station is no
// file name.
TEST(Runner, CyclesTableAfterTheResponse) {
  const struct {
    std::vector<std::string_view> args;
    std::string response;
  } cases[] = {
      {{"run", "motorlab-8", "--cycles"}, motorlab_8_response},
      {{"run", "motorlab-8", "--cycles", "0.0368"}, motorlab_8_response},
      {{"run", "--cycles", "motorlab-8", "0.0368"}, motorlab_8_response},
      {{"run", "motorlab-8", "--cycles", "--digits", "3"}, "0.505"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    const Outcome r = motorlab(c.args);
    EXPECT_EQ(r.status, exit_ok);
    EXPECT_EQ(r.err, "");
    const auto rows = lines(r.out);
    ASSERT_GT(rows.size(), 3u);
    EXPECT_EQ(rows[0], c.response);
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "What each cycle did");
    // Three tables of seven cycles each, the row of cycle 1 from the initial 69.9 degrees.
    int cycle_rows = 0;
    for (const std::string& row : rows)
      cycle_rows += row.starts_with("    ") && row.find_first_not_of(' ') == 4;
    EXPECT_EQ(cycle_rows, 21);
    EXPECT_TRUE(rows[5].starts_with("    1    69.9   720.1  0.5072")) << rows[5];
    EXPECT_NE(r.out.find("Energy balance of the gas"), std::string::npos);
  }
}

TEST(Runner, CyclesAsCsvToAFileAndToStandardOutput) {
  const testing::TempDir temp;
  const std::string path = temp.path("cycles.csv");
  const Outcome to_file = motorlab({"run", "motorlab-8", "--cycles", path});
  EXPECT_EQ(to_file.status, exit_ok);
  EXPECT_EQ(to_file.out, motorlab_8_response + "\n");
  const std::string written = read_file(path);

  const auto all = lines(written);
  ASSERT_EQ(all.size(), 5u + 1u + 7u + 1u);
  EXPECT_EQ(all[0], "# station: motorlab-8 (ДВС 8)");
  EXPECT_EQ(all[1], "# factor: intake valve plate diameter = 0.0368 m");
  EXPECT_EQ(all.back(),
            "# response: fresh-charge mass of the last cycle = " + motorlab_8_response + " g");
  const auto rows = csv_lines(written);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], cycle_columns);
  const std::size_t columns = fields(rows[0]).size();
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto row = fields(rows[i]);
    ASSERT_EQ(row.size(), columns) << rows[i];
    EXPECT_EQ(row[0], std::to_string(i));
  }
  EXPECT_EQ(fields(rows[1])[1], "69.9008510059604");   // 1.22 rad
  EXPECT_EQ(fields(rows[7])[3], motorlab_8_response);  // the response was booked in cycle 7

  const Outcome to_out = motorlab({"run", "motorlab-8", "--cycles", "-"});
  EXPECT_EQ(to_out.status, exit_ok);
  EXPECT_EQ(to_out.out, written);
  const std::string equals_path = temp.path("cycles=.csv");
  EXPECT_EQ(motorlab({"run", "motorlab-8", "--cycles=" + equals_path}).status, exit_ok);
  EXPECT_EQ(read_file(equals_path), written);

  // A fuel build books no fresh charge: the field is empty, the columns are the same.
  const Outcome fuel = motorlab({"run", "motorlab-3", "--cycles", "-"});
  EXPECT_EQ(fuel.status, exit_ok);
  const auto fuel_rows = csv_lines(fuel.out);
  ASSERT_EQ(fuel_rows.size(), 8u);
  for (std::size_t i = 1; i < fuel_rows.size(); ++i) {
    const auto row = fields(fuel_rows[i]);
    ASSERT_EQ(row.size(), columns);
    EXPECT_EQ(row[3], "");
    EXPECT_NE(row[4], "");
  }
}

// The report only watches: the response and every point of the trace are the same to the last
// digit with it.
TEST(Runner, ResponseAndTraceAreTheSameWithCycles) {
  const testing::TempDir temp;
  for (std::string_view station : {"motorlab-8", "motorlab-1", "motorlab-5", "motorlab-3b"}) {
    SCOPED_TRACE(station);
    const std::string plain = temp.path("plain.csv"), watched = temp.path("watched.csv"),
                      cycles = temp.path("cycles.csv");
    const Outcome without = motorlab({"run", station, "--digits", "21", "--trace", plain});
    const Outcome with =
        motorlab({"run", station, "--digits", "21", "--trace", watched, "--cycles", cycles});
    EXPECT_EQ(without.status, exit_ok);
    EXPECT_EQ(with.status, exit_ok);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(read_file(watched), read_file(plain));
    EXPECT_GT(read_file(plain).size(), 1000u);
    EXPECT_EQ(csv_lines(read_file(cycles)).size(), 8u);
  }
}

// The cycles of a failed run up to where it stopped, and a line that says so.
TEST(Runner, CyclesOfAFailedRun) {
  const testing::TempDir temp;
  const std::string path = temp.path("stall.csv");
  const Outcome r = motorlab({"run", "motorlab-5", "0.001", "--cycles", path});
  EXPECT_EQ(r.status, exit_run_failed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(stall_message) + "\n");
  const std::string written = read_file(path);
  EXPECT_EQ(lines(written).back(), "\"# run failed: " + std::string(stall_message) + "\"");
  EXPECT_EQ(csv_lines(written).size(), 1u + 6u);  // it stalls in cycle 6

  const Outcome table = motorlab({"run", "motorlab-5", "0.001", "--cycles"});
  EXPECT_EQ(table.status, exit_run_failed);
  EXPECT_TRUE(table.out.starts_with("What each cycle did\n")) << table.out;
  EXPECT_TRUE(table.out.ends_with("The run failed in cycle 6; its row ends where the run did.\n"));
  EXPECT_EQ(table.err, std::string(stall_message) + "\n");

  // No run for a report that cannot be written.
  const Outcome unwritable =
      motorlab({"run", "motorlab-8", "--cycles", temp.path("nonexistent-directory/cycles.csv")});
  EXPECT_EQ(unwritable.status, exit_run_failed);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_NE(unwritable.err.find("cannot write the cycles file"), std::string::npos);
}

// The rows come in factor order on any number of threads, and each is what a single run of
// its factor text gives.
TEST(Runner, SweepInFactorOrderOnAnyNumberOfJobs) {
  const Outcome one = motorlab({"sweep", "motorlab-8", "0.03", "0.04", "5", "--jobs", "1"});
  const Outcome three = motorlab({"sweep", "--jobs=3", "motorlab-8", "0.03", "0.04", "5"});
  EXPECT_EQ(one.status, exit_ok);
  EXPECT_EQ(three.status, exit_ok);
  EXPECT_EQ(three.out, one.out);
  const auto all = lines(one.out);
  ASSERT_EQ(all.size(), 3u + 6u + 1u);
  EXPECT_EQ(all[0], "# station: motorlab-8 (ДВС 8)");
  EXPECT_EQ(all[1], "# factor: intake valve plate diameter [m] from 0.03 to 0.04 in 5 runs");
  EXPECT_EQ(all[2], "# response: fresh-charge mass of the last cycle [g]");
  EXPECT_EQ(all.back(), "# runs: 5 of which 0 failed");
  const auto rows = csv_lines(one.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "intake_valve_plate_diameter_m,fresh-charge_mass_of_the_last_cycle_g,error");
  const char* factors[] = {"0.03", "0.0325", "0.035", "0.0375", "0.04"};
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string& row = rows[i + 1];
    ASSERT_TRUE(row.starts_with(std::string(factors[i]) + ",")) << row;
    ASSERT_TRUE(row.ends_with(",")) << row;  // no error
    const Outcome single = motorlab({"run", "motorlab-8", factors[i]});
    EXPECT_EQ(row, std::string(factors[i]) + "," + lines(single.out).at(0) + ",");
  }
}

// A sweep runs its grid values as a user would type them, at 15 digits whatever --digits
// says, and --digits shapes only the responses: each row is what `run` of its factor text gives
// at the same --digits.
TEST(Runner, SweepFactorsAreTheGridValuesAtAnyDigits) {
  const struct {
    std::vector<std::string_view> args;
    std::vector<std::string_view> factors;
  } cases[] = {
      // At 2 digits both factors would run as 0.013 and stall.
      {{"sweep", "motorlab-2", "0.0132", "0.0133", "2", "--digits", "2"}, {"0.0132", "0.0133"}},
      // At 21 digits the grid point 0.09 would run as 0.0899999999999999999965.
      {{"sweep", "motorlab-1", "0.06", "0.09", "3", "--digits", "21"}, {"0.06", "0.075", "0.09"}},
      {{"sweep", "motorlab-8", "0.03", "0.04", "3", "--digits", "4"}, {"0.03", "0.035", "0.04"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const std::string_view digits = c.args.back();
    const Outcome r = motorlab(c.args);
    EXPECT_EQ(r.status, exit_ok) << r.out;
    const auto rows = csv_lines(r.out);
    ASSERT_EQ(rows.size(), 1 + c.factors.size());
    for (std::size_t i = 0; i < c.factors.size(); ++i) {
      const Outcome single = motorlab({"run", c.args[1], c.factors[i], "--digits", digits});
      ASSERT_EQ(single.status, exit_ok);
      EXPECT_EQ(rows[i + 1], std::string(c.factors[i]) + "," + lines(single.out).at(0) + ",");
    }
  }
}

TEST(Runner, SweepRowsOfFailedRuns) {
  const Outcome r = motorlab({"sweep", "motorlab-5", "0.001", "0.1", "3", "--jobs", "2"});
  EXPECT_EQ(r.status, exit_run_failed);
  const auto rows = csv_lines(r.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(lines(r.out).back(), "# runs: 3 of which 1 failed");
  // The message holds a comma, so its field is quoted.
  EXPECT_EQ(rows[1], "0.001,,\"" + std::string(stall_message) + "\"");
  EXPECT_EQ(rows[2].substr(0, 7), "0.0505,");
  EXPECT_EQ(rows[3], "0.1," + motorlab_5_response + ",");

  const Outcome fault = motorlab({"sweep", "motorlab-1", "0", "0", "1"});
  EXPECT_EQ(fault.status, exit_run_failed);
  EXPECT_EQ(fault.out,
            "# station: motorlab-1 (ДВС 1)\n"
            "# factor: cycle fuel mass [g] from 0 to 0 in 1 runs\n"
            "# response: highest gas temperature [degC]\n"
            "cycle_fuel_mass_g,highest_gas_temperature_degC,error\n"
            "0,,Floating point division by zero\n"
            "# runs: 1 of which 1 failed\n");
}

TEST(Runner, ProgressOnlyWhenAsked) {
  const std::vector<std::string_view> args = {"sweep", "motorlab-8", "0.0368", "0.0368", "2"};
  EXPECT_EQ(motorlab(args, false).err, "");
  const Outcome shown = motorlab(args, true);
  EXPECT_EQ(shown.status, exit_ok);
  EXPECT_NE(shown.err.find("2/2 runs"), std::string::npos) << shown.err;
}

// --states writes the run's heading, the state trace (tests/run/state_trace_test.cpp) with a
// column per state column, and the response last; the run and its trace are the same with it.
TEST(Runner, StatesOutput) {
  const testing::TempDir temp;
  const std::string states = temp.path("states.csv"), plain = temp.path("plain.csv"),
                    watched = temp.path("watched.csv");
  const Outcome without = motorlab({"run", "motorlab-8", "--digits", "21", "--trace", plain});
  const Outcome with =
      motorlab({"run", "motorlab-8", "--digits", "21", "--trace", watched, "--states", states});
  ASSERT_EQ(with.status, exit_ok);
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(read_file(watched), read_file(plain));

  const std::string text = read_file(states);
  const auto all = lines(text);
  ASSERT_GT(all.size(), 5u);
  EXPECT_EQ(all[0], "# station: motorlab-8 (ДВС 8)");
  EXPECT_EQ(all[1], "# factor: intake valve plate diameter = 0.0368000000000000000017 m");
  EXPECT_TRUE(all[2].starts_with("# one row for the initial state and one after every step"));
  EXPECT_TRUE(all[3].starts_with("time_s,crank_angle_deg,")) << all[3];
  EXPECT_TRUE(all[4].starts_with("0,69.90085100596043")) << all[4];  // 1.22 rad
  EXPECT_EQ(all.back(),
            "# response: fresh-charge mass of the last cycle = " + motorlab_8_response_21 + " g");
  const RunnerCsv csv = read_runner_csv(text);
  EXPECT_EQ(csv.columns.size(), std::size(state_columns));
  EXPECT_EQ(csv.rows, lines(read_file(plain)).size() - 5 + 1);  // a row per point, and one

  const Outcome to_out = motorlab({"run", "motorlab-5", "0.001", "--states", "-"});
  EXPECT_EQ(to_out.status, exit_run_failed);
  EXPECT_TRUE(lines(to_out.out).back().starts_with("\"# run failed: ")) << lines(to_out.out).back();
}

// Every CSV the runner writes, in both styles.
std::vector<std::pair<std::string, std::string>> every_csv(bool decimal_comma) {
  std::vector<std::string_view> comma;
  if (decimal_comma) comma.push_back("--decimal-comma");
  std::vector<std::pair<std::string, std::string>> files;
  const auto add = [&](std::string name, std::vector<std::string_view> args) {
    args.insert(args.end(), comma.begin(), comma.end());
    files.emplace_back(name, motorlab(args).out);
  };
  add("trace", {"run", "motorlab-8", "--trace", "-"});
  add("failed trace", {"run", "motorlab-5", "0.001", "--trace", "-"});
  add("states", {"run", "motorlab-3", "--states", "-"});
  add("cycles", {"run", "motorlab-8", "--cycles", "-"});
  add("sweep", {"sweep", "motorlab-5", "0.001", "0.1", "3"});
  return files;
}

// A spreadsheet's CSV import splits a line at every field separator outside quotes: a `#` line
// has none, or is one quoted field; every other line has as many fields as the header, each a
// number in the style's form or empty (the sweep's messages aside).
TEST(Runner, CsvLinesASpreadsheetReadsAsMeant) {
  for (const bool comma : {false, true}) {
    const char separator = comma ? ';' : ',';
    for (const auto& [name, text] : every_csv(comma)) {
      SCOPED_TRACE(name + (comma ? " with --decimal-comma" : ""));
      ASSERT_FALSE(text.empty());
      for (const std::string& line : lines(text)) {
        if (line.starts_with("#")) {
          EXPECT_EQ(line.find(separator), std::string::npos) << line;
        } else if (line.starts_with("\"#")) {
          EXPECT_EQ(split_csv_line(line, separator).size(), 1u) << line;
        }
      }
      const RunnerCsv csv = read_runner_csv(text);  // throws where a row breaks the rules
      EXPECT_EQ(csv.field_separator, separator);
      for (const std::string& line : csv_lines(text)) {
        EXPECT_EQ(line.find(comma ? '.' : ';'), std::string::npos) << line;
      }
    }
  }
}

// --decimal-comma writes the same numbers with ';' between fields and ',' in them.
TEST(Runner, DecimalCommaCsvHoldsTheSameNumbers) {
  const auto point = every_csv(false), comma = every_csv(true);
  ASSERT_EQ(point.size(), comma.size());
  for (std::size_t i = 0; i < point.size(); ++i) {
    SCOPED_TRACE(point[i].first);
    const auto a = csv_lines(point[i].second), b = csv_lines(comma[i].second);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t j = 0; j < a.size(); ++j) {
      if (a[j].find('"') != std::string::npos) continue;  // a quoted message keeps its commas
      std::string converted = a[j];
      for (char& c : converted)
        c = c == ',' ? ';' : c == '.' ? ',' : c;
      EXPECT_EQ(b[j], converted);
    }
    const auto last = lines(comma[i].second).back();
    if (last.starts_with("# response: ")) {
      EXPECT_EQ(last.find('.'), std::string::npos) << last;
      EXPECT_NE(last.find(','), std::string::npos) << last;
    }
  }
}

// A station's help is the window's, with the comma of the stations' texts.
TEST(Runner, HelpOfAStationIsItsWindowsHelp) {
  for (const char* name : {"motorlab-3", "motorlab-3b", "motorlab-8"}) {
    SCOPED_TRACE(name);
    const Outcome r = motorlab({"help", name});
    EXPECT_EQ(r.status, exit_ok);
    EXPECT_EQ(r.out, help_text(*find_variant(name), NumberFormat{','}));
    EXPECT_NE(r.out.find(std::string("Станция ") + name + " ("), std::string::npos);
  }
}

TEST(Runner, HelpShowsAnExampleOfEachCommandAndTheFactorUnits) {
  const Outcome r = motorlab({"help"});
  EXPECT_EQ(r.status, exit_ok);
  EXPECT_TRUE(r.out.starts_with("usage: motorlab list\n"));
  EXPECT_EQ(motorlab({"--help"}).out, r.out);
  EXPECT_EQ(motorlab({"-h"}).out, r.out);
  // Every option of every command has its line.
  for (const char* option : {"--trace ", "--states ", "--cycles ", "--plot ", "--pv ", "--log ",
                             "--jobs ", "--output ", "--x ", "--y "}) {
    EXPECT_NE(r.out.find("\n          " + std::string(option)), std::string::npos) << option;
  }
  for (const char* shared : {"--digits N ", "--decimal-comma "})  // once, after the commands
    EXPECT_NE(r.out.find("\n  " + std::string(shared)), std::string::npos) << shared;
  for (const char* example :
       {"\n  motorlab list\n", "\n  motorlab run motorlab-", "\n  motorlab sweep motorlab-",
        "\n  motorlab grid motorlab-", "\n  motorlab plot ", "--decimal-comma",
        "default is ',' and '.'", "\n            load_torque  load torque [N m]\n"}) {
    EXPECT_NE(r.out.find(example), std::string::npos) << example;
  }
  // The stations as `list` shows them, with their factors' units.
  EXPECT_NE(r.out.find(motorlab({"list"}).out), std::string::npos);
  EXPECT_NE(r.out.find("boost pressure [MPa]"), std::string::npos);
  // A build without Qt (the Windows runner) says so before anyone asks it for a picture.
  EXPECT_EQ(r.out.find("built without Qt: it draws no pictures") == std::string::npos,
            pictures_available());
}

// Through the program's own command line, as a shell or Explorer hands it over: a file name
// with Cyrillic letters and a blank, written and then written again over the first file.
TEST(Runner, TheProgramWritesUnderAnyNameAndReplacesTheFileItWroteBefore) {
  const testing::TempDir temp;
  const std::string name = temp.path("трасса точек.csv");
  const std::filesystem::path path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
  const auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const char* factor : {"0.0368", "0.03"}) {
    SCOPED_TRACE(factor);
    const testing::ProgramOutput run =
        testing::run_program(runner_path, {"run", "motorlab-8", factor, "--trace", name});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, exit_ok) << run.output;
    EXPECT_EQ(read(), motorlab({"run", "motorlab-8", factor, "--trace", "-"}).out);
  }
  // Nothing beside it: the file was written under another name and renamed over the old one.
  int beside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    const std::u8string n = entry.path().filename().u8string();
    if (n.starts_with(path.filename().u8string())) ++beside;
  }
  EXPECT_EQ(beside, 1);
}

#ifndef _WIN32

void put_file(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in `dir`, sorted.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An output that is no file to replace costs no run and says why; a picture says it after its
// run. Whatever the name led to is left as it was.
TEST(Runner, OutputsThatAreNoFileToReplaceSayWhy) {
  const testing::TempDir temp;
  const std::string read_only = temp.path("read-only.csv"), full = temp.path("full.csv");
  put_file(read_only, "old");
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::group_read |
                                              std::filesystem::perms::others_read);
  std::filesystem::create_symlink("/dev/full", full);
  std::filesystem::create_symlink("/dev/full", temp.path("full.png"));
  const std::string denied = ::geteuid() == 0 ? "it is read-only" : "Permission denied";
  const struct {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"run", "motorlab-8", "--trace", "/dev/full"},
       "",
       "motorlab: cannot write the trace file '/dev/full': it is a device, not a file\n"},
      {{"run", "motorlab-8", "--states", full},
       "",
       "motorlab: cannot write the states file '" + full + "': it is a device, not a file\n"},
      {{"run", "motorlab-8", "--cycles=" + read_only},
       "",
       "motorlab: cannot write the cycles file '" + read_only + "': " + denied + "\n"},
      {{"run", "motorlab-8", "--trace", temp.dir().string()},
       "",
       "motorlab: cannot write the trace file '" + temp.dir().string() + "': it is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome r = motorlab({c.args.begin(), c.args.end()});
    EXPECT_EQ(r.status, exit_run_failed);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  if (pictures_available()) {
    const std::string picture = temp.path("full.png");
    const Outcome r = motorlab({"run", "motorlab-8", "--plot", picture});
    EXPECT_EQ(r.status, exit_run_failed);
    EXPECT_EQ(r.out, motorlab_8_response + "\n");
    EXPECT_EQ(r.err, "motorlab: the chart picture '" + picture +
                         "' could not be written: it is a device, not a file\n");
  }
  EXPECT_EQ(read_file(read_only), "old");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(names_in(temp.dir().string()),
            (std::vector<std::string>{"full.csv", "full.png", "read-only.csv"}));
}

// Outputs that lead to one file are refused before any run, whatever their names say: a link
// to a file not yet made, "..", a hard link.
TEST(Runner, OutputsThatLeadToOneFileAreRefused) {
  const testing::TempDir temp;
  const std::string a = temp.path("a.csv"), made = temp.path("made.csv");
  std::filesystem::create_directory(temp.path("sub"));
  std::filesystem::create_symlink("a.csv", temp.path("to-a.csv"));
  put_file(made, "old");
  std::filesystem::create_hard_link(made, temp.path("hard.csv"));
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--trace", a, "--states", temp.path("to-a.csv")}, a},
      {{"--states", temp.path("to-a.csv"), "--cycles=" + temp.path("sub/../a.csv")},
       temp.path("to-a.csv")},
      {{"--trace", made, "--cycles", temp.path("hard.csv")}, made},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> args = {"run", "motorlab-8"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.named);
    const Outcome r = motorlab(args);
    EXPECT_EQ(r.status, exit_usage);
    EXPECT_TRUE(r.err.starts_with("motorlab: two outputs want the one file '" + c.named + "'\n"))
        << r.err;
  }
  EXPECT_EQ(read_file(made), "old");
  EXPECT_EQ(names_in(temp.dir().string()),
            (std::vector<std::string>{"hard.csv", "made.csv", "sub", "to-a.csv"}));
}

// A full disk (here the file size limit) in the middle of a CSV written through a link: the
// reason, status 1, and the file the link leads to whole.
TEST(Runner, AFullDiskLeavesTheFileALinkLeadsToWhole) {
  const testing::TempDir temp;
  const std::string target = temp.path("target.csv"), link = temp.path("link.csv");
  const std::string old(300000, 'o');
  put_file(target, old);
  std::filesystem::create_symlink("target.csv", link);
  const testing::ProgramOutput r =
      testing::run_command("trap '' XFSZ; ulimit -f 64; exec " + testing::quoted_word(runner_path) +
                           " run motorlab-8 --states " + testing::quoted_word(link));
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, exit_run_failed);
  // The response on stdout, the message on stderr: in either order through one pipe.
  const std::string message =
      "motorlab: cannot write the states file '" + link + "': File too large\n";
  EXPECT_TRUE(r.output == motorlab_8_response + "\n" + message ||
              r.output == message + motorlab_8_response + "\n")
      << r.output;
  EXPECT_EQ(read_file(target), old);
  EXPECT_EQ(names_in(temp.dir().string()), (std::vector<std::string>{"link.csv", "target.csv"}));

  if (!pictures_available()) return;
  const std::string picture = temp.path("link.png");
  std::filesystem::create_symlink("target.csv", picture);
  const testing::ProgramOutput drawn =
      testing::run_command("trap '' XFSZ; ulimit -f 2; exec " + testing::quoted_word(runner_path) +
                           " run motorlab-8 --plot " + testing::quoted_word(picture));
  ASSERT_TRUE(drawn.exited);
  EXPECT_EQ(drawn.status, exit_run_failed);
  const std::string unwritten =
      "motorlab: the chart picture '" + picture + "' could not be written: File too large\n";
  EXPECT_TRUE(drawn.output == motorlab_8_response + "\n" + unwritten ||
              drawn.output == unwritten + motorlab_8_response + "\n")
      << drawn.output;
  EXPECT_EQ(read_file(target), old);
}

// The runner killed while it writes its states: the old file stays as it was (or the new one
// is whole), SIGINT and SIGTERM leave nothing beside it, and what SIGKILL leaves is removed by
// the next run that writes the same file.
TEST(Runner, AKilledRunLeavesTheOldFile) {
  const std::string whole = motorlab({"run", "motorlab-8", "--states", "-"}).out;
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    if (now.sa_handler == SIG_IGN) {
      std::cout << "signal " << signal << " is ignored here (nohup?): not tried\n";
      continue;
    }
    const testing::TempDir temp;
    const std::string dir = temp.dir().string(), states = temp.path("states.csv");
    const std::vector<std::string> alone = {"states.csv"};
    bool killed = false;
    // The writer may finish before the signal comes; then once more.
    for (int attempt = 0; attempt < 20 && !killed; ++attempt) {
      put_file(states, "old");
      const pid_t child = ::fork();
      if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(runner_path, runner_path, "run", "motorlab-8", "--states", states.c_str(), nullptr);
        ::_exit(127);
      }
      // Until the writer has begun: a name beside the file, or the file changed.
      while (names_in(dir) == alone && read_file(states) == "old" &&
             ::waitpid(child, nullptr, WNOHANG) == 0)
        ::usleep(200);
      ::kill(child, signal);
      int status = 0;
      ::waitpid(child, &status, 0);
      killed = WIFSIGNALED(status) && WTERMSIG(status) == signal;
      const std::string left = read_file(states);
      EXPECT_TRUE(left == "old" || left == whole) << left.substr(0, 100);
      if (killed && signal != SIGKILL) {
        EXPECT_EQ(names_in(dir), alone);
      }
      if (killed && signal == SIGKILL && left == "old") {
        EXPECT_EQ(names_in(dir).size(), 2u);
      }
    }
    ASSERT_TRUE(killed);
    const Outcome next = motorlab({"run", "motorlab-8", "--states", states});
    EXPECT_EQ(next.status, exit_ok);
    EXPECT_EQ(read_file(states), whole);
    EXPECT_EQ(names_in(dir), alone);
  }
}

// The program with its standard output or error put where a write fails, as a shell puts them:
// `redirect` after the command line, in a subshell whose stderr comes back (of which the
// stdout too if the redirect leaves it). `limit` first, a shell's own line (a file size limit).
testing::ProgramOutput run_redirected(const std::string& args, const std::string& redirect,
                                      const std::string& limit = "") {
  return testing::run_command("(" + limit + " exec " + testing::quoted_word(runner_path) + " " +
                              args + " " + redirect + ")");
}

// Every write to standard output and error is checked, in every command: one that cannot be
// written ends the program with status 1 and a message that says why on stderr; stderr that
// cannot be written fails it too, its message lost. What reaches neither stays as it was.
TEST(Runner, StandardOutputThatCannotBeWrittenFailsTheProgramAndSaysWhy) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  const testing::TempDir temp;
  const std::string trace = temp.path("trace.csv");
  ASSERT_EQ(motorlab({"run", "motorlab-8", "--trace", trace}).status, exit_ok);
  const std::string full = ">/dev/full";
  const std::string no_space =
      "motorlab: standard output could not be written: " + std::string(std::strerror(ENOSPC)) +
      "\n";
  const std::string stall = std::string(stall_message) + "\n";
  struct Case {
    std::string args, redirect;
    int status;
    std::string seen;  // what reaches the pipe: stderr, and stdout unless redirected
  };
  std::vector<Case> cases = {
      {"list", full, 1, no_space},
      {"help", full, 1, no_space},
      {"--version", full, 1, no_space},
      {"run motorlab-8", full, 1, no_space},
      {"run motorlab-8 --cycles", full, 1, no_space},
      {"run motorlab-8 --trace -", full, 1,
       "motorlab: the trace could not be written\n" + no_space},
      {"run motorlab-8 --states -", full, 1,
       "motorlab: the states could not be written\n" + no_space},
      {"run motorlab-8 --cycles -", full, 1,
       "motorlab: the cycles could not be written\n" + no_space},
      {"run motorlab-8 --trace " + testing::quoted_word(temp.path("t.csv")), full, 1, no_space},
      {"sweep motorlab-8 0.03 0.04 3", full, 1, no_space},
      // Nothing for stdout: nothing to fail.
      {"run motorlab-5 0.001", full, 1, stall},
      {"run motorlab-8 abc", full, 2,
       "motorlab: 'abc' is not a valid floating point value\n\n" + usage_text()},
      // Standard error that cannot be written.
      {"run motorlab-8", "2>/dev/full", 0, motorlab_8_response + "\n"},
      {"run motorlab-5 0.001", "2>/dev/full", 1, ""},
      {"run motorlab-8 abc", "2>/dev/full", 2, ""},
      {"run motorlab-8 --trace -", full + " 2>&1", 1, ""},  // both lost
  };
  if (pictures_available()) {  // plot writes nothing on stdout
    cases.push_back({"plot " + testing::quoted_word(trace) + " --output " +
                         testing::quoted_word(temp.path("trace.svg")),
                     full, 0, ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirect);
    const testing::ProgramOutput run = run_redirected(c.args, c.redirect);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.seen);
  }
  // The trace went to its file whole while the response did not reach stdout.
  EXPECT_EQ(read_file(temp.path("t.csv")), read_file(trace));
}

// A sweep into a file that fills up (here: a file size limit, as a full disk) is cut where the
// disk ended, and says so.
TEST(Runner, ASweepIntoAFileThatFillsUpSaysSo) {
  const testing::TempDir temp;
  const std::string csv = temp.path("sweep.csv");
  const std::string args = "sweep motorlab-8 0.03 0.04 61";
  const std::string whole = motorlab({"sweep", "motorlab-8", "0.03", "0.04", "61"}).out;
  ASSERT_GT(whole.size(), 1024u);  // beyond one block of the limit, in a shell's largest unit
  // The limit's signal ignored, so that the write fails with EFBIG instead of ending the program.
  const testing::ProgramOutput run =
      run_redirected(args, ">" + testing::quoted_word(csv), "trap '' XFSZ; ulimit -f 1;");
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, exit_run_failed);
  EXPECT_EQ(run.output, "motorlab: standard output could not be written: " +
                            std::string(std::strerror(EFBIG)) + "\n");
  const std::string cut = read_file(csv);
  EXPECT_LT(cut.size(), whole.size());
  EXPECT_TRUE(whole.starts_with(cut));
}
#endif

// The program itself: its exit status and standard output (its usage errors:
// command_line_test.cpp).
TEST(Runner, TheProgram) {
  const struct {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"run motorlab-8", 0, motorlab_8_response + "\n"},
      {"run motorlab-8 0,0368", 2, ""},
      {"run motorlab-5 0.001", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const testing::ProgramOutput run = testing::run_program(runner_path, c.args);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(run.output, c.out);
    } else {
      EXPECT_FALSE(run.output.empty());  // the message went to stderr
    }
  }
}

#ifdef MOTORLAB_PICTURE_MODULE
// The runner's pictures come from the module of its own installation, beside the program's real
// location: a copy of the program elsewhere still runs, but draws nothing without a module there,
// and a file there that is no module of this build is refused. Each says why and costs no run.
TEST(Runner, PicturesWithoutTheirModuleSayWhyAndRunNothing) {
  namespace fs = std::filesystem;
  const testing::TempDir temp;
  const fs::path folder = temp.dir() / "bin";
  fs::create_directories(folder);
  const std::string copy = (folder / "motorlab").string();
  fs::copy_file(runner_path, copy);
  const fs::path module = folder / MOTORLAB_PICTURE_MODULE;
  const std::string picture = temp.path("chart.svg"), csv = temp.path("points.csv");
  ASSERT_EQ(testing::run_program(runner_path, {"run", "motorlab-8", "--trace", csv}).status,
            exit_ok);

  // Without pictures the copy needs no module.
  const testing::ProgramOutput plain = testing::run_program(copy, "run motorlab-8");
  EXPECT_EQ(plain.status, exit_ok);
  EXPECT_EQ(plain.output, motorlab_8_response + "\n");

  const std::vector<std::vector<std::string>> commands = {
      {"run", "motorlab-8", "--trace", temp.path("trace.csv"), "--plot", picture},
      {"run", "motorlab-8", "--pv", picture},
      {"sweep", "motorlab-8", "0.03", "0.04", "3", "--plot", picture},
      {"plot", csv, "--output", picture},
  };
  const struct {
    const char* module;  // what lies where the module belongs: nothing, a file, a foreign module
    std::string reason;
  } cases[] = {
      {nullptr, "the picture module could not be loaded: " + module.string() +
                    ": cannot open shared object file"},
      {"garbage", "the picture module could not be loaded: " + module.string() + ":"},
      {MOTORLAB_OTHER_LAYOUT_MODULE,
       "the picture module '" + module.string() + "' belongs to another build of motorlab"},
      {MOTORLAB_OTHER_RELEASE_MODULE, "the picture module '" + module.string() +
                                          "' belongs to motorlab 0.0.1, not " +
                                          std::string(version) + "\n"},
  };
  for (const auto& c : cases) {
    fs::remove(module);
    if (c.module != nullptr) {
      fs::create_directories(module.parent_path());
      if (std::string_view(c.module) == "garbage") {
        put_file(module.string(), "no module at all\n");
      } else {
        fs::copy_file(c.module, module);
      }
    }
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + " with " + (c.module != nullptr ? c.module : "no module"));
      const testing::ProgramOutput run = testing::run_program(copy, command);
      ASSERT_TRUE(run.exited);
      EXPECT_EQ(run.status, exit_run_failed);
      EXPECT_TRUE(run.output.starts_with("motorlab: no pictures can be drawn: " + c.reason))
          << run.output;
      EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
      EXPECT_FALSE(fs::exists(picture));
      EXPECT_FALSE(fs::exists(temp.path("trace.csv")));  // no run, no output
    }
  }

  // The program reached through a link finds the module beside its real location.
  const std::string link = temp.path("motorlab-link");
  fs::create_symlink(runner_path, link);
  const testing::ProgramOutput linked =
      testing::run_program(link, {"run", "motorlab-8", "--plot", picture});
  EXPECT_EQ(linked.status, exit_ok) << linked.output;
  EXPECT_TRUE(fs::exists(picture));
}
#endif

}  // namespace
}  // namespace motorlab
