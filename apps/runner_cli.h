// The command line of the headless runner `motorlab`: the stations' experiments for scripts and
// batch work, on the same run driver as the windows.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace motorlab {

// Exit statuses of the runner.
inline constexpr int exit_ok = 0;
inline constexpr int exit_run_failed = 1;  // a run failed, or its trace could not be written
inline constexpr int exit_usage = 2;       // the command line asks for nothing we can do

// Runs the command `args` (the arguments after the program name). Results go to `out`,
// messages and the usage text to `err`; `show_progress` draws a sweep's progress on `err`
// (for a terminal). Returns the exit status.
int run_command_line(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     bool show_progress);

}  // namespace motorlab
