// The headless runner: `motorlab list | run | sweep | plot`, see `motorlab help`.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "apps/runner/standard_streams.h"
#include "motorlab_version.h"
#include "station/os.h"

int main(int argc, char** argv) {
  motorlab::os::prepare_standard_streams();
  // Results that did not reach their file or pipe are no success: every write is checked.
  motorlab::CheckedStream out(stdout, false), err(stderr, true);
  const std::vector<std::string> arguments = motorlab::os::arguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  int status = motorlab::exit_ok;
  if (args.size() == 1 && args[0] == "--version") {
    out.stream() << "motorlab " << motorlab::version << '\n';
  } else {
    status = motorlab::run_command_line(args, out.stream(), err.stream(),
                                        motorlab::os::standard_error_is_terminal());
  }
  return motorlab::finish_standard_streams(status, out, err);
}
