// The nine Windows station programs themselves, as a user starts them: each is started, its
// window found, Start clicked, and its list read through the Windows API from outside; the
// texts must be what the station core gives for the default factor.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off: after windows.h, which it needs
#include <commctrl.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "motorlab_version.h"
#include "station/field.h"
#include "station/station.h"
#include "tests/station/fake_view.h"
#include "tests/window_win/station_program.h"
#include "variants/variants.h"
#include "window/win/chart_gdiplus.h"
#include "window/win/station_window.h"

namespace motorlab {
namespace {

using namespace station_program;

std::string default_response(const Variant& v, NumberFormat format) {
  testing::FakeView view;
  StationCore core(v, format, view);
  core.start(core.factor_default());
  return view.response.value_or("");
}

// The version resource's product version.
std::wstring product_version(const std::wstring& program) {
  DWORD ignored = 0;
  std::vector<char> data(GetFileVersionInfoSizeW(program.c_str(), &ignored));
  if (data.empty() ||
      !GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
    return {};
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                      reinterpret_cast<void**>(&value), &length))
    return {};
  return std::wstring(value, length > 0 ? length - 1 : 0);
}

void run_default(HWND window) {
  const HWND list = GetDlgItem(window, list_id);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(start_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, start_id)));
  EXPECT_TRUE(wait_for([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
}

TEST(StationPrograms, EachShowsItsCaptionAndItsDefaultResponse) {
  const std::filesystem::path data = fresh_data_folder("motorlab-programs");
  const NumberFormat format = user_number_format();
  // Run in a locale of a known separator, the test is told which.
  if (const char* expected = std::getenv("MOTORLAB_EXPECT_DECIMAL")) {
    EXPECT_EQ(format.decimal_separator, expected[0]);
  }
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(std::string(v.name));
    const std::wstring program = to_wide(MOTORLAB_STATIONS_DIR) + L"\\" + to_wide(v.name) + L".exe";
    EXPECT_EQ(product_version(program), to_wide(version));
    EXPECT_NE(ExtractIconW(GetModuleHandleW(nullptr), program.c_str(), 0), nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION p{};
    std::wstring command = L"\"" + program + L"\"";
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &p));
    Found found{p.dwProcessId, nullptr};
    ASSERT_TRUE(wait_for([&] {
      EnumWindows(find_window, reinterpret_cast<LPARAM>(&found));
      return found.window != nullptr && IsWindowVisible(found.window);
    }));
    EXPECT_EQ(text_of(found.window), to_wide(v.caption));
    EXPECT_EQ(text_of(GetDlgItem(found.window, field_id)), to_wide(default_factor_text(v, format)));

    const HWND list = GetDlgItem(found.window, list_id);
    PostMessageW(found.window, WM_COMMAND, MAKEWPARAM(start_id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(found.window, start_id)));
    EXPECT_TRUE(wait_for([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 1; }));
    wchar_t line[128]{};
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(std::wstring(line), to_wide(default_response(v, format)));
    // The row is kept for recovery once it is in the journal.
    EXPECT_TRUE(wait_for([&] { return files_in(data) == 1; })) << files_in(data);

    // The run is in the journal and not saved: the close asks first, and "Не сохранять" lets
    // the window go.
    PostMessageW(found.window, WM_CLOSE, 0, 0);
    Found question{p.dwProcessId, nullptr};
    EXPECT_TRUE(wait_for([&] {
      EnumWindows(find_question, reinterpret_cast<LPARAM>(&question));
      return question.window != nullptr;
    }));
    if (question.window != nullptr)
      SendMessageW(question.window, TDM_CLICK_BUTTON, question_button_id + drop_rows, 0);
    EXPECT_EQ(WaitForSingleObject(p.hProcess, 60000), WAIT_OBJECT_0);
    DWORD exit_code = 1;
    GetExitCodeProcess(p.hProcess, &exit_code);
    EXPECT_EQ(exit_code, 0u);
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
    // Dropped by the user: nothing is left for the next start to offer.
    EXPECT_EQ(files_in(data), 0u);
  }
}

