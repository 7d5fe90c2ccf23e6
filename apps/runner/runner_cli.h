// The command line of the headless runner `motorlab`: the stations' experiments for scripts and
// batch work, on the same run driver as the windows.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/data.h"
#include "run/grid.h"
#include "run/trace_csv.h"
#include "variants/variants.h"

namespace motorlab {

// Exit statuses of the runner.
inline constexpr int exit_ok = 0;
inline constexpr int exit_run_failed = 1;  // a run failed, or an output could not be written
inline constexpr int exit_usage = 2;       // the command line asks for nothing we can do

// A sweep keeps a row of texts per run in memory; more runs than this are a usage error rather
// than an allocation (a million runs take about an hour on a dozen cores).
inline constexpr int sweep_count_limit = 1'000'000;
// Worker threads of a sweep: beyond this, threads cost more than they bring.
inline constexpr int sweep_jobs_limit = 1024;

// What a command line asks for, read without running an experiment or writing a file; an
// experiment file it names is read. A station's Variant is the catalogue's row; a file's lives
// as long as the command.
using Experiment = std::shared_ptr<const Variant>;

struct HelpCommand {
  Experiment station;  // the station's help; without it, the usage
};
struct ListCommand {};

// The outputs of a run, each with its own writer.
enum class Sink {
  trace,         // the chart points as CSV
  states,        // the whole state after every step as CSV
  cycles_table,  // the cycle report as aligned tables, on stdout after the response
  cycles_csv,    // the cycle report as CSV
  plot,          // the station's chart as a picture
  pv,            // the indicator diagram of the last complete cycle as a picture
};

struct Output {
  Sink sink;
  std::string path;  // a file, or "-" for stdout (always for the table)
};

struct RunCommand {
  Experiment station;
  std::optional<std::string> factor;  // without it, the station's own default text
  std::vector<Output> outputs;  // in the order of Sink; at most one on stdout, no two to one file
  bool log_axes = false;        // the indicator diagram on log-log axes
  int digits = 15;
  CsvStyle csv = point_csv;
};

struct SweepCommand {
  Experiment station;
  real from = 0.0L, to = 0.0L;      // from <= to
  int count = 1;                    // 1 to sweep_count_limit
  std::optional<int> jobs;          // 1 to sweep_jobs_limit; without it, one per core
  int digits = 15;                  // of the responses; the factors are written with 15
  std::optional<std::string> plot;  // a picture of the response against the factor
  CsvStyle csv = point_csv;
  std::optional<std::string> output;  // the CSV's file; without it, stdout
  bool resume = false;                // go on with the sweep in `output`
};

// A grid holds every point's outcome in memory: at most as many points as a sweep has runs.
inline constexpr int grid_point_limit = sweep_count_limit;

struct GridCommand {
  Experiment experiment;
  GridAxis x, y;                    // two inputs, from <= to; from < to with more than one value
  std::optional<int> jobs;          // 1 to sweep_jobs_limit; without it, one per core
  int digits = 15;                  // of the responses; the inputs are written with 15
  std::optional<std::string> plot;  // the map of the response, .svg or .png
  CsvStyle csv = point_csv;
  std::optional<std::string> output;  // the CSV's file; without it, stdout
};

struct PlotCommand {
  std::vector<std::string> inputs;  // the runner's CSV files, overlaid
  std::string output;               // the picture, .svg or .png
  std::optional<std::string> x, y;  // column names; without them, each kind's own
};

struct HandoutCommand {
  Experiment station;
  std::string output;  // the PDF
};

// The experiment as a file (experiment_file.h).
struct ExperimentCommand {
  Experiment station;
  std::optional<std::string> output;  // without it, stdout
};

struct UsageProblem {
  std::string message;     // one line, without the usage text
  bool with_usage = true;  // not after a bad experiment file: the message says all
};

using Command = std::variant<UsageProblem, HelpCommand, ListCommand, RunCommand, SweepCommand,
                             GridCommand, PlotCommand, HandoutCommand, ExperimentCommand>;

// Reads the command `args` (the arguments after the program name).
Command parse_command_line(std::span<const std::string_view> args);

// The grid of a sweep: `count` values evenly spaced from `from` to `to`, both included.
std::vector<real> sweep_grid(real from, real to, int count);

// Runs the command `args`. Results go to `out`, messages and the usage text to `err`;
// `show_progress` draws a sweep's progress on `err` (for a terminal). Returns the exit status.
int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     bool show_progress);

}  // namespace motorlab
