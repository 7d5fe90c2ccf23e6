// The table of bad factor texts: what a user may type at a station with a decimal comma, and
// the message each run ends with. The tests run it through the run driver, the runner and a
// window; the Windows build is compared with this one over it (tests/cross_cases.cpp).
#pragma once

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace motorlab::bad_input {

inline const std::string stall =
    "Двигатель остановился: коленчатый вал не вращается, расчёт прерван";
inline const std::string division_by_zero = "Floating point division by zero";
inline const std::string invalid = "Invalid floating point operation";
inline const std::string overflow = "Floating point overflow";
inline const std::string response;  // the run ends with a response

inline std::string not_a_number(std::string_view text) {
  std::string message = "'";  // appended, not added: g++ 12 warns falsely of a "'" + string
  message += text;
  message += "' is not a valid floating point value";
  return message;
}

// Texts a station with a decimal comma rejects before it runs.
inline const char* const not_numbers[] = {
    "",         // empty
    "   ",      // blanks
    "abc",      // letters
    "0.03",     // the other decimal separator
    "0,0,3",    // two separators
    "1.000,5",  // group separators
    "1 000",    // a blank between groups
    "nan",     "inf", "-inf",
    "1e5000",  // beyond the 80-bit range
    "1e-5000",
};

// Numbers far from any working point, and where each station's run ends with them.
inline const char* const extreme_factors[] = {"-0",     "0",     "-0,03",   "-1",
                                              "1e-300", "1e300", "1e-4000", "1e4000"};
struct ExtremeOutcomes {
  std::string_view station;
  std::string outcome[std::size(extreme_factors)];
};
inline const ExtremeOutcomes extreme_outcomes[] = {
    // No fuel divides by zero in the first evaluation. Which of overflow and stall a huge
    // charge ends in depends on the station's speed and load.
    {"motorlab-1",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, stall,
      division_by_zero, overflow}},
    {"motorlab-2",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, overflow,
      division_by_zero, overflow}},
    {"motorlab-3",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, overflow,
      division_by_zero, overflow}},
    {"motorlab-3b",
     {division_by_zero, division_by_zero, invalid, invalid, division_by_zero, stall,
      division_by_zero, overflow}},
    {"motorlab-5", {stall, stall, stall, stall, stall, overflow, stall, overflow}},
    {"motorlab-6", {stall, stall, stall, stall, stall, overflow, stall, overflow}},
    {"motorlab-8", {stall, stall, stall, stall, stall, division_by_zero, stall, division_by_zero}},
    {"motorlab-9", {stall, stall, stall, stall, stall, division_by_zero, stall, division_by_zero}},
    {"motorlab-10", {stall, stall, stall, stall, stall, division_by_zero, stall, division_by_zero}},
};

// Factors on either side of where the engine stops turning. Near a threshold the outcome flips
// back and forth over a narrow band (given beside each pair), so each side is taken just
// outside it.
struct NearStall {
  std::string_view station;
  const char* text;
  std::string outcome;
};
inline const NearStall near_stall[] = {
    // Too little fuel for the station's load.
    {"motorlab-1", "0,00835", stall},  // 0.008370 to 0.008391 g
    {"motorlab-1", "0,0084", response},
    {"motorlab-2", "0,01315", stall},  // 0.013169 to 0.013190 g
    {"motorlab-2", "0,0132", response},
    {"motorlab-3", "0,00978", stall},  // 0.009785 to 0.009787 g
    {"motorlab-3", "0,00979", response},
    {"motorlab-3b", "0,00835", stall},  // as motorlab-1, whose speed and load it has
    {"motorlab-3b", "0,0084", response},
    // Too little boost, and too much.
    {"motorlab-5", "0,00245", stall},  // 0.0024596 MPa
    {"motorlab-5", "0,00247", response},
    {"motorlab-5", "0,4325", response},  // 0.43281 MPa
    {"motorlab-5", "0,433", stall},
    {"motorlab-6", "0,00567", stall},  // 0.005679 to 0.005690 MPa
    {"motorlab-6", "0,0057", response},
    {"motorlab-6", "0,2404", response},  // 0.24049 MPa
    {"motorlab-6", "0,2406", stall},
    // A valve too small to breathe through.
    {"motorlab-8", "0,000295", stall},  // 0.0002955 to 0.0002969 m
    {"motorlab-8", "0,000297", response},
    {"motorlab-9", "0,00782", stall},  // 0.007823 to 0.007826 m
    {"motorlab-9", "0,00783", response},
    {"motorlab-10", "0,00736", stall},  // 0.007370 to 0.007376 m
    {"motorlab-10", "0,00738", response},
};

struct Case {
  std::string text;     // as typed at a station with a decimal comma
  std::string outcome;  // the message the run ends with, or empty for a response
};

// A station without a row of its own above still meets every extreme factor, and must end each
// run with one of the model's faults or the stall: none of them can give a response.
inline const std::string some_fault = "(a fault or the stall)";

inline bool is_fault(const std::string& message) {
  return message == stall || message == division_by_zero || message == invalid ||
         message == overflow;
}

inline std::vector<Case> cases_of(std::string_view station) {
  std::vector<Case> cases;
  for (const char* text : not_numbers)
    cases.push_back({text, not_a_number(text)});
  const ExtremeOutcomes* own = nullptr;
  for (const ExtremeOutcomes& row : extreme_outcomes) {
    if (row.station == station) own = &row;
  }
  for (std::size_t i = 0; i < std::size(extreme_factors); ++i)
    cases.push_back({extreme_factors[i], own != nullptr ? own->outcome[i] : some_fault});
  for (const NearStall& row : near_stall) {
    if (row.station == station) cases.push_back({row.text, row.outcome});
  }
  return cases;
}

// The same text for the runner, whose separator is the point: the two separators change
// places, so that the other separator stays the other one.
inline std::string for_the_runner(std::string text) {
  for (char& c : text) {
    if (c == ',') {
      c = '.';
    } else if (c == '.') {
      c = ',';
    }
  }
  return text;
}

}  // namespace motorlab::bad_input
