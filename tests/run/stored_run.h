// What the tests hold of a station's default experiment, and where to find it: the values are
// in tests/run/stored_results.h, written by the bless program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace motorlab::testing {

struct StoredRun {
  std::string_view station;
  std::string_view response;     // 15 significant digits with '.', as the runner prints it
  std::string_view response_21;  // 21 significant digits: the 80-bit value itself
  int steps;                     // integration steps of the run
  std::array<std::string_view, 4> state_21;  // rho, temp, omega, phi after the last step
  std::string_view p_cyl_21;                 // Pa, after the last step
};

// A stored number text with another decimal separator, as a window of that locale shows it.
inline std::string with_separator(std::string_view text, char separator) {
  std::string shown(text);
  for (char& c : shown) {
    if (c == '.') c = separator;
  }
  return shown;
}

// The default responses of an evaluation of the same model made independently of this code, in
// the unit of the list: what the stored runs were first checked against.
inline std::optional<double> independent_response(std::string_view station) {
  constexpr std::pair<std::string_view, double> known[] = {
      {"motorlab-1", 4272.88825876487},   {"motorlab-2", 4289.726914458},
      {"motorlab-3", 14.7107741076932},   {"motorlab-3b", 14.5810861414357},
      {"motorlab-5", 0.495017824001385},  {"motorlab-6", 0.499355817930399},
      {"motorlab-8", 0.504521639001234},  {"motorlab-9", 0.503360785599819},
      {"motorlab-10", 0.501765052214701},
  };
  for (const auto& [name, value] : known) {
    if (name == station) return value;
  }
  return std::nullopt;
}

}  // namespace motorlab::testing
