// The runner's command line: one table of options per command, from which CLI11 reads the words
// after the command word and from which the usage text is written.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <span>
#include <system_error>

#include "apps/runner/commands.h"
#include "apps/runner/messages.h"
#include "apps/runner/runner_cli.h"
#include "apps/runner/runner_pictures.h"
#include "station/os.h"
#include "station/output_file.h"
#include "variants/experiment_file.h"

namespace motorlab {
namespace {

using Value = std::optional<std::string_view>;  // what follows an option's name; none for a flag

// What an option takes after its name.
enum class Takes {
  nothing,        // a flag
  value,          // "--name VALUE" or "--name=VALUE"
  optional_file,  // a file if the next word is one (see is_optional_file); "--name=FILE" always
};

// One option of a command: how the usage shows it, and how its value is checked and kept.
template <class Options>
struct OptionRow {
  std::string_view name;        // "--trace"
  std::string_view value_name;  // as the usage writes it: "FILE|-"; empty for a flag
  Takes takes;
  std::string_view help;  // its lines in the usage
  // Checks the value (a UsageError says what is wrong with it) and keeps it.
  void (*store)(Options& options, std::string_view name, Value value);
  bool shared = false;    // an option of several commands, described once after them
  bool required = false;  // the command cannot do without it
};

// A command: its word, its operands and options as the usage shows them.
template <class Options>
struct CommandSpec {
  std::string_view name;      // "run"
  std::string_view operands;  // "STATION [FACTOR]"
  std::string_view summary;   // its lines in the usage, beside its name
  std::span<const OptionRow<Options>> options;
  std::string_view note = {};  // lines in the usage after its options
};

// ---- Checking values ------------------------------------------------------------------------

int whole_number(std::string_view what, std::string_view text, int lowest, int highest) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    throw UsageError(std::string(what) + " wants a whole number from " + std::to_string(lowest) +
                     " to " + std::to_string(highest) + ", not " + in_quotes(text));
  }
  return value;
}

std::string file(std::string_view name, Value value) {
  if (value->empty()) throw UsageError(std::string(name) + " wants a file name or '-'");
  return std::string(*value);
}

bool is_number(std::string_view text) {
  try {
    parse_real(text, cli_format);
    return true;
  } catch (const ConversionError&) {
    return false;
  }
}

// The value of --cycles is optional: the next word is its file unless it is another option, a
// number (the factor), a station's name or an experiment file's (.toml), which a CSV must not
// overwrite.
bool is_optional_file(std::string_view next) {
  if (next == "-") return true;
  return !next.starts_with("-") && !is_number(next) && find_variant(next) == nullptr &&
         !next.ends_with(".toml");
}

// A bad experiment file: its message alone, "FILE:LINE: KEY: what is wrong".
class FileProblem : public UsageError {
 public:
  using UsageError::UsageError;
};

// A station's name or an experiment file's path.
Experiment station(std::string_view name) {
  try {
    if (Experiment v = find_experiment(name)) return v;
  } catch (const ExperimentFileError& e) {
    throw FileProblem(e.what());
  }
  throw UsageError("unknown station or experiment file " + in_quotes(name) +
                   " (see: motorlab list)");
}

// A picture's name: a file, not stdout, that says its format.
std::string picture_name(std::string_view option, std::string_view path) {
  if (!is_picture_name(path)) {
    throw UsageError(std::string(option) + " wants a file name ending in .svg or .png, not " +
                     in_quotes(path));
  }
  if (!pictures_available()) {
    throw UsageError("this motorlab was built without Qt and draws no pictures (" +
                     std::string(option) + ")");
  }
  return std::string(path);
}

// An output must not replace the experiment file it is the output of.
void keep_experiment_file(std::string_view experiment, std::string_view output) {
  if (find_variant(experiment) == nullptr && output != "-" && same_output(output, experiment))
    throw UsageError("the output " + in_quotes(output) + " would overwrite its experiment file");
}

// ---- The tables -------------------------------------------------------------------------------

template <class Options>
constexpr OptionRow<Options> digits_option{
    "--digits",
    "N",
    Takes::value,
    "significant digits of the responses and values written, 1 to 21\n(default 15)",
    [](Options& o, std::string_view name, Value v) { o.digits = whole_number(name, *v, 1, 21); },
    true};

