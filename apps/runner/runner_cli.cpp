#include "apps/runner/runner_cli.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "apps/runner/runner_csv.h"
#include "apps/runner/runner_pictures.h"
#include "model/data.h"
#include "numeric/crmath.h"
#include "numeric/number_text.h"
#include "run/cycle_report.h"
#include "run/run_driver.h"
#include "run/state_trace.h"
#include "run/trace_csv.h"
#include "station/os.h"
#include "station/output_file.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

constexpr std::string_view usage_text =
    "usage: motorlab list\n"
    "       motorlab run STATION [FACTOR] [--trace FILE|-] [--states FILE|-] [--cycles [FILE|-]]\n"
    "                    [--plot PICTURE] [--pv PICTURE [--log]] [--digits N] [--decimal-comma]\n"
    "       motorlab sweep STATION FROM TO COUNT [--jobs N] [--plot PICTURE] [--digits N]\n"
    "                    [--decimal-comma]\n"
    "       motorlab plot IN.csv [IN.csv ...] --output PICTURE [--x COLUMN] [--y COLUMN]\n"
    "       motorlab help\n"
    "       motorlab --version\n"
    "\n"
    "  list    the stations, what their factor sets (with its unit) and what their response is\n"
    "  run     one experiment; prints the response. FACTOR defaults to the station's own.\n"
    "          --trace   the chart points as CSV\n"
    "          --states  the whole state (angle, volume, pressure, temperature, flows, lifts,\n"
    "                    heat, friction) after every step as CSV\n"
    "          --cycles  after the response, a table of what each engine cycle did and its\n"
    "                    energy balance; --cycles FILE writes it as CSV. A number or a station\n"
    "                    after --cycles is no FILE (write --cycles=FILE for a file named so)\n"
    "          --plot    the station's chart of the run as a picture\n"
    "          --pv      the indicator diagram, pressure against volume over the last complete\n"
    "                    cycle; --log draws it on log-log axes\n"
    "          A CSV to '-' goes to stdout with the response in its last line; one output at\n"
    "          most can use stdout\n"
    "  sweep   COUNT experiments at evenly spaced factors from FROM to TO, on N threads\n"
    "          (default: all cores); prints CSV of factor, response and error in factor order.\n"
    "          The factors are run and written with 15 significant digits.\n"
    "          --plot    the response against the factor, failed runs marked on the axis\n"
    "  plot    draws columns of the runner's own CSVs (trace, states, cycles, sweep), several\n"
    "          files overlaid with a legend; --x and --y name the columns (default: time and\n"
    "          the plotted quantity, time and pressure, cycle and IMEP, factor and response)\n"
    "\n"
    "  --digits N       significant digits of the responses and values written, 1 to 21\n"
    "                   (default 15)\n"
    "  --decimal-comma  CSV for a spreadsheet in a decimal-comma locale (Russian): ';' between\n"
    "                   fields and ',' in numbers; the default is ',' and '.'\n"
    "  PICTURE          a file name ending in .svg or .png\n"
    "\n"
    "Examples:\n"
    "  motorlab list\n"
    "  motorlab run motorlab-8 0.03 --trace points.csv --cycles\n"
    "  motorlab run motorlab-3 --plot chart.png --pv pv.svg --log\n"
    "  motorlab run motorlab-5 0.12 --states states.csv --decimal-comma\n"
    "  motorlab sweep motorlab-8 0.03 0.04 11 --jobs 4 --plot sweep.png > sweep.csv\n"
    "  motorlab plot a.csv b.csv --output both.svg --x time_s --y pressure_Pa\n"
    "\n"
    "Numbers on the command line and on stdout are written and read with '.' as the decimal\n"
    "separator.\n"
    "Exit status: 0 every run succeeded, 1 a run failed or an output could not be written (or a\n"
    "file to plot could not be read), 2 a usage error.\n";

constexpr NumberFormat cli_format{'.'};
constexpr NumberFormat catalogue_format{','};  // the stations' default factor texts

// The significant digits of a sweep's factor texts.
constexpr int sweep_factor_digits = 15;

// A file to plot larger than this is no CSV of the runner (a run's states at 21 digits are a
// few megabytes).
constexpr std::uintmax_t plot_input_limit = 512u << 20;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string in_quotes(std::string_view text) {
  std::string q = "'";
  q.append(text);
  q += '\'';
  return q;
}

