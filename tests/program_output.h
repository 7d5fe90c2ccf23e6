// Starting a built program from a test, as a shell would, and keeping what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace motorlab::testing {

struct ProgramOutput {
  bool exited = false;  // ended by exiting, not by a signal
  int status = -1;      // its exit status
  std::string output;   // stdout and stderr together
};

#ifdef _WIN32
// Windows has no shell words: `args` (words without quotes) go on the command line as they are,
// and the program's output is read from a pipe it shares for stdout and stderr.
inline ProgramOutput run_program(const std::string& program, const std::string& args) {
  ProgramOutput result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  std::string command = "\"" + program + "\" " + args;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(write_end);
  if (started) {
    char buffer[4096];
    for (DWORD n; ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0;)
      result.output.append(buffer, n);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) {
      result.exited = true;
      result.status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return result;
}
#else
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
#endif

}  // namespace motorlab::testing
