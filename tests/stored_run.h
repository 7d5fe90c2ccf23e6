// What the tests hold of a station's default experiment, and where to find it: the values are
// in tests/stored_results.h, written by the bless program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace motorlab::testing {

struct StoredRun {
  std::string_view station;
  std::string_view response;     // 15 significant digits with '.', as the runner prints it
  std::string_view response_21;  // 21 significant digits: the 80-bit value itself
  int steps;                     // integration steps of the run
  std::array<std::string_view, 4> state_21;  // rho, temp, omega, phi after the last step
  std::string_view p_cyl_21;                 // Pa, after the last step
};

}  // namespace motorlab::testing