// Of the commands that run in threads of their own.
template <class Options>
constexpr OptionRow<Options> jobs_option{"--jobs", "N", Takes::value,
                                         "the number of threads (default: one per core)",
                                         [](Options& o, std::string_view name, Value v) {
                                           o.jobs = whole_number(name, *v, 1, sweep_jobs_limit);
                                         }};

template <class Options>
constexpr OptionRow<Options> decimal_comma_option{
    "--decimal-comma",
    "",
    Takes::nothing,
    "CSV for a spreadsheet in a decimal-comma locale (Russian): ';' between\n"
    "fields and ',' in numbers; the default is ',' and '.'",
    [](Options& o, std::string_view, Value) { o.csv = comma_csv; },
    true};

struct NoOptions {};

struct RunOptions {
  std::optional<std::string> trace, states, plot, pv;
  std::optional<std::string> cycles;  // "" for the table
  bool log = false;
  int digits = 15;
  CsvStyle csv = point_csv;
};

constexpr OptionRow<RunOptions> run_options[] = {
    {"--trace", "FILE|-", Takes::value, "the chart points as CSV",
     [](RunOptions& o, std::string_view name, Value v) { o.trace = file(name, v); }},
    {"--states", "FILE|-", Takes::value,
     "the whole state (angle, volume, pressure, temperature, flows, lifts,\n"
     "heat, friction) after every step as CSV",
     [](RunOptions& o, std::string_view name, Value v) { o.states = file(name, v); }},
    {"--cycles", "FILE|-", Takes::optional_file,
     "after the response, a table of what each engine cycle did and its\n"
     "energy balance; --cycles FILE writes it as CSV. A number, a station or a\n"
     "FILE.toml after --cycles is no FILE (write --cycles=FILE for a file named so)",
     [](RunOptions& o, std::string_view name, Value v) { o.cycles = v ? file(name, v) : ""; }},
    {"--plot", "PICTURE", Takes::value, "the station's chart of the run as a picture",
     [](RunOptions& o, std::string_view name, Value v) { o.plot = file(name, v); }},
    {"--pv", "PICTURE", Takes::value,
     "the indicator diagram, pressure against volume over the last complete cycle",
     [](RunOptions& o, std::string_view name, Value v) { o.pv = file(name, v); }},
    {"--log", "", Takes::nothing, "draws the indicator diagram of --pv on log-log axes",
     [](RunOptions& o, std::string_view, Value) { o.log = true; }},
    digits_option<RunOptions>,
    decimal_comma_option<RunOptions>,
};

struct SweepOptions {
  std::optional<int> jobs;
  std::optional<std::string> plot, output;
  bool resume = false;
  int digits = 15;
  CsvStyle csv = point_csv;
};

constexpr OptionRow<SweepOptions> sweep_options[] = {
    jobs_option<SweepOptions>,
    {"--plot", "PICTURE", Takes::value,
     "the response against the factor, failed runs marked on the axis",
     [](SweepOptions& o, std::string_view name, Value v) { o.plot = file(name, v); }},
    {"--output", "FILE", Takes::value,
     "the CSV into FILE instead of stdout, each row as soon as the rows before\n"
     "it are done: a sweep stopped by Ctrl-C, a kill or a crash keeps them",
     [](SweepOptions& o, std::string_view name, Value v) { o.output = file(name, v); }},
    {"--resume", "", Takes::nothing,
     "goes on with the sweep in the --output FILE where it stopped: its rows\n"
     "stay, the missing ones run (the same station, grid and --digits)",
     [](SweepOptions& o, std::string_view, Value) { o.resume = true; }},
    digits_option<SweepOptions>,
    decimal_comma_option<SweepOptions>,
};

struct GridOptions {
  std::optional<int> jobs;
  std::optional<std::string> plot, output;
  int digits = 15;
  CsvStyle csv = point_csv;
};

// --x and --y take four words, which the table's readers do not: they are read before it
// (axis_words), and their rows are here for the usage.
constexpr auto read_before = [](GridOptions&, std::string_view, Value) {};

