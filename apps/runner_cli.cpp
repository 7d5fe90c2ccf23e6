/*
 * Turns the command line into a Command value, carries it out and gives the exit status. Parsing
 * is finished before any work starts: options are split from positional words, each command's
 * reader checks them, and an error thrown on the way becomes a value that is printed with the
 * usage text. A single run opens its files first and writes the reports asked for even when the
 * experiment fails. A sweep shares its rows among threads that each own a model, and prints them
 * when all have ended. Results go to `out`, messages and progress to `err`.
 */
#include "apps/runner_cli.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <iomanip>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "model/data.h"
#include "ui/cycle_report.h"
#include "ui/number_text.h"
#include "ui/run_driver.h"
#include "ui/trace_csv.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

// The range and the default of --digits stand here as plain text and again in parse_arguments()
// and Arguments: change them together.
constexpr std::string_view usage_text =
    "usage: motorlab list\n"
    "       motorlab run STATION [FACTOR] [--trace FILE|-] [--cycles [FILE|-]] [--digits N]\n"
    "       motorlab sweep STATION FROM TO COUNT [--jobs N] [--digits N]\n"
    "\n"
    "  list    the stations, what their factor sets and what their response is\n"
    "  run     one experiment; prints the response. FACTOR defaults to the station's own.\n"
    "          --trace writes the chart points as CSV to FILE, or with the response to\n"
    "          stdout for '-'\n"
    "          --cycles prints after the response a table of what each engine cycle did and\n"
    "          its energy balance; --cycles FILE writes it as CSV to FILE, and with the\n"
    "          response to stdout for '-'. A number or a station after --cycles is no FILE\n"
    "          (write --cycles=FILE for a file named so)\n"
    "  sweep   COUNT experiments at evenly spaced factors from FROM to TO, on N threads\n"
    "          (default: all cores); prints CSV factor,response,error in factor order\n"
    "  --digits N  significant digits of the numbers written, 1 to 21 (default 15)\n"
    "\n"
    "Numbers are written and read with '.' as the decimal separator.\n"
    "Exit status: 0 every run succeeded, 1 a run failed, 2 a usage error.\n";

constexpr NumberFormat cli_format{'.'};
constexpr NumberFormat catalogue_format{','};  // the stations' default factor texts

// Thrown from any depth of the parsing and caught in parse_command_line(), which makes it a
// UsageProblem and so exit status 2 instead of 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string quoted(std::string_view text) {
  std::string q = "'";
  q.append(text);
  q += '\'';
  return q;
}

// The command line after the command word: positional arguments and the options' values.
struct Arguments {
  // These are views into the caller's words, not copies, so the command line must outlive them.
  std::vector<std::string_view> positional;
  std::optional<std::string_view> trace;
  std::optional<CyclesOutput> cycles;
  int digits = 15;
  std::optional<int> jobs;
};

// The whole text must be the number: "4x" stops before its end and is refused, as are an empty
// text and a value too large for int. The message names an upper limit only when the caller set
// one.
int whole_number(std::string_view option, std::string_view text, int lowest,
                 int highest = std::numeric_limits<int>::max()) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    std::string range = "of at least " + std::to_string(lowest);
    if (highest != std::numeric_limits<int>::max()) {
      range = "from " + std::to_string(lowest) + " to " + std::to_string(highest);
    }
    throw UsageError(std::string(option) + " wants a whole number " + range + ", not " +
                     quoted(text));
  }
  return value;
}

// Asks the same parser and format that read a factor, so a word counts as a number here exactly
// when it could be one there.
bool is_number(std::string_view text) {
  try {
    parse_real(text, cli_format);
    return true;
  } catch (const ConversionError&) {
    return false;
  }
}

// The value of --cycles is optional: the next word is its file unless it is another option, a
// number (the factor) or a station's name.
bool takes_cycles_file(std::string_view next) {
  // Tested first, since the next line refuses every word that starts with a dash.
  if (next == "-") return true;
  return !next.starts_with("-") && !is_number(next) && find_variant(next) == nullptr;
}