// The command line after the command word: positional arguments and the options' values.
struct Arguments {
  std::vector<std::string_view> positional;
  std::optional<std::string_view> trace, states, plot, pv, output, x, y;
  std::optional<std::string_view> cycles;  // "" for the table
  bool log = false;
  bool decimal_comma = false;
  int digits = 15;
  std::optional<int> jobs;
};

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
                     in_quotes(text));
  }
  return value;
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
// number (the factor) or a station's name.
bool takes_cycles_file(std::string_view next) {
  if (next == "-") return true;
  return !next.starts_with("-") && !is_number(next) && find_variant(next) == nullptr;
}

constexpr std::string_view flag_options[] = {"--log", "--decimal-comma"};

bool is_flag(std::string_view name) {
  return std::find(std::begin(flag_options), std::end(flag_options), name) !=
         std::end(flag_options);
}

// Options may stand anywhere after the command, as "--name value" or "--name=value"; a lone
// "-" and negative numbers are positional.
Arguments parse_arguments(std::span<const std::string_view> args,
                          std::span<const std::string_view> allowed) {
  Arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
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
      throw UsageError("unknown option " + in_quotes(name));
    }
    if (is_flag(name)) {
      if (value) throw UsageError(std::string(name) + " takes no value");
      if (name == "--log") parsed.log = true;
      if (name == "--decimal-comma") parsed.decimal_comma = true;
      continue;
    }
    if (name == "--cycles" && !value) {
      if (i + 1 < args.size() && takes_cycles_file(args[i + 1])) value = args[++i];
      parsed.cycles = value.value_or("");
      continue;
    }
    if (!value) {
      if (i + 1 == args.size() || args[i + 1].starts_with("--")) {
        throw UsageError(std::string(name) + " wants a value");
      }
      value = args[++i];
    }
    const auto file = [&](std::optional<std::string_view>& into) {
      if (value->empty()) throw UsageError(std::string(name) + " wants a file name or '-'");
      into = *value;
    };
    if (name == "--trace") {
      file(parsed.trace);
    } else if (name == "--states") {
      file(parsed.states);
    } else if (name == "--cycles") {
      file(parsed.cycles);
    } else if (name == "--plot") {
      file(parsed.plot);
    } else if (name == "--pv") {
      file(parsed.pv);
    } else if (name == "--output") {
      file(parsed.output);
    } else if (name == "--x") {
      parsed.x = *value;
    } else if (name == "--y") {
      parsed.y = *value;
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
  if (v == nullptr)
    throw UsageError("unknown station " + in_quotes(name) + " (see: motorlab list)");
  return *v;
}

// A picture's name: a file, not stdout, that says its format.
std::string_view picture_name(std::string_view option, std::string_view path) {
  if (!is_picture_name(path)) {
    throw UsageError(std::string(option) + " wants a file name ending in .svg or .png, not " +
                     in_quotes(path));
  }
  if (!pictures_available()) {
    throw UsageError("this motorlab was built without Qt and draws no pictures (" +
                     std::string(option) + ")");
  }
  return path;
}

// The window of a headless run: keeps the chart points, wants nothing else.
class TraceWindow final : public RunWindow {
 public:
  void set_start_enabled(bool) override {}
  void clear_results() override { points.clear(); }
  void add_chart_point(double x, double y) override { points.emplace_back(x, y); }
  void append_response(const std::string&) override {}
  void process_pending_messages() override {}

  std::vector<std::pair<double, double>> points;
};

// Several observers of one run.
class Observers final : public RunObserver {
 public:
  void add(RunObserver& o) { all_.push_back(&o); }
  bool empty() const { return all_.empty(); }
  void run_started(const Model& m) override {
    for (RunObserver* o : all_)
      o->run_started(m);
  }
  void fresh_charge_booked(const Model& m) override {
    for (RunObserver* o : all_)
      o->fresh_charge_booked(m);
  }
  void step_done(const Model& m) override {
    for (RunObserver* o : all_)
      o->step_done(m);
  }

 private:
  std::vector<RunObserver*> all_;
};

// A Russian axis title from a station's caption: "Давление наддува, МПа. (Х)" -> "Давление
// наддува, МПа".
std::string caption_title(std::string_view caption) {
  std::string_view t = caption;
  if (const std::size_t paren = t.rfind(" ("); paren != std::string_view::npos)
    t = t.substr(0, paren);
  while (t.ends_with('.'))
    t.remove_suffix(1);
  return std::string(t);
}