constexpr OptionRow<GridOptions> grid_options[] = {
    {"--x", "NAME LO HI N", Takes::value,
     "the first input (NAME, below): N values from LO to HI, both included", read_before, false,
     true},
    {"--y", "NAME LO HI M", Takes::value,
     "the second input: M values from LO to HI, all of them at each x", read_before, false, true},
    jobs_option<GridOptions>,
    {"--plot", "PICTURE", Takes::value,
     "a colour map of the response with contour lines, failed points crossed\n"
     "out (an .svg needs no Qt)",
     [](GridOptions& o, std::string_view name, Value v) { o.plot = file(name, v); }},
    {"--output", "FILE", Takes::value,
     "the CSV into FILE instead of stdout, whole or not at all (Ctrl-C or a\n"
     "kill: the points done and a line that says so)",
     [](GridOptions& o, std::string_view name, Value v) { o.output = file(name, v); }},
    digits_option<GridOptions>,
    decimal_comma_option<GridOptions>,
};

struct PlotOptions {
  std::optional<std::string> output, x, y;
};

constexpr OptionRow<PlotOptions> plot_options[] = {
    {"--output", "PICTURE", Takes::value, "the picture to draw",
     [](PlotOptions& o, std::string_view name, Value v) { o.output = file(name, v); }, false, true},
    {"--x", "COLUMN", Takes::value,
     "the column along the x axis (default: time; a cycle report's cycle,\n"
     "a sweep's factor)",
     [](PlotOptions& o, std::string_view, Value v) { o.x = std::string(*v); }},
    {"--y", "COLUMN", Takes::value,
     "the column along the y axis (default: a trace's quantity, the states'\n"
     "pressure, a cycle report's IMEP, a sweep's response)",
     [](PlotOptions& o, std::string_view, Value v) { o.y = std::string(*v); }},
};

struct HandoutOptions {
  std::optional<std::string> output;
};

constexpr OptionRow<HandoutOptions> handout_options[] = {
    {"--output", "FILE.pdf", Takes::value, "the PDF to write",
     [](HandoutOptions& o, std::string_view name, Value v) { o.output = file(name, v); }, false,
     true},
};

struct ExperimentOptions {
  std::optional<std::string> output;
};

constexpr OptionRow<ExperimentOptions> experiment_options[] = {
    {"--output", "FILE", Takes::value, "the file to write instead of stdout",
     [](ExperimentOptions& o, std::string_view name, Value v) { o.output = file(name, v); }},
};

constexpr CommandSpec<NoOptions> list_command{
    "list",
    "",
    "the stations, what their factor sets (with its unit) and what their response is",
    {}};
constexpr CommandSpec<RunOptions> run_command{
    "run", "STATION [FACTOR]",
    "one experiment; prints the response. FACTOR defaults to the station's own.\n"
    "In place of STATION, run, sweep and experiment take an experiment file.",
    run_options,
    "A CSV to '-' goes to stdout with the response in its last line; one output at\n"
    "most can use stdout"};
constexpr CommandSpec<SweepOptions> sweep_command{
    "sweep", "STATION FROM TO COUNT",
    "COUNT experiments at evenly spaced factors from FROM to TO, in parallel;\n"
    "prints CSV of factor, response and error in factor order. The factors are\n"
    "run and written with 15 significant digits.",
    sweep_options};
constexpr CommandSpec<GridOptions> grid_command{
    "grid", "STATION",
    "N x M experiments over two inputs held at the grid's values, in parallel;\n"
    "prints CSV of x, y, response and error, every y at each x in turn. The\n"
    "inputs are run and written with 15 significant digits.",
    grid_options};
constexpr CommandSpec<PlotOptions> plot_command{
    "plot", "IN.csv [IN.csv ...]",
    "draws columns of the runner's own CSVs (trace, states, cycles, sweep), several\n"
    "files overlaid with a legend; a grid's alone, the map of its response",
    plot_options};
constexpr CommandSpec<HandoutOptions> handout_command{
    "handout", "STATION",
    "a one-page PDF for a teacher: the station's help, an empty table for a\n"
    "student's values and the chart of the station's default run",
    handout_options};
