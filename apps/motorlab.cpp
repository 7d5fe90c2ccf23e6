// The headless runner: `motorlab list | run | sweep`, see `motorlab help`.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "apps/runner_cli.h"
#include "motorlab_version.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "motorlab " << motorlab::version << '\n';
    std::cout.flush();
    return std::cout ? motorlab::exit_ok : motorlab::exit_run_failed;
  }
  const int status =
      motorlab::run_command_line(args, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  // Results that did not reach their file or pipe are no success.
  std::cout.flush();
  if (!std::cout && status == motorlab::exit_ok) return motorlab::exit_run_failed;
  return status;
}
