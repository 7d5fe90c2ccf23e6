// A build tool: prints what the build needs to know of a station from its catalogue row, so that
// the desktop entries, icons, metainfo and manual need no list of their own of which station is
// which.
//   motorlab_station_info STATION family      valve-diameter | boost | fuel-temperature | ...
//   motorlab_station_info STATION name        ДВС 8
//   motorlab_station_info STATION experiment  диаметр тарелки впускного клапана → масса ...
//   motorlab_station_info STATION point       начальная частота вращения 300 рад/с, момент ...
//   motorlab_station_info STATION help        the station's help as manual sections (roff)
#include <iostream>
#include <string>
#include <string_view>

#include "station/help.h"
#include "variants/variants.h"

namespace {

std::string_view family_name(motorlab::Family family) {
  switch (family) {
    case motorlab::Family::valve_diameter:
      return "valve-diameter";
    case motorlab::Family::boost:
      return "boost";
    case motorlab::Family::fuel_temperature:
      return "fuel-temperature";
    case motorlab::Family::fuel_pressure:
      return "fuel-pressure";
  }
  return {};
}

// A line of text as roff prints it: backslashes kept, no line taken for a request.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
  return out;
}

// The help as paragraphs of the manual, each section under its title in bold, with the comma of
// the stations' texts.
void print_help(const motorlab::Variant& v) {
  for (const motorlab::HelpSection& section : motorlab::station_help(v, {','})) {
    std::cout << ".PP\n.B " << roff(section.title) << '\n';
    for (const std::string& p : section.paragraphs)
      std::cout << ".IP\n" << roff(p) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const motorlab::Variant* variant = argc == 3 ? motorlab::find_variant(argv[1]) : nullptr;
  const std::string_view what = argc == 3 ? argv[2] : "";
  if (variant == nullptr || (what != "family" && what != "name" && what != "experiment" &&
                             what != "point" && what != "help")) {
    std::cerr << "usage: motorlab_station_info STATION family|name|experiment|point|help (STATION "
                 "a station of the catalogue)\n";
    return 2;
  }
  if (what == "family") std::cout << family_name(variant->family()) << '\n';
  if (what == "name") std::cout << motorlab::desktop_name(*variant) << '\n';
  if (what == "experiment") std::cout << motorlab::experiment_summary(*variant) << '\n';
  if (what == "point") std::cout << motorlab::operating_point(*variant, {','}) << '\n';
  if (what == "help") print_help(*variant);
  return std::cout.flush() ? 0 : 1;
}