constexpr CommandSpec<ExperimentOptions> experiment_command{
    "experiment", "STATION",
    "the station's experiment as a file to edit: the base station, inputs held\n"
    "at other values, the factor, the response, the chart and the window's texts",
    experiment_options};
constexpr CommandSpec<NoOptions> help_command{
    "help", "[STATION]", "this text; with a station, the station's help (in Russian)", {}};

// ---- Reading them -----------------------------------------------------------------------------

template <class Options>
const OptionRow<Options>* find_option(const CommandSpec<Options>& command, std::string_view name) {
  for (const OptionRow<Options>& row : command.options)
    if (row.name == name) return &row;
  return nullptr;
}

// The name under which CLI11 knows an optional file's option given without one. No one can type
// it: the words are read against the table first.
std::string bare_name(std::string_view name) {
  return std::string(name) + "-without-file";
}

// The words after the command word, put so that CLI11 reads them as this command line means them.
// Options may stand anywhere, as "--name value" or "--name=value"; every other word is an
// operand, a lone "-" and negative numbers among them. CLI11 reads the operands between the
// options, and keeps words that it takes for unknown short options ("-x") among them. Read here
// first, since CLI11 reads them otherwise:
// - a name not in the table (the word after it could be its value or an operand);
// - "--" alone, which CLI11 takes for the end of the options;
// - a flag with a value ("--log=yes"), which CLI11 reads as true or false;
// - a value that is missing or another option ("--trace --digits 3"), which CLI11 takes;
// - an empty value ("--trace="), after which CLI11 takes the next word;
// - an optional file, the next word unless it is another option, a number or a station's name.
// Each option is handed on as its name and its value in the next word, or as a flag.
struct Canonical {
  std::vector<std::string> words;
  // What is wrong with the word after them; CLI11 reads those before it, so that the fault
  // named is the first one on the line.
  std::optional<std::string> fault;
};