// A station killed with a run in its journal: its next start asks (over its window) whether to
// restore the run, and the answer given, the journal is the user's again.
TEST(StationPrograms, AKilledStationsRunIsOfferedAtTheNextStart) {
  const std::filesystem::path data = fresh_data_folder("motorlab-programs");
  const std::wstring program = to_wide(MOTORLAB_STATIONS_DIR) + L"\\motorlab-8.exe";
  Started killed = start_program(program);
  ASSERT_NE(killed.window, nullptr);
  run_default(killed.window);
  EXPECT_TRUE(wait_for([&] { return files_in(data) == 1; }));
  TerminateProcess(killed.process.hProcess, 9);
  wait_for_exit(killed);
  EXPECT_EQ(files_in(data), 1u);

  Started next = start_program(program);
  ASSERT_NE(next.window, nullptr);
  const HWND question = wait_for_question(next.process.dwProcessId);
  ASSERT_NE(question, nullptr);
  SendMessageW(question, TDM_CLICK_BUTTON, question_button_id + restore_rows, 0);
  EXPECT_TRUE(wait_for([&] { return !IsWindow(question); }));
  // The restored row is unsaved again: the close asks, and "Не сохранять" removes the file.
  EXPECT_TRUE(wait_for([&] { return files_in(data) == 1; }));
  PostMessageW(next.window, WM_CLOSE, 0, 0);
  const HWND close_question = wait_for_question(next.process.dwProcessId);
  ASSERT_NE(close_question, nullptr);
  SendMessageW(close_question, TDM_CLICK_BUTTON, question_button_id + drop_rows, 0);
  EXPECT_EQ(wait_for_exit(next), 0u);
  EXPECT_EQ(files_in(data), 0u);
}

// The program for experiment files: a station's name opens that station's window, which runs as
// the station does; a file it cannot open (its path in Cyrillic letters, as the command line
// gives it in UTF-16) is named in a box, and the program ends with 2.
TEST(StationPrograms, TheExperimentProgramOpensAStationAndNamesAFileItCannotOpen) {
  const std::filesystem::path data = fresh_data_folder("motorlab-programs");
  const std::wstring program = to_wide(MOTORLAB_STATIONS_DIR) + L"\\motorlab-station.exe";
  EXPECT_EQ(product_version(program), to_wide(version));
  const Variant& v = *find_variant("motorlab-8");
  Started s = start_program(program, L"motorlab-8");
  ASSERT_NE(s.window, nullptr);
  EXPECT_EQ(text_of(s.window), to_wide(v.caption));
  run_default(s.window);
  wchar_t line[128]{};
  SendMessageW(GetDlgItem(s.window, list_id), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
  EXPECT_EQ(std::wstring(line), to_wide(default_response(v, user_number_format())));
  PostMessageW(s.window, WM_CLOSE, 0, 0);
  const HWND question = wait_for_question(s.process.dwProcessId);
  ASSERT_NE(question, nullptr);
  SendMessageW(question, TDM_CLICK_BUTTON, question_button_id + drop_rows, 0);
  EXPECT_EQ(wait_for_exit(s), 0u);

  const std::wstring missing = to_wide(MOTORLAB_STATIONS_DIR) + L"\\нет такого\\опыт.toml";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Started bad;
  std::wstring command = L"\"" + program + L"\" \"" + missing + L"\"";
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &bad.process));
  const HWND box = wait_for_question(bad.process.dwProcessId);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text_of(box), L"Опыт не открыт");
  EXPECT_NE(text_of(GetDlgItem(box, 0xFFFF)).find(L"опыт.toml"), std::wstring::npos)
      << to_utf8(text_of(GetDlgItem(box, 0xFFFF)));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(wait_for_exit(bad), 2u);
}

}  // namespace
}  // namespace motorlab
