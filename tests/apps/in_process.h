// The runner's command line run inside the test's own process, and the bytes of a file it wrote.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"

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

}  // namespace motorlab::testing