template <class Options>
Canonical canonical_words(const CommandSpec<Options>& command,
                          std::span<const std::string_view> words) {
  Canonical c;
  const auto fault = [&](std::string message) {
    c.fault = std::move(message);
    return c;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (!word.starts_with("--")) {
      c.words.emplace_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string name(word.substr(0, equals));
    const OptionRow<Options>* row = find_option(command, name);
    if (row == nullptr) return fault("unknown option " + in_quotes(name));
    Value value;
    if (equals != std::string_view::npos) value = word.substr(equals + 1);
    switch (row->takes) {
      case Takes::nothing:
        if (value) return fault(name + " takes no value");
        c.words.push_back(name);
        continue;
      case Takes::optional_file:
        if (!value && i + 1 < words.size() && is_optional_file(words[i + 1])) value = words[++i];
        if (!value) {
          c.words.push_back(bare_name(name));
          continue;
        }
        break;
      case Takes::value:
        if (!value) {
          if (i + 1 == words.size() || words[i + 1].starts_with("--"))
            return fault(name + " wants a value");
          value = words[++i];
        }
        break;
    }
    c.words.push_back(name);
    c.words.emplace_back(*value);
  }
  return c;
}

// What a command line holds after the command word: the operands in their order, and which
// options it gives.
struct Parsed {
  std::vector<std::string> operands;
  std::vector<std::string_view> given;
};

// Reads the options of `command` into `options`, each checked and kept by its row in the order
// given (the last of an option given twice stays).
template <class Options>
Parsed read_options(const CommandSpec<Options>& command, std::span<const std::string_view> words,
                    Options& options) {
  CLI::App app;
  app.set_help_flag();
  app.allow_extras();  // the operands, with no option of their own: they keep their order
  for (const OptionRow<Options>& row : command.options) {
    const auto store = [&options, &row](Value v) { row.store(options, row.name, v); };
    if (row.takes == Takes::nothing) {
      app.add_flag_callback(std::string(row.name), [store] { store(std::nullopt); })
          ->trigger_on_parse();
      continue;
    }
    app.add_option_function<std::string>(
           std::string(row.name), [store](const std::string& v) { store(std::string_view(v)); })
        ->trigger_on_parse();
    if (row.takes == Takes::optional_file) {
      app.add_flag_callback(bare_name(row.name), [store] { store(std::nullopt); })
          ->trigger_on_parse();
    }
  }
  Canonical canonical = canonical_words(command, words);
  std::reverse(canonical.words.begin(), canonical.words.end());  // CLI11 reads from the back
  try {
    app.parse(canonical.words);
  } catch (const CLI::ParseError& e) {  // not met: the words are put so that CLI11 reads them
    throw UsageError(e.what());
  }
  if (canonical.fault) throw UsageError(*canonical.fault);
  Parsed parsed{app.remaining(), {}};
  for (const OptionRow<Options>& row : command.options) {
    const bool bare = row.takes == Takes::optional_file && app.count(bare_name(row.name)) > 0;
    if (app.count(std::string(row.name)) > 0 || bare) parsed.given.push_back(row.name);
  }
  return parsed;
}

std::string synopsis_of(std::string_view name, std::string_view value_name, Takes takes) {
  std::string s(name);
  if (takes == Takes::value) s.append(" ").append(value_name);
  if (takes == Takes::optional_file) s.append(" [").append(value_name).append("]");
  return s;
}

// The options the command cannot do without, each given.
template <class Options>
void require_options(const CommandSpec<Options>& command, const Parsed& parsed) {
  for (const OptionRow<Options>& row : command.options) {
    if (row.required &&
        std::find(parsed.given.begin(), parsed.given.end(), row.name) == parsed.given.end()) {
      throw UsageError(std::string(command.name) + " wants " +
                       synopsis_of(row.name, row.value_name, row.takes));
    }
  }
}

// ---- The commands -----------------------------------------------------------------------------

// The outputs the options ask for, checked once: at most one on stdout, no two to one file,
// pictures to files named for their format.
std::vector<Output> resolve_outputs(const RunOptions& o) {
  std::vector<Output> outputs;
  if (o.trace) outputs.push_back({Sink::trace, *o.trace});
  if (o.states) outputs.push_back({Sink::states, *o.states});
  if (o.cycles) {
    outputs.push_back(o.cycles->empty() ? Output{Sink::cycles_table, "-"}
                                        : Output{Sink::cycles_csv, *o.cycles});
  }
  if (o.plot) outputs.push_back({Sink::plot, picture_name("--plot", *o.plot)});
  if (o.pv) outputs.push_back({Sink::pv, picture_name("--pv", *o.pv)});
  if (o.log && !o.pv) throw UsageError("--log draws the indicator diagram of --pv");

  const auto on_stdout = [](const Output& out) { return out.path == "-"; };
  if (std::count_if(outputs.begin(), outputs.end(), on_stdout) > 1) {
    throw UsageError("only one output can write to stdout");
  }
  // "a.csv" and "./a.csv" are one file too, and so are a link and the file it leads to (made
  // or not).
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (!on_stdout(outputs[i]) && !on_stdout(outputs[j]) &&
          same_output(outputs[i].path, outputs[j].path)) {
        throw UsageError("two outputs want the one file " + in_quotes(outputs[i].path));
      }
    }
  }
  return outputs;
}

RunCommand read_run(std::span<const std::string_view> words) {
  RunOptions o;
  const Parsed parsed = read_options(run_command, words, o);
  const std::vector<std::string>& operands = parsed.operands;
  if (operands.empty()) throw UsageError("run wants a station");
  if (operands.size() > 2) throw UsageError("run takes a station and at most one factor");
  RunCommand run;
  run.station = station(operands[0]);
  if (operands.size() == 2) {
    // A factor that is not a number is a fault of the command line, as a sweep's bounds are: it
    // costs no run and writes no file. The station reads it so, and its message says why.
    try {
      parse_real(operands[1], cli_format);
    } catch (const ConversionError& e) {
      throw UsageError(e.what());
    }
    run.factor = operands[1];
  }
  run.outputs = resolve_outputs(o);
  for (const Output& out : run.outputs)
    keep_experiment_file(operands[0], out.path);
  run.log_axes = o.log;
  run.digits = o.digits;
  run.csv = o.csv;
  return run;
}

real sweep_bound(std::string_view name, std::string_view text) {
  try {
    return parse_real(text, cli_format);
  } catch (const ConversionError& e) {
    throw UsageError(std::string(name) + ": " + e.what());
  }
}

