// Any bytes as the runner's command line, one argument per line (a last newline ends the last
// argument): reading it runs nothing, and what it reads is either something the runner can
// carry out or a usage error in one line. Help, list and usage errors, which run no experiment,
// are carried out too, with the exit status they promise.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "apps/runner/runner_pictures.h"
#include "numeric/number_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace motorlab {
namespace {

using fuzz::require;

std::vector<std::string_view> arguments(std::string_view text) {
  std::vector<std::string_view> args;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    args.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return args;
}

// A station's row, or an experiment file's that outlives its command.
bool known_station(const Experiment& v) {
  return v != nullptr && (find_variant(v->name) == v.get() || v.use_count() > 0);
}

bool is_number(std::string_view text) {
  try {
    parse_real(text, NumberFormat{'.'});
    return true;
  } catch (const ConversionError&) {
    return false;
  }
}

void check(const RunCommand& run) {
  require(known_station(run.station), "a run's station is in the catalogue");
  require(run.digits >= 1 && run.digits <= 21, "a run's digits are 1 to 21");
  require(!run.factor || is_number(*run.factor), "a run's factor is a number");
  int on_stdout = 0;
  for (std::size_t i = 0; i < run.outputs.size(); ++i) {
    const Output& o = run.outputs[i];
    require(!o.path.empty(), "an output has a file name or '-'");
    on_stdout += o.path == "-";
    const bool picture = o.sink == Sink::plot || o.sink == Sink::pv;
    require(!picture || is_picture_name(o.path), "a picture's name says its format");
    require(o.sink != Sink::cycles_table || o.path == "-", "the table goes to stdout");
    for (std::size_t j = i + 1; j < run.outputs.size(); ++j)
      require(o.path == "-" || o.path != run.outputs[j].path, "no two outputs to one file");
  }
  require(on_stdout <= 1, "one output on stdout at most");
}

void check(const PlotCommand& plot) {
  require(!plot.inputs.empty(), "a plot has inputs");
  require(is_picture_name(plot.output), "a plot's picture says its format");
}

void check(const SweepCommand& sweep) {
  require(known_station(sweep.station), "a sweep's station is in the catalogue");
  require(sweep.count >= 1 && sweep.count <= sweep_count_limit, "a sweep's count is bounded");
  require(sweep.from <= sweep.to && std::isfinite(sweep.to - sweep.from), "a sweep's bounds");
  require(!sweep.jobs || (*sweep.jobs >= 1 && *sweep.jobs <= sweep_jobs_limit), "a sweep's jobs");
  require(sweep.digits >= 1 && sweep.digits <= 21, "a sweep's digits are 1 to 21");
}

// Not carried out: it would write its file.
void check(const HandoutCommand& handout) {
  require(known_station(handout.station), "a handout's station is in the catalogue");
  require(is_pdf_name(handout.output), "a handout's name ends in .pdf");
}

// Not carried out: with --output it would write its file.
void check(const ExperimentCommand& experiment) {
  require(known_station(experiment.station), "an experiment's station is known");
  require(!experiment.output || !experiment.output->empty(), "an experiment's file has a name");
}

void check(std::span<const std::string_view> args) {
  const Command command = parse_command_line(args);
  if (const auto* run = std::get_if<RunCommand>(&command)) return check(*run);
  if (const auto* sweep = std::get_if<SweepCommand>(&command)) return check(*sweep);
  if (const auto* plot = std::get_if<PlotCommand>(&command)) return check(*plot);
  if (const auto* handout = std::get_if<HandoutCommand>(&command)) return check(*handout);
  if (const auto* e = std::get_if<ExperimentCommand>(&command)) return check(*e);

  int expected_status = exit_ok;
  if (const auto* problem = std::get_if<UsageProblem>(&command)) {
    require(!problem->message.empty(), "a usage error says what is wrong");
    require(problem->message.find('\n') == std::string::npos, "in one line");
    expected_status = exit_usage;
  }
  std::ostringstream out, err;
  require(run_command_line(args, out, err, false) == expected_status, "the promised status");
  if (expected_status == exit_usage) {
    require(out.str().empty() && err.str().starts_with("motorlab: "), "usage errors on stderr");
  }
}

}  // namespace
}  // namespace motorlab

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  motorlab::check(motorlab::arguments(text));
  return 0;
}
