// Driving a station program from outside, as a user does: started, its window found by its class,
// its controls read and clicked through messages that cross to its process.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "window/win/station_window.h"

namespace motorlab::station_program {

inline std::wstring text_of(HWND control) {
  // A message, which crosses to the program's process (GetWindowText does not, for a control).
  wchar_t text[512]{};
  SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

struct Found {
  DWORD process = 0;
  HWND window = nullptr;
};

inline bool is_of(HWND window, DWORD process, std::wstring_view cls) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64]{};
  GetClassNameW(window, name, 64);
  return owner == process && name == cls;
}

inline BOOL CALLBACK find_window(HWND window, LPARAM l) {
  auto* found = reinterpret_cast<Found*>(l);
  if (!is_of(window, found->process, L"motorlab.station")) return TRUE;
  found->window = window;
  return FALSE;
}

// The process's question box: a dialog window of its own, shown over the station.
inline BOOL CALLBACK find_question(HWND window, LPARAM l) {
  auto* found = reinterpret_cast<Found*>(l);
  if (!is_of(window, found->process, L"#32770") || !IsWindowVisible(window)) return TRUE;
  found->window = window;
  return FALSE;
}

template <class Done>
bool wait_for(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Sleep(20);
  }
  return true;
}

// The programs' data folder (%LOCALAPPDATA%\\motorlab), made empty for this process alone: the
// programs started from here inherit the variable.
inline std::filesystem::path fresh_data_folder(const std::string& purpose) {
  wchar_t temp[MAX_PATH]{};
  GetTempPathW(MAX_PATH, temp);
  const std::filesystem::path local =
      std::filesystem::path(temp) / (purpose + "-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove_all(local);
  std::filesystem::create_directories(local);
  SetEnvironmentVariableW(L"LOCALAPPDATA", local.wstring().c_str());
  return local / "motorlab";
}

inline std::size_t files_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t count = 0;
  for (auto i = std::filesystem::directory_iterator(folder, ec);
       !ec && i != std::filesystem::directory_iterator(); i.increment(ec))
    ++count;
  return count;
}

struct Started {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
};

// The station's program started (with `argument`, if any) and its window shown; no window when
// it could not be started or showed none within a minute.
inline Started start_program(const std::wstring& program, const std::wstring& argument = {}) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Started s;
  std::wstring command = L"\"" + program + L"\"";
  if (!argument.empty()) command += L" \"" + argument + L"\"";
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &s.process))
    return s;
  Found found{s.process.dwProcessId, nullptr};
  wait_for([&] {
    EnumWindows(find_window, reinterpret_cast<LPARAM>(&found));
    return found.window != nullptr && IsWindowVisible(found.window);
  });
  s.window = found.window;
  return s;
}

inline HWND wait_for_question(DWORD process) {
  Found question{process, nullptr};
  wait_for([&] {
    EnumWindows(find_question, reinterpret_cast<LPARAM>(&question));
    return question.window != nullptr;
  });
  return question.window;
}

// Start clicked with the field's text as it is, and the response list's row once the run is over
// (the run keeps the program's thread until then); none when the run gave no row or an error box
// stayed up for a minute.
inline std::optional<std::wstring> run_and_read(HWND window) {
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutW(window, WM_COMMAND, MAKEWPARAM(start_id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(GetDlgItem(window, start_id)), SMTO_NORMAL,
                           60000, &ignored))
    return std::nullopt;
  const HWND list = GetDlgItem(window, list_id);
  if (SendMessageW(list, LB_GETCOUNT, 0, 0) != 1) return std::nullopt;
  std::wstring row(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, 0, 0)) + 1, L'\0');
  row.resize(static_cast<std::size_t>(
      SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row.data()))));
  return row;
}

// The program's exit code once it has ended; a program still there after a minute is ended.
inline DWORD wait_for_exit(Started& s) {
  DWORD exit_code = 1;
  if (WaitForSingleObject(s.process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(s.process.hProcess, 1);
    WaitForSingleObject(s.process.hProcess, 10000);
  }
  GetExitCodeProcess(s.process.hProcess, &exit_code);
  CloseHandle(s.process.hThread);
  CloseHandle(s.process.hProcess);
  return exit_code;
}

}  // namespace motorlab::station_program