SweepCommand read_sweep(std::span<const std::string_view> words) {
  SweepOptions o;
  const std::vector<std::string> operands = read_options(sweep_command, words, o).operands;
  if (operands.size() != 4) throw UsageError("sweep wants STATION FROM TO COUNT");
  SweepCommand sweep{station(operands[0]),
                     sweep_bound("FROM", operands[1]),
                     sweep_bound("TO", operands[2]),
                     whole_number("COUNT", operands[3], 1, sweep_count_limit),
                     o.jobs,
                     o.digits,
                     std::nullopt,
                     o.csv,
                     std::nullopt,
                     false};
  if (o.plot) sweep.plot = picture_name("--plot", *o.plot);
  if (o.output && *o.output != "-") sweep.output = o.output;
  if (o.resume && !sweep.output)
    throw UsageError("--resume goes on with the sweep of --output FILE");
  sweep.resume = o.resume;
  for (const auto& out : {sweep.plot, sweep.output})
    if (out) keep_experiment_file(operands[0], *out);
  if (sweep.plot && sweep.output && *sweep.plot == *sweep.output)
    throw UsageError("two outputs want the one file " + in_quotes(*sweep.output));
  if (sweep.from > sweep.to) {
    throw UsageError("FROM " + in_quotes(operands[1]) + " is greater than TO " +
                     in_quotes(operands[2]));
  }
  // The factors between would not be finite.
  if (!std::isfinite(sweep.to - sweep.from)) throw UsageError("FROM and TO are too far apart");
  return sweep;
}

// The words of --x and --y taken out of `words` (the last of each given stays); the others are
// left for the table.
struct AxisWords {
  std::optional<std::array<std::string, 4>> x, y;
  std::vector<std::string_view> rest;
};

AxisWords axis_words(std::span<const std::string_view> words) {
  AxisWords a;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    const std::string_view name = word.substr(0, word.find('='));
    if (name != "--x" && name != "--y") {
      a.rest.push_back(word);
      continue;
    }
    const std::string_view count = name == "--x" ? "N" : "M";
    std::array<std::string, 4> taken;
    std::size_t k = 0;
    if (name.size() < word.size()) taken[k++] = word.substr(name.size() + 1);
    for (; k < 4; ++k) {
      if (i + 1 == words.size() || words[i + 1].starts_with("--"))
        throw UsageError(std::string(name) + " wants NAME LO HI " + std::string(count));
      taken[k] = words[++i];
    }
    (name == "--x" ? a.x : a.y) = std::move(taken);
  }
  return a;
}

GridAxis grid_axis_of(std::string_view option, const std::array<std::string, 4>& w) {
  const std::string o(option);
  const std::string count = option == "--x" ? "N" : "M";
  const InputInfo* input = find_input(w[0]);
  if (input == nullptr) {
    throw UsageError(o + " wants an input's name (see: motorlab help), not " + in_quotes(w[0]));
  }
  GridAxis a{input->input, sweep_bound(o + " LO", w[1]), sweep_bound(o + " HI", w[2]),
             whole_number(o + " " + count, w[3], 1, grid_point_limit)};
  if (a.from > a.to) {
    throw UsageError(o + " LO " + in_quotes(w[1]) + " is greater than HI " + in_quotes(w[2]));
  }
  if (!std::isfinite(a.to - a.from)) throw UsageError(o + " LO and HI are too far apart");
  if (a.count > 1 && a.from == a.to) {
    throw UsageError(o + " LO and HI are one value: " + count + " " + w[3] +
                     " would run it again and again");
  }
  return a;
}

