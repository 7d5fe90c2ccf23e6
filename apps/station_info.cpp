// A build tool: prints what the build needs to know of a station from its catalogue row, so that
// the desktop entries, icons, metainfo and manual need no list of their own of which station is
// which.
//   motorlab_station_info STATION family      valve-diameter | boost | fuel-temperature | ...
//   motorlab_station_info STATION name        ДВС 8
//   motorlab_station_info STATION experiment  диаметр тарелки впускного клапана → масса ...
#include <iostream>
#include <string_view>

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

}  // namespace

int main(int argc, char** argv) {
  const motorlab::Variant* variant = argc == 3 ? motorlab::find_variant(argv[1]) : nullptr;
  const std::string_view what = argc == 3 ? argv[2] : "";
  if (variant == nullptr || (what != "family" && what != "name" && what != "experiment")) {
    std::cerr << "usage: motorlab_station_info STATION family|name|experiment (STATION a station "
                 "of the catalogue)\n";
    return 2;
  }
  if (what == "family") std::cout << family_name(variant->family()) << '\n';
  if (what == "name") std::cout << motorlab::desktop_name(*variant) << '\n';
  if (what == "experiment") std::cout << motorlab::experiment_summary(*variant) << '\n';
  return std::cout.flush() ? 0 : 1;
}
