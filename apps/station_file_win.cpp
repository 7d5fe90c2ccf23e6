// The program for experiments of one's own on Windows: `motorlab-station.exe FILE.toml` opens the
// station window of the experiment the file describes (or of a station, by its name), until it is
// closed. The command line is read as UTF-16, so that a path in any letters opens. A file that
// describes none is said in a box, and the program ends with 2.
#include <windows.h>
// clang-format off: after windows.h, which it needs
#include <shellapi.h>
// clang-format on

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "motorlab_version.h"
#include "station/opening.h"
#include "station/os.h"
#include "variants/variants.h"
#include "window/win/chart_gdiplus.h"
#include "window/win/station_window.h"

namespace {

constexpr const wchar_t* program = L"motorlab-station";

// The resource of the family's icon (motorlab-station.rc).
int icon_of(motorlab::Family family) {
  return 11 + static_cast<int>(family);
}

std::vector<std::wstring> command_line() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> words;
  for (int i = 0; arguments != nullptr && i < count; ++i)
    words.emplace_back(arguments[i]);
  LocalFree(arguments);
  return words;
}

int say(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, motorlab::to_wide(text).c_str(), motorlab::to_wide(caption).c_str(),
              MB_OK | MB_ICONSTOP);
  return 2;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  const std::vector<std::wstring> arguments = command_line();
  if (arguments.size() != 2 || arguments[1] == L"--help" || arguments[1] == L"/?")
    return say(motorlab::experiment_usage("motorlab-station"), "motorlab-station");
  std::shared_ptr<const motorlab::Variant> variant;
  try {
    variant = motorlab::open_experiment(std::filesystem::path(arguments[1]));
  } catch (const std::exception& e) {
    return say(e.what(), std::string(motorlab::open_failure_caption));
  }
  try {
    const motorlab::GdiplusSession gdiplus;
    motorlab::StationWindow Form1(*variant, motorlab::user_number_format());
    Form1.version = std::string(motorlab::version);
    // The icon of the experiment's family, in both sizes the window shows.
    const int icon = icon_of(variant->family());
    for (const auto [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
      const int size = GetSystemMetrics(metric);
      if (HANDLE image = LoadImageW(instance, MAKEINTRESOURCEW(icon), IMAGE_ICON, size, size, 0))
        SendMessageW(Form1.handle(), WM_SETICON, which, reinterpret_cast<LPARAM>(image));
    }
    Form1.show(show_command);
    // What an earlier window of this experiment left unsaved is offered back (over the window,
    // which is there by now); from now on the journal's rows are kept until they are saved.
    Form1.core().keep_journal_for_recovery(
        motorlab::os::path_from_utf8(motorlab::os::data_folder()));
    return Form1.run_message_loop();
  } catch (const std::exception& e) {
    MessageBoxW(nullptr, motorlab::to_wide(e.what()).c_str(), program, MB_OK | MB_ICONSTOP);
    return 1;
  }
}