GridCommand read_grid(std::span<const std::string_view> words) {
  AxisWords axes = axis_words(words);
  GridOptions o;
  const std::vector<std::string> operands = read_options(grid_command, axes.rest, o).operands;
  if (operands.size() != 1) throw UsageError("grid wants one station");
  if (!axes.x) throw UsageError("grid wants --x NAME LO HI N");
  if (!axes.y) throw UsageError("grid wants --y NAME LO HI M");
  GridCommand grid{station(operands[0]),
                   grid_axis_of("--x", *axes.x),
                   grid_axis_of("--y", *axes.y),
                   o.jobs,
                   o.digits,
                   std::nullopt,
                   o.csv,
                   std::nullopt};
  if (grid.x.input == grid.y.input) throw UsageError("--x and --y want two different inputs");
  if (static_cast<long long>(grid.x.count) * grid.y.count > grid_point_limit) {
    throw UsageError("the grid of " + std::to_string(grid.x.count) + " x " +
                     std::to_string(grid.y.count) + " points has more than " +
                     std::to_string(grid_point_limit));
  }
  if (o.output && *o.output != "-") grid.output = o.output;
  if (o.plot) {
    // The map is drawn without Qt as SVG; only a PNG needs the picture module.
    const std::string& path = *o.plot;
    if (!is_picture_name(path)) {
      throw UsageError("--plot wants a file name ending in .svg or .png, not " + in_quotes(path));
    }
    const bool png = is_png_name(path);
    if (png && !pictures_available()) {
      throw UsageError(
          "this motorlab was built without Qt and draws no PNG pictures (--plot); an .svg it "
          "draws");
    }
    grid.plot = path;
  }
  if (grid.plot && grid.output && same_output(*grid.plot, *grid.output))
    throw UsageError("two outputs want the one file " + in_quotes(*grid.output));
  return grid;
}

PlotCommand read_plot(std::span<const std::string_view> words) {
  PlotOptions o;
  const Parsed parsed = read_options(plot_command, words, o);
  if (parsed.operands.empty()) throw UsageError("plot wants at least one CSV file");
  require_options(plot_command, parsed);
  for (std::string_view in : parsed.operands) {
    if (in == *o.output) throw UsageError("the picture would overwrite its input " + in_quotes(in));
  }
  return PlotCommand{parsed.operands, picture_name("--output", *o.output), o.x, o.y};
}

HandoutCommand read_handout(std::span<const std::string_view> words) {
  HandoutOptions o;
  const Parsed parsed = read_options(handout_command, words, o);
  if (parsed.operands.size() != 1) throw UsageError("handout wants one station");
  Experiment v = station(parsed.operands[0]);
  require_options(handout_command, parsed);
  if (!is_pdf_name(*o.output)) {
    throw UsageError("--output wants a file name ending in .pdf, not " + in_quotes(*o.output));
  }
  if (!pictures_available()) {
    throw UsageError("this motorlab was built without Qt and draws no handouts (--output)");
  }
  return HandoutCommand{std::move(v), *o.output};
}

ExperimentCommand read_experiment_command(std::span<const std::string_view> words) {
  ExperimentOptions o;
  const Parsed parsed = read_options(experiment_command, words, o);
  if (parsed.operands.size() != 1) throw UsageError("experiment wants one station");
  ExperimentCommand c{station(parsed.operands[0]), std::nullopt};
  if (o.output && *o.output != "-") c.output = o.output;
  return c;
}

Command read_command(std::span<const std::string_view> args) {
  if (args.empty()) throw UsageError("no command");
  const std::string_view command = args[0];
  const auto rest = args.subspan(1);
  if (command == "help" || command == "--help" || command == "-h") {
    NoOptions none;
    const std::vector<std::string> operands = read_options(help_command, rest, none).operands;
    if (operands.size() > 1) throw UsageError("help takes at most one station");
    return HelpCommand{operands.empty() ? nullptr : station(operands[0])};
  }
  if (command == "list") {
    NoOptions none;
    if (!read_options(list_command, rest, none).operands.empty())
      throw UsageError("list takes no arguments");
    return ListCommand{};
  }
  if (command == "run") return read_run(rest);
  if (command == "sweep") return read_sweep(rest);
  if (command == "grid") return read_grid(rest);
  if (command == "plot") return read_plot(rest);
  if (command == "handout") return read_handout(rest);
  if (command == "experiment") return read_experiment_command(rest);
  throw UsageError("unknown command " + in_quotes(command));
}

// ---- The usage --------------------------------------------------------------------------------

// Synopsis lines wrap before this column.
constexpr std::size_t usage_width = 100;

