// The station programs' one body, compiled once: each program's entry point names its station.
#pragma once

#include <string_view>

namespace motorlab {

// The window of the station's catalogue row until it is closed; the program's exit status.
int station_main(std::string_view station_name, int& argc, char** argv);  // Qt
int station_main(std::string_view station_name, int show_command);        // Windows API

}  // namespace motorlab