// Options may stand anywhere after the command, as "--name value" or "--name=value"; a lone
// "-" and negative numbers are positional.
Arguments parse_arguments(std::span<const std::string_view> args,
                          std::span<const std::string_view> allowed) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Only two dashes make an option, so "-5" stays a factor or a bound.
    if (!arg.starts_with("--")) {
      parsed.positional.push_back(arg);
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      throw UsageError("unknown option " + quoted(name));
    }
    // Handled before the general rule, which would demand a value. In "--cycles 0.5" the number
    // stays in place and becomes the factor on the next turn, and the table is chosen; in
    // "--cycles out.csv" the word is used up as the file. The form with "=" has its value already
    // and goes on below.
    if (name == "--cycles" && !value) {
      if (i + 1 < args.size() && takes_cycles_file(args[i + 1])) value = args[++i];
      parsed.cycles = value ? CyclesOutput{false, *value} : CyclesOutput{};
      continue;
    }
    if (!value) {
      // The next word may start with one dash, as "-" for stdout does, but not with two: "--trace
      // --digits 5" is reported as a missing value. A file name that starts with two dashes needs
      // the "=" form.
      if (i + 1 == args.size() || args[i + 1].starts_with("--")) {
        throw UsageError(std::string(name) + " wants a value");
      }
      value = args[++i];
    }
    // Each option simply overwrites its field, so one given twice keeps the last value.
    if (name == "--trace") {
      if (value->empty()) throw UsageError("--trace wants a file name or '-'");
      parsed.trace = *value;
    } else if (name == "--cycles") {
      if (value->empty()) throw UsageError("--cycles= wants a file name or '-'");
      parsed.cycles = CyclesOutput{false, *value};
    } else if (name == "--digits") {
      parsed.digits = whole_number(name, *value, 1, 21);
    } else if (name == "--jobs") {
      parsed.jobs = whole_number(name, *value, 1, sweep_jobs_limit);
    }
  }
  return parsed;
}

const Variant& station(std::string_view name) {
  const Variant* v = find_variant(name);
  if (v == nullptr) throw UsageError("unknown station " + quoted(name) + " (see: motorlab list)");
  return *v;
}

// The window of a headless run: keeps the chart points, wants nothing else.
class TraceWindow final : public RunWindow {
 public:
  void set_start_enabled(bool) override {}
  // Only points added after the last clearing reach the trace.
  void clear_results() override { points.clear(); }
  void add_chart_point(double x, double y) override { points.emplace_back(x, y); }
  void append_response(const std::string&) override {}
  void process_pending_messages() override {}

  std::vector<std::pair<double, double>> points;
};

int list_stations(std::ostream& out) {
  for (const Variant& v : catalogue()) {
    const QuantityInfo factor = factor_info(v);
    const QuantityInfo response = response_info(v);
    // The catalogue writes its defaults with a comma. They are parsed and written anew with a
    // point, so "0,5" is listed as 0.5 and can be typed back as shown.
    const std::string default_factor =
        format_real(parse_real(v.default_factor_text, catalogue_format), cli_format);
    out << std::left << std::setw(12) << v.name << factor.name << " [" << factor.unit
        << "], default " << default_factor << " -> " << response.name << " [" << response.unit
        << "]\n";
  }
  return exit_ok;
}

// Writes the comment lines that explain the table, then the table itself. Angles count from zero,
// so cycle 2 spans 720 to 1440 degrees.
void write_cycles_csv(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                      const CycleReport& report, int digits) {
  const QuantityInfo factor = factor_info(v);
  csv << "# station: " << v.name << " (" << v.caption << ")\n"
      << "# factor: " << factor.name << " = " << factor_shown << " " << factor.unit << "\n"
      << "# cycle k spans the crank angle from (k-1)*720 to k*720 deg, and cycle 1 starts at the "
         "initial "
      << format_real(report.initial_phi(), cli_format, digits)
      << " rad; each ends with the first step at or past its end\n"
      << "# fuel heat per cycle: " << format_real(report.fuel_heat_j(), cli_format, digits)
      << " J, the scale of the residual percentages\n";
  write_cycle_csv(csv, report, digits);
}