std::string factor_text_for(const Variant& v, std::optional<std::string_view> factor, int digits) {
  if (factor) return std::string(*factor);
  return format_real(parse_real(v.default_factor_text, catalogue_format), cli_format, digits);
}

int list_stations(std::ostream& out) {
  for (const Variant& v : catalogue()) {
    const QuantityInfo factor = factor_info(v);
    const QuantityInfo response = response_info(v);
    out << std::left << std::setw(12) << v.name << factor.name << " [" << factor.unit
        << "], default " << factor_text_for(v, std::nullopt, 15) << " -> " << response.name << " ["
        << response.unit << "]\n";
  }
  return exit_ok;
}

int help(std::ostream& out) {
  out << usage_text;
  if (!pictures_available()) out << "\nThis motorlab was built without Qt: it draws no pictures.\n";
  out << "\nStations (FACTOR [its unit] -> response [its unit]):\n";
  return list_stations(out);
}

// ---- Output files ------------------------------------------------------------------------------

bool open_output(OutputFile& file, std::string_view path, std::string_view what,
                 std::ostream& err) {
  if (file.open(path)) return true;
  err << "motorlab: cannot write the " << what << " file " << in_quotes(path) << "\n";
  return false;
}

bool written(std::ostream& output, std::string_view what, std::ostream& err) {
  output.flush();
  if (output) return true;
  err << "motorlab: the " << what << " could not be written\n";
  return false;
}

bool picture_written(std::string_view path, const ChartPicture& picture, std::string_view what,
                     std::ostream& err) {
  try {
    write_chart_picture(path, picture);
    return true;
  } catch (const std::exception& e) {
    err << "motorlab: the " << what << " " << in_quotes(path)
        << " could not be written: " << e.what() << "\n";
    return false;
  }
}

// ---- run ---------------------------------------------------------------------------------------

// What one run gave, and what its sinks need to write it.
struct RunRecord {
  const Variant& station;
  std::string factor_shown;  // as the user gave it, or the station's default at --digits
  const RunCommand& command;
  TraceWindow window;
  CycleReport report;
  StateTrace states;
  std::optional<std::string> failure;
  std::string response_text;
};

void write_trace_csv(std::ostream& csv, const RunRecord& r) {
  write_trace(csv, r.station, r.factor_shown, r.window.points, r.command.digits, r.command.csv);
}

void write_states_csv(std::ostream& csv, const RunRecord& r) {
  write_run_heading(csv, r.station, r.factor_shown, r.command.csv);
  write_comment(csv,
                "one row for the initial state and one after every step; angles from the "
                "crank angle 0 of the firing top dead centre",
                r.command.csv);
  write_state_csv(csv, r.states, r.command.digits, r.command.csv);
}

void write_cycles_csv(std::ostream& csv, const RunRecord& r) {
  const CsvStyle style = r.command.csv;
  const int digits = r.command.digits;
  write_run_heading(csv, r.station, r.factor_shown, style);
  write_comment(csv,
                "cycle k spans the crank angle from (k-1)*720 to k*720 deg and cycle 1 starts "
                "at the initial " +
                    format_real(r.report.initial_phi(), style.numbers, digits) +
                    " rad; each ends with the first step at or past its end",
                style);
  write_comment(
      csv,
      "fuel heat per cycle: " + format_real(r.report.fuel_heat_j(), style.numbers, digits) +
          " J (the scale of the residual percentages and of the indicated efficiency)",
      style);
  write_comment(csv,
                "volumetric efficiency: net intake mass over the gas of the swept volume at the "
                "intake's pressure and 293 K",
                style);
  write_cycle_csv(csv, r.report, digits, style);
}

void write_cycles_table(std::ostream& out, const RunRecord& r) {
  if (!r.failure) out << "\n";
  write_cycle_table(out, r.report);
  if (r.failure && !r.report.rows().empty()) {
    out << "The run failed in cycle " << r.report.rows().back().cycle
        << "; its row ends where the run did.\n";
  }
}

std::vector<std::pair<double, double>> mpa_against_cm3(const std::vector<StateRow>& rows) {
  std::vector<std::pair<double, double>> points;
  points.reserve(rows.size());
  for (const StateRow& s : rows)
    points.emplace_back(static_cast<double>(s.volume_m3 * 1e6L),
                        static_cast<double>(s.pressure_pa / 1e6L));
  return points;
}