// `term` at `indent`, padded to `width`, and the lines of `text` beside it.
std::string described(std::size_t indent, std::string_view term, std::size_t width,
                      std::string_view text) {
  std::string out(indent, ' ');
  out.append(term);
  if (!term.empty()) out.append(width > term.size() ? width - term.size() : 1, ' ');
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    out.append(text.substr(start, end - start)).append("\n");
    if (end == std::string_view::npos) break;
    out.append(indent + width, ' ');
    start = end + 1;
  }
  return out;
}

struct Usage {
  std::string synopsis, commands, shared;
  std::vector<std::string_view> shared_names;
};

template <class Options>
void add_to(Usage& u, const CommandSpec<Options>& c) {
  std::string line = u.synopsis.empty() ? "usage: " : "       ";
  line.append("motorlab ").append(c.name);
  if (!c.operands.empty()) line.append(" ").append(c.operands);
  for (const OptionRow<Options>& row : c.options) {
    std::string part = synopsis_of(row.name, row.value_name, row.takes);
    if (!row.required) part = "[" + part + "]";
    if (line.size() + 1 + part.size() > usage_width) {
      u.synopsis += line + "\n";
      line = std::string(20, ' ') + part;
    } else {
      line += " " + part;
    }
  }
  u.synopsis += line + "\n";

  if (!c.summary.empty()) u.commands += described(2, c.name, 8, c.summary);
  for (const OptionRow<Options>& row : c.options) {
    if (!row.shared) {
      u.commands += described(10, row.name, 10, row.help);
    } else if (std::find(u.shared_names.begin(), u.shared_names.end(), row.name) ==
               u.shared_names.end()) {
      u.shared_names.push_back(row.name);
      u.shared += described(2, synopsis_of(row.name, row.value_name, row.takes), 17, row.help);
    }
  }
  if (!c.note.empty()) u.commands += described(10, "", 0, c.note);
}

}  // namespace

std::string usage_text() {
  Usage u;
  add_to(u, list_command);
  add_to(u, run_command);
  add_to(u, sweep_command);
  add_to(u, grid_command);
  u.commands += described(10, "", 0, "NAME, an input of the operating point [its unit]:");
  for (const InputInfo& i : inputs())
    u.commands +=
        described(12, i.name, 13, std::string(i.description) + " [" + std::string(i.unit) + "]");
  add_to(u, plot_command);
  add_to(u, handout_command);
  add_to(u, experiment_command);
  add_to(u, help_command);
  return u.synopsis + "       motorlab --version\n\n" + u.commands + "\n" + u.shared +
         described(2, "PICTURE", 17, "a file name ending in .svg or .png") +
         "\n"
         "Examples:\n"
         "  motorlab list\n"
         "  motorlab run motorlab-8 0.03 --trace points.csv --cycles\n"
         "  motorlab run motorlab-3 --plot chart.png --pv pv.svg --log\n"
         "  motorlab run motorlab-5 0.12 --states states.csv --decimal-comma\n"
         "  motorlab sweep motorlab-8 0.03 0.04 11 --jobs 4 --plot sweep.png > sweep.csv\n"
         "  motorlab grid motorlab-8 --x load_torque 10 25 16 --y d_valve_in 0.02 0.045 26\n"
         "                --output grid.csv --plot grid.png\n"
         "  motorlab plot a.csv b.csv --output both.svg --x time_s --y pressure_Pa\n"
         "  motorlab handout motorlab-8 --output handout.pdf\n"
         "  motorlab experiment motorlab-8 --output mine.toml\n"
         "  motorlab run mine.toml 20\n"
         "  motorlab help motorlab-3b\n"
         "\n"
         "Numbers on the command line and on stdout are written and read with '.' as the decimal\n"
         "separator.\n"
         "Exit status, the same for every command: 0 success; 1 a run failed, or a file could not\n"
         "be read or written (standard output too); 2 a usage error: the command line asks for\n"
         "nothing motorlab can do (a factor that is not a number among them, or an experiment "
         "file\n"
         "that cannot be read or is not one: its message names the line and the key), and nothing\n"
         "is run.\n";
}

Command parse_command_line(std::span<const std::string_view> args) {
  try {
    return read_command(args);
  } catch (const FileProblem& e) {
    return UsageProblem{e.what(), false};
  } catch (const UsageError& e) {
    return UsageProblem{e.what()};
  }
}

}  // namespace motorlab
