// Stations by name in the tests: the catalogue row of a name, and a name as a test name.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "variants/variants.h"

namespace motorlab::testing {

// The catalogue row of a station the test names; a name that is no station ends the test.
inline const Variant& station(std::string_view name) {
  const Variant* v = find_variant(name);
  if (v == nullptr) throw std::invalid_argument("no station " + std::string(name));
  return *v;
}

// gtest allows letters, digits and '_' only.
inline std::string test_name_of(std::string_view station) {
  std::string name(station);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

}  // namespace motorlab::testing
