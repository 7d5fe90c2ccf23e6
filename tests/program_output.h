// Starting a built program from a test, as a shell would, and keeping what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace motorlab::testing {

struct ProgramOutput {
  bool exited = false;  // ended by exiting, not by a signal
  int status = -1;      // its exit status
  std::string output;   // stdout and stderr together
};

// Runs `program` with the shell words `args`.
inline ProgramOutput run_program(const std::string& program, const std::string& args) {
  ProgramOutput result;
  const std::string command = "'" + program + "' " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  const int wait_status = pclose(pipe);
  result.exited = WIFEXITED(wait_status);
  if (result.exited) result.status = WEXITSTATUS(wait_status);
  return result;
}

}  // namespace motorlab::testing