ChartPicture run_chart(const RunRecord& r) {
  ChartPicture p;
  p.look = &r.station;
  p.title = std::string(r.station.chart_title);
  p.x_title = std::string(time_axis_title);
  p.y_title = std::string(r.station.left_axis_title);
  p.curves.push_back({"", r.window.points});
  p.labels = r.command.csv.numbers;
  return p;
}

ChartPicture indicator_diagram(const RunRecord& r) {
  const std::vector<StateRow> cycle = last_complete_cycle(r.states.rows());
  if (cycle.empty()) throw ChartPictureError("the run has no complete cycle to draw");
  ChartPicture p;
  p.look = &r.station;
  p.title = std::string("Индикаторная диаграмма: ") + std::string(r.station.caption) + ", цикл " +
            std::to_string(static_cast<int>(cycle.back().phi_deg / degrees_per_cycle));
  p.x_title = "Объём цилиндра, см³";
  p.y_title = "Давление в цилиндре, МПа";
  p.curves.push_back({"", mpa_against_cm3(cycle)});
  p.log_axes = r.command.log_axes;
  p.labels = r.command.csv.numbers;
  return p;
}

// Each sink and its writer: CSV sinks write a stream (a file or stdout), pictures a file.
struct SinkWriter {
  Sink sink;
  std::string_view what;
  void (*csv)(std::ostream&, const RunRecord&);
  ChartPicture (*picture)(const RunRecord&);
};

constexpr SinkWriter sink_writers[] = {
    {Sink::trace, "trace", write_trace_csv, nullptr},
    {Sink::states, "states", write_states_csv, nullptr},
    {Sink::cycles_csv, "cycles", write_cycles_csv, nullptr},
    {Sink::cycles_table, "cycle table", write_cycles_table, nullptr},
    {Sink::plot, "chart picture", nullptr, run_chart},
    {Sink::pv, "indicator diagram", nullptr, indicator_diagram},
};

const SinkWriter& writer_of(Sink sink) {
  return *std::find_if(std::begin(sink_writers), std::end(sink_writers),
                       [sink](const SinkWriter& w) { return w.sink == sink; });
}

bool on_stdout(const Output& o) {
  return o.path == "-";
}

// The outputs the options ask for, checked once: at most one on stdout, no two to one file,
// pictures to files named for their format.
std::vector<Output> resolve_outputs(const Arguments& a) {
  std::vector<Output> outputs;
  if (a.trace) outputs.push_back({Sink::trace, *a.trace});
  if (a.states) outputs.push_back({Sink::states, *a.states});
  if (a.cycles) {
    outputs.push_back(a.cycles->empty() ? Output{Sink::cycles_table, "-"}
                                        : Output{Sink::cycles_csv, *a.cycles});
  }
  if (a.plot) outputs.push_back({Sink::plot, picture_name("--plot", *a.plot)});
  if (a.pv) outputs.push_back({Sink::pv, picture_name("--pv", *a.pv)});
  if (a.log && !a.pv) throw UsageError("--log draws the indicator diagram of --pv");

  if (std::count_if(outputs.begin(), outputs.end(), on_stdout) > 1) {
    throw UsageError("only one output can write to stdout");
  }
  // "a.csv" and "./a.csv" are one file too.
  const auto same_file = [](std::string_view a, std::string_view b) {
    if (a == b) return true;
    std::error_code ec_a, ec_b;
    namespace fs = std::filesystem;
    const fs::path pa = fs::weakly_canonical(fs::absolute(os::path_from_utf8(a), ec_a), ec_a);
    const fs::path pb = fs::weakly_canonical(fs::absolute(os::path_from_utf8(b), ec_b), ec_b);
    return !ec_a && !ec_b && pa == pb;
  };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs.size(); ++j) {
      if (!on_stdout(outputs[i]) && !on_stdout(outputs[j]) &&
          same_file(outputs[i].path, outputs[j].path)) {
        throw UsageError("two outputs want the one file " + in_quotes(outputs[i].path));
      }
    }
  }
  return outputs;
}

RunCommand read_run(std::span<const std::string_view> args) {
  constexpr std::string_view allowed[] = {"--trace", "--states", "--cycles", "--plot",
                                          "--pv",    "--log",    "--digits", "--decimal-comma"};
  const Arguments a = parse_arguments(args, allowed);
  if (a.positional.empty()) throw UsageError("run wants a station");
  if (a.positional.size() > 2) throw UsageError("run takes a station and at most one factor");
  RunCommand run;
  run.station = &station(a.positional[0]);
  if (a.positional.size() == 2) run.factor = a.positional[1];
  run.outputs = resolve_outputs(a);
  run.log_axes = a.log;
  run.digits = a.digits;
  run.csv = a.decimal_comma ? comma_csv : point_csv;
  return run;
}

