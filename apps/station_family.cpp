// A build tool: prints the family of a station from its catalogue row, so that the build gives
// each station its family's icon without a list of its own of which station is which.
//   motorlab_station_family STATION  ->  valve-diameter | boost | fuel-temperature | fuel-pressure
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
  const motorlab::Variant* variant = argc == 2 ? motorlab::find_variant(argv[1]) : nullptr;
  if (variant == nullptr) {
    std::cerr << "usage: motorlab_station_family STATION (a station of the catalogue)\n";
    return 2;
  }
  std::cout << family_name(variant->family()) << '\n';
  return std::cout.flush() ? 0 : 1;
}