// A file for an output other than stdout, opened before the run so that a path we cannot write
// costs no run.
bool open_output(std::ofstream& file, std::string_view path, std::string_view what,
                 std::ostream& err) {
  // Truncation happens here, before the run: what an earlier file held is gone even if the
  // experiment then fails.
  file.open(std::string(path), std::ios::binary | std::ios::trunc);
  if (file) return true;
  err << "motorlab: cannot write the " << what << " file " << quoted(path) << "\n";
  return false;
}

bool written(std::ostream& output, std::string_view what, std::ostream& err) {
  // Buffered bytes may meet their error only when flushed. The stream also remembers an earlier
  // failure, so this one test covers everything written before it.
  output.flush();
  if (output) return true;
  err << "motorlab: the " << what << " could not be written\n";
  return false;
}

RunCommand read_run(std::span<const std::string_view> args) {
  constexpr std::string_view allowed[] = {"--trace", "--cycles", "--digits"};
  const Arguments a = parse_arguments(args, allowed);
  if (a.positional.empty()) throw UsageError("run wants a station");
  if (a.positional.size() > 2) throw UsageError("run takes a station and at most one factor");
  RunCommand run{&station(a.positional[0]), std::nullopt, a.trace, a.cycles, a.digits};
  if (a.positional.size() == 2) run.factor = a.positional[1];

  const bool trace_to_out = a.trace == "-";
  // The table has no file of its own and goes to stdout, so it clashes with "--trace -" just as
  // "--cycles -" does.
  const bool cycles_to_out = a.cycles && (a.cycles->table || a.cycles->csv == "-");
  if (trace_to_out && cycles_to_out) {
    throw UsageError("--trace - and --cycles cannot both write to stdout");
  }
  // Two streams open on one file would write over each other. `cycles_to_out` is tested first
  // because the table form names no file to compare.
  if (a.trace && a.cycles && !cycles_to_out && *a.trace == a.cycles->csv) {
    throw UsageError("--trace and --cycles want different files");
  }
  return run;
}

int run_one(const RunCommand& a, std::ostream& out, std::ostream& err) {
  const Variant& v = *a.station;
  const bool trace_to_out = a.trace == "-";
  const bool cycles_table = a.cycles && a.cycles->table;
  const bool cycles_csv_to_out = a.cycles && !cycles_table && a.cycles->csv == "-";
  const bool cycles_to_file = a.cycles && !cycles_table && !cycles_csv_to_out;

  const bool own_factor = a.factor.has_value();
  const std::string_view factor_text = own_factor ? *a.factor : v.default_factor_text;
  const NumberFormat factor_format = own_factor ? cli_format : catalogue_format;
  // A typed factor is shown exactly as typed, so 0.10 stays 0.10; the station's own is rewritten
  // from the comma form to the command line's.
  const std::string factor_shown =
      own_factor ? std::string(factor_text)
                 : format_real(parse_real(factor_text, factor_format), cli_format, a.digits);

  std::ofstream trace_file, cycles_file;
  if (a.trace && !trace_to_out && !open_output(trace_file, *a.trace, "trace", err)) {
    return exit_run_failed;
  }
  if (cycles_to_file && !open_output(cycles_file, a.cycles->csv, "cycles", err)) {
    return exit_run_failed;
  }

  Model m;
  TraceWindow window;
  CycleReport report;
  real response = 0.0L;
  std::optional<std::string> failure;
  try {
    // The report only watches: the run gives the same bits with it as without.
    response = a.cycles ? run_experiment(m, v, factor_text, factor_format, window, report)
                        : run_experiment(m, v, factor_text, factor_format, window);
  } catch (const std::exception& e) {
    // Kept instead of returned at once, so that the points and cycles gathered up to the failure
    // are still written below.
    failure = e.what();
  }

  const QuantityInfo response_quantity = response_info(v);
  // After a failure this is the text of the initial 0. write_outcome() is given the failure along
  // with it, and the plain response line is printed only without one.
  const std::string response_text = format_real(response, cli_format, a.digits);
  if (a.trace) {
    std::ostream& trace = trace_to_out ? out : static_cast<std::ostream&>(trace_file);
    write_trace(trace, v, factor_shown, window.points, a.digits);
    write_outcome(trace, failure, response_quantity, response_text);
    if (!written(trace, "trace", err)) return exit_run_failed;
  }
  if (cycles_csv_to_out || cycles_to_file) {
    std::ostream& csv = cycles_to_file ? static_cast<std::ostream&>(cycles_file) : out;
    write_cycles_csv(csv, v, factor_shown, report, a.digits);
    write_outcome(csv, failure, response_quantity, response_text);
    if (!written(csv, "cycle report", err)) return exit_run_failed;
  }
  // A CSV on stdout carries the response in its last line.
  if (!failure && !trace_to_out && !cycles_csv_to_out) out << response_text << "\n";
  if (cycles_table) {
    // Sets the table apart from the response line, which is missing when the run failed.
    if (!failure) out << "\n";
    write_cycle_table(out, report);
    // A run can fail before the report has any row, and back() needs at least one.
    if (failure && !report.rows().empty()) {
      out << "The run failed in cycle " << report.rows().back().cycle
          << "; its row ends where the run did.\n";
    }
  }
  if (failure) {
    err << *failure << "\n";
    return exit_run_failed;
  }
  return exit_ok;
}