bool needs(const RunCommand& a, std::initializer_list<Sink> sinks) {
  return std::any_of(a.outputs.begin(), a.outputs.end(), [&](const Output& o) {
    return std::find(sinks.begin(), sinks.end(), o.sink) != sinks.end();
  });
}

int run_one(const RunCommand& a, std::ostream& out, std::ostream& err) {
  const Variant& v = *a.station;
  const bool own_factor = a.factor.has_value();
  const std::string_view factor_text = own_factor ? *a.factor : v.default_factor_text;
  const NumberFormat factor_format = own_factor ? cli_format : catalogue_format;

  // The files first: one that cannot be written costs no run.
  std::vector<std::unique_ptr<OutputFile>> files(a.outputs.size());
  for (std::size_t i = 0; i < a.outputs.size(); ++i) {
    const Output& o = a.outputs[i];
    if (on_stdout(o) || writer_of(o.sink).csv == nullptr) continue;
    files[i] = std::make_unique<OutputFile>();
    if (!open_output(*files[i], o.path, writer_of(o.sink).what, err)) return exit_run_failed;
  }

  RunRecord r{v, factor_text_for(v, a.factor, a.digits), a, {}, {}, {}, {}, {}};
  Observers observers;
  if (needs(a, {Sink::cycles_csv, Sink::cycles_table})) observers.add(r.report);
  if (needs(a, {Sink::states, Sink::pv})) observers.add(r.states);
  Model m;
  real response = 0.0L;
  try {
    // The observers only watch: the run gives the same bits with them as without.
    response = observers.empty()
                   ? run_experiment(m, v, factor_text, factor_format, r.window)
                   : run_experiment(m, v, factor_text, factor_format, r.window, observers);
  } catch (const std::exception& e) {
    r.failure = e.what();
  }
  r.response_text = format_real(response, cli_format, a.digits);

  const QuantityInfo response_quantity = response_info(v);
  bool all_written = true;
  const auto is_csv_on_stdout = [](const Output& o) {
    return on_stdout(o) && o.sink != Sink::cycles_table;
  };
  for (std::size_t i = 0; i < a.outputs.size(); ++i) {
    const Output& o = a.outputs[i];
    const SinkWriter& w = writer_of(o.sink);
    if (w.csv == nullptr || o.sink == Sink::cycles_table) continue;
    std::ostream& csv = files[i] ? files[i]->stream() : out;
    w.csv(csv, r);
    // The response in the file's text as the user asked for it; a CSV's numbers follow its style.
    const std::string shown = a.csv.numbers.decimal_separator == '.'
                                  ? r.response_text
                                  : format_real(response, a.csv.numbers, a.digits);
    write_outcome(csv, r.failure, response_quantity, shown, a.csv);
    const bool ok = files[i] ? files[i]->commit() : written(csv, w.what, err);
    if (!ok) {
      if (files[i]) err << "motorlab: the " << w.what << " could not be written\n";
      all_written = false;
    }
  }
  // A CSV on stdout carries the response in its last line.
  const bool csv_on_stdout = std::any_of(a.outputs.begin(), a.outputs.end(), is_csv_on_stdout);
  if (!r.failure && !csv_on_stdout) out << r.response_text << "\n";
  for (const Output& o : a.outputs) {
    if (o.sink == Sink::cycles_table) write_cycles_table(out, r);
  }
  for (const Output& o : a.outputs) {
    const SinkWriter& w = writer_of(o.sink);
    if (w.picture == nullptr) continue;
    try {
      all_written = picture_written(o.path, w.picture(r), w.what, err) && all_written;
    } catch (const std::exception& e) {
      err << "motorlab: the " << w.what << " " << in_quotes(o.path)
          << " could not be drawn: " << e.what() << "\n";
      all_written = false;
    }
  }
  if (r.failure) {
    err << *r.failure << "\n";
    return exit_run_failed;
  }
  return all_written ? exit_ok : exit_run_failed;
}

// ---- sweep -------------------------------------------------------------------------------------

struct SweepRow {
  std::string factor, response, error;
  double factor_value = 0, response_value = 0;
};

real sweep_bound(std::string_view name, std::string_view text) {
  try {
    return parse_real(text, cli_format);
  } catch (const ConversionError& e) {
    throw UsageError(std::string(name) + ": " + e.what());
  }
}

