// One station program for Windows: the window of its catalogue row on the Windows API, until
// the window is closed. Compiled once for all nine; each program's own entry point
// (station_main.cpp.in) names its station.
#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

#include "apps/station_main.h"
#include "motorlab_version.h"
#include "station/os.h"
#include "variants/variants.h"
#include "window/win/chart_gdiplus.h"
#include "window/win/station_window.h"

int motorlab::station_main(std::string_view station_name, int show_command) {
  const motorlab::Variant* variant = motorlab::find_variant(station_name);
  try {
    if (variant == nullptr) throw std::runtime_error("the catalogue has no such station");
    const motorlab::GdiplusSession gdiplus;
    motorlab::StationWindow Form1(*variant, motorlab::user_number_format());
    Form1.version = std::string(motorlab::version);
    Form1.show(show_command);
    // What an earlier window of this station left unsaved is offered back (over the window,
    // which is there by now); from now on the journal's rows are kept until they are saved.
    Form1.core().keep_journal_for_recovery(
        motorlab::os::path_from_utf8(motorlab::os::data_folder()));
    return Form1.run_message_loop();
  } catch (const std::exception& e) {
    const std::wstring text = motorlab::to_wide(e.what());
    MessageBoxW(nullptr, text.c_str(), motorlab::to_wide(station_name).c_str(),
                MB_OK | MB_ICONSTOP);
    return 1;
  }
}
