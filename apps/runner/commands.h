// The runner's commands, each in a file of its own, once the command line has been read
// (command_line.cpp). Each returns the exit status.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "apps/runner/runner_cli.h"
#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

// Numbers on the command line and on stdout; the stations' default factor texts.
inline constexpr NumberFormat cli_format{'.'};
inline constexpr NumberFormat catalogue_format{','};

// The usage: the commands and their options, from their tables (command_line.cpp).
std::string usage_text();

// The factor as the user gave it, or the station's own default at `digits`.
std::string factor_text_for(const Variant& v, std::optional<std::string_view> factor, int digits);

int list_stations(std::ostream& out);                                          // list_command.cpp
int help(const HelpCommand& command, std::ostream& out);                       // list_command.cpp
int run_one(const RunCommand& command, std::ostream& out, std::ostream& err);  // run_command.cpp
int sweep(const SweepCommand& command, std::ostream& out, std::ostream& err,   // sweep_command.cpp
          bool show_progress);
int grid(const GridCommand& command, std::ostream& out, std::ostream& err,  // grid_command.cpp
         bool show_progress);
int plot(const PlotCommand& command, std::ostream& err);             // plot_command.cpp
int handout(const HandoutCommand& command, std::ostream& err);       // handout_command.cpp
int experiment(const ExperimentCommand& command, std::ostream& out,  // list_command.cpp
               std::ostream& err);

}  // namespace motorlab