SweepCommand read_sweep(std::span<const std::string_view> args) {
  constexpr std::string_view allowed[] = {"--jobs", "--digits", "--plot", "--decimal-comma"};
  const Arguments a = parse_arguments(args, allowed);
  if (a.positional.size() != 4) throw UsageError("sweep wants STATION FROM TO COUNT");
  SweepCommand sweep{&station(a.positional[0]),
                     sweep_bound("FROM", a.positional[1]),
                     sweep_bound("TO", a.positional[2]),
                     whole_number("COUNT", a.positional[3], 1, sweep_count_limit),
                     a.jobs,
                     a.digits,
                     std::nullopt,
                     a.decimal_comma ? comma_csv : point_csv};
  if (a.plot) sweep.plot = picture_name("--plot", *a.plot);
  if (sweep.from > sweep.to) {
    throw UsageError("FROM " + in_quotes(a.positional[1]) + " is greater than TO " +
                     in_quotes(a.positional[2]));
  }
  // The factors between would not be finite.
  if (!std::isfinite(sweep.to - sweep.from)) throw UsageError("FROM and TO are too far apart");
  return sweep;
}

ChartPicture sweep_chart(const Variant& v, std::span<const SweepRow> rows, NumberFormat labels) {
  ChartPicture p;
  p.look = &v;
  p.title = std::string(v.caption) + ": " + caption_title(v.response_caption) + " (Y) от фактора X";
  p.x_title = caption_title(v.factor_caption);
  p.y_title = caption_title(v.response_caption);
  Curve curve;
  for (const SweepRow& row : rows) {
    if (row.error.empty()) {
      curve.points.emplace_back(row.factor_value, row.response_value);
    } else {
      p.failed_x.push_back(row.factor_value);
    }
  }
  p.curves.push_back(std::move(curve));
  p.failed_name = "расчёт прерван";
  p.points_visible = true;
  p.labels = labels;
  return p;
}

