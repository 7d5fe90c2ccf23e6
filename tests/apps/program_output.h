// Starting a built program from a test, as a shell would, and keeping what it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
// One word as the C runtime's command-line parser reads it back: quoted, with the backslashes
// before a quote doubled.
inline std::string quoted_word(const std::string& word) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// Starts `command_line` (UTF-8) and reads what it writes to stdout and stderr from one pipe.
inline ProgramOutput run_command(const std::string& command_line) {
  ProgramOutput result;
  const int length = static_cast<int>(command_line.size());
  std::wstring command(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, command_line.data(),
                                                                    length, nullptr, 0)),
                       L'\0');
  MultiByteToWideChar(CP_UTF8, 0, command_line.data(), length, command.data(),
                      static_cast<int>(command.size()));
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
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

// `args` are words without quotes or blanks in them, put on the command line as they are.
inline ProgramOutput run_program(const std::string& program, const std::string& args) {
  return run_command(quoted_word(program) + " " + args);
}
#else
inline std::string quoted_word(const std::string& word) {
  std::string out = "'";
  for (char c : word)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline ProgramOutput run_command(const std::string& command_line) {
  ProgramOutput result;
  FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  const int wait_status = pclose(pipe);
  result.exited = WIFEXITED(wait_status);
  if (result.exited) result.status = WEXITSTATUS(wait_status);
  return result;
}

// Runs `program` with the shell words `args`.
inline ProgramOutput run_program(const std::string& program, const std::string& args) {
  return run_command(quoted_word(program) + " " + args);
}
#endif

// Runs `program` with these arguments, each passed as one whatever it holds (UTF-8).
inline ProgramOutput run_program(const std::string& program,
                                 const std::vector<std::string>& words) {
  std::string command_line = quoted_word(program);
  for (const std::string& w : words) {
    command_line += ' ';
    command_line += quoted_word(w);
  }
  return run_command(command_line);
}

}  // namespace motorlab::testing
