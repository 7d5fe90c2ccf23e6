// The headless runner: `motorlab list | run | sweep | plot`, see `motorlab help`.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "motorlab_version.h"
#include "station/os.h"

int main(int argc, char** argv) {
  motorlab::os::prepare_standard_streams();
  const std::vector<std::string> arguments = motorlab::os::arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "motorlab " << motorlab::version << '\n';
    std::cout.flush();
    return std::cout ? motorlab::exit_ok : motorlab::exit_run_failed;
  }
  const int status = motorlab::run_command_line(args, std::cout, std::cerr,
                                                motorlab::os::standard_error_is_terminal());
  // Results that did not reach their file or pipe are no success.
  std::cout.flush();
  if (!std::cout && status == motorlab::exit_ok) return motorlab::exit_run_failed;
  return status;
}