int sweep(const SweepCommand& a, std::ostream& out, std::ostream& err, bool show_progress) {
  const Variant& v = *a.station;
  const int count = a.count;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int jobs = std::min(a.jobs.value_or(cores), count);

  // Each run reads the factor as it is written in its row, so that `motorlab run` with that
  // text gives the same response. The grid values are written as a user would type them, at 15
  // digits whatever --digits says: fewer would merge neighbouring factors, more would run
  // 0.09 as 0.0899999999999999999965.
  std::vector<SweepRow> rows(static_cast<std::size_t>(count));
  const std::vector<real> factors = sweep_grid(a.from, a.to, count);
  for (int i = 0; i < count; ++i)
    rows[i].factor = format_real(factors[i], cli_format, sweep_factor_digits);

  std::atomic<int> next{0};
  int done = 0;
  std::mutex progress_mutex;
  const auto worker = [&] {
    // A new thread starts with the system's control word: 53-bit precision on Windows.
    crmath::set_arithmetic_state();
    Model m;  // one engine per thread, reused run after run
    NoWindow window;
    for (int i = next++; i < count; i = next++) {
      SweepRow& row = rows[i];
      row.factor_value = static_cast<double>(parse_real(row.factor, cli_format));
      try {
        const real response = run_experiment(m, v, row.factor, cli_format, window);
        row.response = format_real(response, a.csv.numbers, a.digits);
        row.response_value = static_cast<double>(response);
      } catch (const std::exception& e) {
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
    for (int t = 1; t < jobs; ++t)
      threads.emplace_back(worker);
    worker();
  }
  if (show_progress) err << "\n";

  const CsvStyle style = a.csv;
  const char sep = style.field_separator;
  const QuantityInfo factor = factor_info(v), response = response_info(v);
  const auto shown = [&](real x) { return format_real(x, style.numbers, sweep_factor_digits); };
  write_comment(out, "station: " + std::string(v.name) + " (" + std::string(v.caption) + ")",
                style);
  write_comment(out,
                "factor: " + std::string(factor.name) + " [" + std::string(factor.unit) +
                    "] from " + shown(a.from) + " to " + shown(a.to) + " in " +
                    std::to_string(count) + " runs",
                style);
  write_comment(out,
                "response: " + std::string(response.name) + " [" + std::string(response.unit) + "]",
                style);
  out << column_name(factor) << sep << column_name(response) << sep << "error\n";
  int failed = 0;
  for (const SweepRow& row : rows) {
    std::string factor_text = row.factor;
    if (style.numbers.decimal_separator != '.') {
      std::replace(factor_text.begin(), factor_text.end(), '.', style.numbers.decimal_separator);
    }
    out << factor_text << sep << row.response << sep << csv_field(row.error, style) << '\n';
    failed += !row.error.empty();
  }
  write_comment(
      out, "runs: " + std::to_string(count) + " of which " + std::to_string(failed) + " failed",
      style);
  bool pictured = true;
  if (a.plot)
    pictured = picture_written(*a.plot, sweep_chart(v, rows, style.numbers), "sweep picture", err);
  return failed == 0 && pictured ? exit_ok : exit_run_failed;
}

// ---- plot --------------------------------------------------------------------------------------

PlotCommand read_plot(std::span<const std::string_view> args) {
  constexpr std::string_view allowed[] = {"--output", "--x", "--y"};
  const Arguments a = parse_arguments(args, allowed);
  if (a.positional.empty()) throw UsageError("plot wants at least one CSV file");
  if (!a.output) throw UsageError("plot wants --output PICTURE");
  for (std::string_view in : a.positional) {
    if (in == *a.output) throw UsageError("the picture would overwrite its input " + in_quotes(in));
  }
  return PlotCommand{a.positional, picture_name("--output", *a.output), a.x, a.y};
}

// The text of a file to plot, or a one-line reason it has none.
std::string read_input(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path p = os::path_from_utf8(path);
  if (!std::filesystem::is_regular_file(p, ec)) throw CsvReadError("no such file");
  if (std::filesystem::file_size(p, ec) > plot_input_limit)
    throw CsvReadError("the file is too large");
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) throw CsvReadError("the file cannot be read");
  return text.str();
}

// The columns a picture of each kind of the runner's CSVs shows unless told otherwise.
std::pair<std::string, std::string> default_columns(const RunnerCsv& csv) {
  if (csv.column("error")) return {csv.columns[0], csv.columns[1]};  // a sweep
  if (csv.columns[0] == "cycle") return {"cycle", "imep_MPa"};
  if (csv.column("pressure_Pa")) return {"time_s", "pressure_Pa"};  // the states
  return {csv.columns[0], csv.columns[1]};                          // a trace
}

// A Russian axis title for a column of the runner's CSVs.
std::string column_title(const RunnerCsv& csv, const std::string& column) {
  const Variant& v = *csv.station;
  static constexpr std::pair<std::string_view, std::string_view> titles[] = {
      {"time_s", time_axis_title},
      {"crank_angle_deg", "Угол поворота коленчатого вала, град"},
      {"cycle_angle_deg", "Угол в цикле, град"},
      {"volume_m3", "Объём цилиндра, м³"},
      {"pressure_Pa", "Давление в цилиндре, Па"},
      {"temperature_K", "Температура газа, К"},
      {"density_kg_m3", "Плотность газа, кг/м³"},
      {"gas_mass_kg", "Масса газа, кг"},
      {"crank_speed_rad_s", "Угловая скорость вала, рад/с"},
      {"intake_in_kg_s", "Расход во впускной клапан, кг/с"},
      {"intake_back_kg_s", "Обратный выброс во впуск, кг/с"},
      {"exhaust_back_kg_s", "Заброс из выпуска, кг/с"},
      {"exhaust_out_kg_s", "Расход в выпускной клапан, кг/с"},
      {"intake_lift_m", "Подъём впускного клапана, м"},
      {"exhaust_lift_m", "Подъём выпускного клапана, м"},
      {"heat_release_W", "Скорость тепловыделения, Вт"},
      {"burned_fraction", "Доля сгоревшего топлива"},
      {"wall_heat_W", "Теплоотдача в стенки, Вт"},
      {"radiation_heat_W", "Лучистый теплообмен, Вт"},
      {"friction_force_N", "Сила трения поршня, Н"},
      {"cycle", "Цикл"},
      {"imep_MPa", "Среднее индикаторное давление, МПа"},
      {"p_max_MPa", "Максимальное давление, МПа"},
      {"temp_max_K", "Максимальная температура, К"},
      {"volumetric_efficiency", "Коэффициент наполнения"},
      {"indicated_efficiency", "Индикаторный КПД"},
      {"indicated_power_kW", "Индикаторная мощность, кВт"},
  };
  for (const auto& [name, title] : titles)
    if (column == name) return std::string(title);
  if (column == column_name(chart_info(v))) return std::string(v.left_axis_title);
  if (column == column_name(factor_info(v))) return caption_title(v.factor_caption);
  if (column == column_name(response_info(v))) return caption_title(v.response_caption);
  return column;
}

int plot(const PlotCommand& a, std::ostream& err) {
  std::vector<RunnerCsv> inputs;
  for (std::string_view path : a.inputs) {
    try {
      inputs.push_back(read_runner_csv(read_input(path)));
    } catch (const CsvReadError& e) {
      err << "motorlab: " << in_quotes(path) << ": " << e.what() << "\n";
      return exit_run_failed;
    }
  }
  const auto [default_x, default_y] = default_columns(inputs.front());
  const std::string x(a.x.value_or(default_x)), y(a.y.value_or(default_y));
  ChartPicture picture;
  picture.look = inputs.front().station;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const RunnerCsv& csv = inputs[i];
    const auto xi = csv.column(x), yi = csv.column(y);
    for (const auto& [found, name] : {std::pair{xi, x}, std::pair{yi, y}}) {
      if (!found) {
        err << "motorlab: " << in_quotes(a.inputs[i]) << " has no column " << in_quotes(name)
            << "\n\n"
            << usage_text;
        return exit_usage;
      }
    }
    Curve curve{os::utf8_of(os::path_from_utf8(a.inputs[i]).filename()), {}};
    for (const auto& row : csv.rows) {
      if (row[*xi] && row[*yi]) curve.points.emplace_back(*row[*xi], *row[*yi]);
    }
    picture.curves.push_back(std::move(curve));
  }
  if (inputs.size() == 1) picture.curves.front().name.clear();
  picture.x_title = column_title(inputs.front(), x);
  picture.y_title = column_title(inputs.front(), y);
  picture.title = inputs.size() == 1 ? std::string(picture.look->caption) + ": " + picture.y_title
                                     : picture.y_title + ": сравнение";
  picture.labels = NumberFormat{inputs.front().field_separator == ';' ? ',' : '.'};
  return picture_written(a.output, picture, "picture", err) ? exit_ok : exit_run_failed;
}

