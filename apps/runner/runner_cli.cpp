// The runner: the command line read (command_line.cpp), then the command carried out by its own
// file (list_command, run_command, sweep_command, plot_command).
#include "apps/runner/runner_cli.h"

#include <exception>

#include "apps/runner/commands.h"
#include "numeric/crmath.h"

namespace motorlab {

int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     bool show_progress) {
  // The arithmetic outside a run (a sweep's grid, the limits of a picture) in the state a run
  // has, whatever the process started with.
  crmath::set_arithmetic_state();
  try {
    const Command command = parse_command_line(args);
    if (const auto* problem = std::get_if<UsageProblem>(&command)) {
      err << "motorlab: " << problem->message << "\n";
      if (problem->with_usage) err << "\n" << usage_text();
      return exit_usage;
    }
    if (const auto* h = std::get_if<HelpCommand>(&command)) return help(*h, out);
    if (std::holds_alternative<ListCommand>(command)) return list_stations(out);
    if (const auto* run = std::get_if<RunCommand>(&command)) return run_one(*run, out, err);
    if (const auto* g = std::get_if<GridCommand>(&command))
      return grid(*g, out, err, show_progress);
    if (const auto* p = std::get_if<PlotCommand>(&command)) return plot(*p, err);
    if (const auto* h = std::get_if<HandoutCommand>(&command)) return handout(*h, err);
    if (const auto* e = std::get_if<ExperimentCommand>(&command)) return experiment(*e, out, err);
    return sweep(std::get<SweepCommand>(command), out, err, show_progress);
  } catch (const std::exception& e) {  // no memory or no thread for a sweep of that size
    err << "motorlab: " << e.what() << "\n";
    return exit_run_failed;
  }
}

}  // namespace motorlab
