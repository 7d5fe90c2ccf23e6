// A station program driven as a user drives it, for the comparison with the Linux stations: the
// program is started once; Start is clicked with the factor its field shows at first, then with
// each factor given, typed into the field; each run's response is read from the list. One line
// each, UTF-8: "STATION FACTOR RESPONSE".
//   station_lists.exe PROGRAM.exe [FACTOR...]
// Ends with 1 (and the reason on stderr) when a window, a run or the close fails.
#include <windows.h>
// clang-format off: after windows.h, which it needs
#include <commctrl.h>
// clang-format on

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "station/texts.h"
#include "tests/window_win/station_program.h"
#include "window/win/chart_gdiplus.h"
#include "window/win/station_window.h"

int main() {
  using namespace motorlab;
  using namespace motorlab::station_program;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fputs("usage: station_lists PROGRAM.exe [FACTOR...]\n", stderr);
    return 2;
  }
  // No carriage returns of the C library's text mode in what the comparison reads.
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring program = argv[1];
  const std::string station = to_utf8(std::filesystem::path(program).stem().wstring());
  const std::filesystem::path data = fresh_data_folder("motorlab-lists");
  Started s = start_program(program);
  // A program that is not ending as it should is ended: nothing is left on the screen.
  const auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "station_lists: %s: %s\n", station.c_str(), what.c_str());
    std::error_code ignored;
    if (s.process.hProcess != nullptr) {
      TerminateProcess(s.process.hProcess, 1);
      wait_for_exit(s);
      s.process.hProcess = nullptr;
    }
    std::filesystem::remove_all(data.parent_path(), ignored);
    return 1;
  };
  if (s.window == nullptr) return fail("no window");
  const HWND field = GetDlgItem(s.window, field_id);
  const auto run = [&]() -> bool {
    const std::wstring factor = text_of(field);
    const std::optional<std::wstring> response = run_and_read(s.window);
    if (!response) {
      // A box the program shows instead says why.
      Found box{s.process.dwProcessId, nullptr};
      EnumWindows(find_question, reinterpret_cast<LPARAM>(&box));
      if (box.window != nullptr)
        std::fprintf(stderr, "station_lists: %s: %s\n", station.c_str(),
                     to_utf8(text_of(GetDlgItem(box.window, 0xFFFF))).c_str());
      return false;
    }
    std::printf("%s %s %s\n", station.c_str(), to_utf8(factor).c_str(), to_utf8(*response).c_str());
    return true;
  };
  if (!run()) return fail("no response to the factor the field shows at first");
  for (int i = 2; i < argc; ++i) {
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[i]));
    if (text_of(field) != argv[i]) return fail("the field does not take " + to_utf8(argv[i]));
    if (!run()) return fail("no response to " + to_utf8(argv[i]));
  }
  std::fflush(stdout);

  // The runs are unsaved: the close asks, and "Не сохранять" lets the window go.
  PostMessageW(s.window, WM_CLOSE, 0, 0);
  const HWND question = wait_for_question(s.process.dwProcessId);
  if (question == nullptr) return fail("no question at the close");
  SendMessageW(question, TDM_CLICK_BUTTON, question_button_id + drop_rows, 0);
  const DWORD exit_code = wait_for_exit(s);
  s.process.hProcess = nullptr;
  if (exit_code != 0) return fail("ended with " + std::to_string(exit_code));
  std::error_code ignored;
  std::filesystem::remove_all(data.parent_path(), ignored);
  return 0;
}