// ---- the command line --------------------------------------------------------------------------

Command read_command(std::span<const std::string_view> args) {
  if (args.empty()) throw UsageError("no command");
  const std::string_view command = args[0];
  const auto rest = args.subspan(1);
  if (command == "help" || command == "--help" || command == "-h") return HelpCommand{};
  if (command == "list") {
    if (!parse_arguments(rest, {}).positional.empty()) throw UsageError("list takes no arguments");
    return ListCommand{};
  }
  if (command == "run") return read_run(rest);
  if (command == "sweep") return read_sweep(rest);
  if (command == "plot") return read_plot(rest);
  throw UsageError("unknown command " + in_quotes(command));
}

}  // namespace

bool is_picture_name(std::string_view path) {
  const auto ends_with = [&](std::string_view suffix) {
    return path.size() > suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(b)) == a;
           });
  };
  return ends_with(".svg") || ends_with(".png");
}

std::vector<real> sweep_grid(real from, real to, int count) {
  std::vector<real> factors(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    factors[i] = i == 0           ? from
                 : i == count - 1 ? to
                                  : from + (to - from) * static_cast<real>(i) / (count - 1);
  }
  return factors;
}

Command parse_command_line(std::span<const std::string_view> args) {
  try {
    return read_command(args);
  } catch (const UsageError& e) {
    return UsageProblem{e.what()};
  }
}

int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     bool show_progress) {
  // The arithmetic outside a run (a sweep's grid, the limits of a picture) in the state a run
  // has, whatever the process started with.
  crmath::set_arithmetic_state();
  try {
    const Command command = parse_command_line(args);
    if (const auto* problem = std::get_if<UsageProblem>(&command)) {
      err << "motorlab: " << problem->message << "\n\n" << usage_text;
      return exit_usage;
    }
    if (std::holds_alternative<HelpCommand>(command)) return help(out);
    if (std::holds_alternative<ListCommand>(command)) return list_stations(out);
    if (const auto* run = std::get_if<RunCommand>(&command)) return run_one(*run, out, err);
    if (const auto* p = std::get_if<PlotCommand>(&command)) return plot(*p, err);
    return sweep(std::get<SweepCommand>(command), out, err, show_progress);
  } catch (const std::exception& e) {  // no memory or no thread for a sweep of that size
    err << "motorlab: " << e.what() << "\n";
    return exit_run_failed;
  }
}

}  // namespace motorlab