// The significant digits of a sweep's factor texts.
constexpr int sweep_factor_digits = 15;

// The factor is filled in before the threads start; the worker that takes the row then sets the
// response or the error and leaves the other empty.
struct SweepRow {
  std::string factor, response, error;
};

// Evenly spaced from `from` to `to`, both included; the last is `to` itself.
std::vector<real> sweep_factors(real from, real to, int count) {
  // The count must be at least 1. From 0 to 1 in 5 runs, the factor at i = 1 is 0 + 1 * 1 / 4 =
  // 0.25. The ends are copied, not computed, so rounding cannot move them, and a count of 1 takes
  // the first case and never divides by zero.
  std::vector<real> factors(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    factors[i] = i == 0           ? from
                 : i == count - 1 ? to
                                  : from + (to - from) * static_cast<real>(i) / (count - 1);
  }
  return factors;
}

real sweep_bound(std::string_view name, std::string_view text) {
  try {
    return parse_real(text, cli_format);
  } catch (const ConversionError& e) {
    // Rethrown as a usage error with the bound's name in front, so the user learns which of the
    // two was wrong and the exit status is 2.
    throw UsageError(std::string(name) + ": " + e.what());
  }
}

SweepCommand read_sweep(std::span<const std::string_view> args) {
  constexpr std::string_view allowed[] = {"--jobs", "--digits"};
  const Arguments a = parse_arguments(args, allowed);
  if (a.positional.size() != 4) throw UsageError("sweep wants STATION FROM TO COUNT");
  // Braces evaluate their items from left to right, so of several bad arguments the leftmost is
  // the one reported.
  SweepCommand sweep{&station(a.positional[0]),
                     sweep_bound("FROM", a.positional[1]),
                     sweep_bound("TO", a.positional[2]),
                     whole_number("COUNT", a.positional[3], 1, sweep_count_limit),
                     a.jobs,
                     a.digits};
  // Equal bounds pass: all runs then use the same factor.
  if (sweep.from > sweep.to) {
    throw UsageError("FROM " + quoted(a.positional[1]) + " is greater than TO " +
                     quoted(a.positional[2]));
  }
  // The factors between would not be finite.
  if (!std::isfinite(sweep.to - sweep.from)) throw UsageError("FROM and TO are too far apart");
  return sweep;
}

