// The command line of the headless runner `motorlab`: the stations' experiments for scripts and
// batch work, on the same run driver as the windows.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "model/data.h"
#include "variants/variants.h"

namespace motorlab {

// Exit statuses of the runner.
inline constexpr int exit_ok = 0;
inline constexpr int exit_run_failed = 1;  // a run failed, or its trace could not be written
inline constexpr int exit_usage = 2;       // the command line asks for nothing we can do

// A sweep keeps a row of texts per run in memory; more runs than this are a usage error rather
// than an allocation (a million runs take about an hour on a dozen cores).
inline constexpr int sweep_count_limit = 1'000'000;
// Worker threads of a sweep: beyond this, threads cost more than they bring.
inline constexpr int sweep_jobs_limit = 1024;

// What a command line asks for, read without opening a file or running an experiment. The texts
// are views into the arguments it was read from.
struct HelpCommand {};
struct ListCommand {};

struct CyclesOutput {    // where `run --cycles` sends the cycle report
  bool table = true;     // the aligned table after the response, or CSV
  std::string_view csv;  // the CSV's file, "-" for stdout
};

struct RunCommand {
  const Variant* station = nullptr;
  std::optional<std::string_view> factor;  // without it, the station's own default text
  std::optional<std::string_view> trace;   // a file, or "-" for stdout
  std::optional<CyclesOutput> cycles;
  int digits = 15;
};

struct SweepCommand {
  const Variant* station = nullptr;
  real from = 0.0L, to = 0.0L;  // from <= to
  int count = 1;                // 1 to sweep_count_limit
  std::optional<int> jobs;      // 1 to sweep_jobs_limit; without it, one per core
  int digits = 15;
};

struct UsageProblem {
  std::string message;  // one line, without the usage text
};

using Command = std::variant<UsageProblem, HelpCommand, ListCommand, RunCommand, SweepCommand>;

// Reads the command `args` (the arguments after the program name).
Command parse_command_line(std::span<const std::string_view> args);

// Runs the command `args`. Results go to `out`, messages and the usage text to `err`;
// `show_progress` draws a sweep's progress on `err` (for a terminal). Returns the exit status.
int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     bool show_progress);

}  // namespace motorlab
