// A station's name as a test name: gtest allows letters, digits and '_' only.
#pragma once

#include <string>
#include <string_view>

namespace motorlab::testing {

inline std::string test_name_of(std::string_view station) {
  std::string name(station);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

}  // namespace motorlab::testing