// The rows are allocated at full size before any thread starts and each index is handed out once,
// so workers fill their rows without a lock. Nothing is printed to `out` until all workers have
// ended, which gives factor order whatever order the runs finish in.
int sweep(const SweepCommand& a, std::ostream& out, std::ostream& err, bool show_progress) {
  const Variant& v = *a.station;
  const real from = a.from;
  const real to = a.to;
  const int count = a.count;
  // hardware_concurrency() may return 0 when the number is not known; one worker is used then.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(a.jobs.value_or(cores), count);

  // Each run reads the factor as it is written in its row, so that `motorlab run` with that
  // text gives the same response. The grid values are written as a user would type them, at 15
  // digits whatever --digits says: fewer would merge neighbouring factors, more would run
  // 0.09 as 0.0899999999999999999965.
  std::vector<SweepRow> rows(static_cast<std::size_t>(count));
  const std::vector<real> factors = sweep_factors(from, to, count);
  for (int i = 0; i < count; ++i)
    rows[i].factor = format_real(factors[i], cli_format, sweep_factor_digits);

  // Each worker draws the next index until it gets one past the end. With 3 runs and 2 workers,
  // the draws 0, 1 and 2 are runs, and 3 and 4 end the workers.
  std::atomic<int> next{0};
  int done = 0;
  // Guards `done` and the progress line together, so the counts appear in rising order and lines
  // do not mix.
  std::mutex progress_mutex;
  const auto worker = [&] {
    Model m;  // one engine per thread, reused run after run
    NoWindow window;
    for (int i = next++; i < count; i = next++) {
      SweepRow& row = rows[i];
      try {
        const real response = run_experiment(m, v, row.factor, cli_format, window);
        row.response = format_real(response, cli_format, a.digits);
      } catch (const std::exception& e) {
        // The failure stays in its row and the sweep goes on. An exception that left a thread's
        // function would end the whole program.
        row.error = e.what();
      } catch (...) {
        row.error = "unknown error";
      }
      if (show_progress) {
        const std::lock_guard lock(progress_mutex);
        err << "\rmotorlab: " << ++done << "/" << count << " runs" << std::flush;
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    // Starts at 1 because the calling thread is a worker too: 4 jobs start 3 threads. Leaving the
    // block joins them, and only then may the rows be read.
    for (int t = 1; t < jobs; ++t)
      threads.emplace_back(worker);
    worker();
  }
  if (show_progress) err << "\n";

  out << "factor,response,error\n";
  bool all_ok = true;
  for (const SweepRow& row : rows) {
    // Only the error is free text that may need quoting; the numbers use a point and hold no
    // comma.
    out << row.factor << ',' << row.response << ',' << csv_field(row.error) << '\n';
    all_ok = all_ok && row.error.empty();
  }
  return all_ok ? exit_ok : exit_run_failed;
}

// Help is recognised before the rest is looked at, so words after it are ignored.
Command read_command(std::span<const std::string_view> args) {
  if (args.empty()) throw UsageError("no command");
  const std::string_view command = args[0];
  const auto rest = args.subspan(1);
  if (command == "help" || command == "--help" || command == "-h") return HelpCommand{};
  if (command == "list") {
    // With no option allowed, parse_arguments() refuses each one itself, and only positional words
    // are left to check.
    if (!parse_arguments(rest, {}).positional.empty()) throw UsageError("list takes no arguments");
    return ListCommand{};
  }
  if (command == "run") return read_run(rest);
  if (command == "sweep") return read_sweep(rest);
  throw UsageError("unknown command " + quoted(command));
}

}  // namespace

// Only usage errors become a value here; other exceptions, such as a lack of memory, pass on to
// the caller.
Command parse_command_line(std::span<const std::string_view> args) {
  try {
    return read_command(args);
  } catch (const UsageError& e) {
    return UsageProblem{e.what()};
  }
}

int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     bool show_progress) {
  try {
    const Command command = parse_command_line(args);
    if (const auto* problem = std::get_if<UsageProblem>(&command)) {
      err << "motorlab: " << problem->message << "\n\n" << usage_text;
      return exit_usage;
    }
    if (std::holds_alternative<HelpCommand>(command)) {
      out << usage_text;
      return exit_ok;
    }
    if (std::holds_alternative<ListCommand>(command)) return list_stations(out);
    if (const auto* run = std::get_if<RunCommand>(&command)) return run_one(*run, out, err);
    // The last kind left. A new alternative of Command needs its own branch above, or std::get
    // throws and the command is reported as failed.
    return sweep(std::get<SweepCommand>(command), out, err, show_progress);
  } catch (const std::exception& e) {  // no memory or no thread for a sweep of that size
    err << "motorlab: " << e.what() << "\n";
    return exit_run_failed;
  }
}

}  // namespace motorlab
