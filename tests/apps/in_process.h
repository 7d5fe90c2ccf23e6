// The runner's command line run inside the test's own process, and the bytes of a file it wrote.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace motorlab::testing {

struct Outcome {
  int status;
  std::string out, err;
};

inline Outcome motorlab(std::vector<std::string> words) {
  const std::vector<std::string_view> args(words.begin(), words.end());
  std::ostringstream out, err;
  const int status = run_command_line(args, out, err, false);
  return {status, out.str(), err.str()};
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// The built runner started as a process of its own with `words`, for a signal to stop it: its
// process id (a child that cannot start the runner exits with 127).
inline pid_t start_runner(const char* runner, const std::vector<std::string>& words) {
  const pid_t child = fork();
  if (child != 0) return child;
  ::signal(SIGINT, SIG_DFL);  // a child of a shell job may start with it ignored
  std::vector<std::string> argv = {runner};
  argv.insert(argv.end(), words.begin(), words.end());
  std::vector<char*> args;
  for (std::string& a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}
#endif

}  // namespace motorlab::testing
