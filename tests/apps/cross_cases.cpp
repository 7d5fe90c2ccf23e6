// The runner command lines on which two builds must agree to the last digit: every station's
// default run with its whole state after every step, its cycle table and chart points written
// to files (one under a Cyrillic name), 50 factors across its working range, the table of bad
// factor texts, a sweep on several threads, and the command lines that are usage errors. One
// command line a line, its words each ended by the unit separator (0x1f), so that empty words and
// blanks survive; scripts/compare-windows.sh runs them through both runners.
//   motorlab_cross_cases --station-lists   in place of them, the factors the comparison types
//                                           into the stations' windows: a line a station, its
//                                           name, its default and 20 factors over its useful range
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "tests/apps/bad_command_lines.h"
#include "tests/apps/bad_input_table.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

constexpr int factors_per_station = 50;
constexpr int factors_per_window = 20;
constexpr NumberFormat point{'.'};

void print(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& w : words) {
    line += w;
    line += '\x1f';
  }
  std::printf("%s\n", line.c_str());
}

// The default as the field shows it where the separator is a point, then the factors from the
// lowest to the highest of the range, as the runner's sweep writes them.
void print_station_lists() {
  for (const Variant& v : catalogue()) {
    std::string line(v.name);
    line += ' ' + format_real(parse_real(v.default_factor_text, NumberFormat{','}), point);
    const UsefulRange r = v.useful_range;
    for (int i = 0; i < factors_per_window; ++i)
      line += ' ' +
              format_real(r.lowest + (r.highest - r.lowest) * i / (factors_per_window - 1), point);
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace
}  // namespace motorlab

int main(int argc, char** argv) {
  using namespace motorlab;
  if (argc == 2 && std::string(argv[1]) == "--station-lists") {
    print_station_lists();
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (const Variant& v : catalogue()) {
    const std::string s(v.name);
    print({"run", s, "--digits", "21", "--states", "-", "--cycles", "cycles.csv", "--trace",
           "трасса точек.csv"});
    // From half to one and a half times the default, as a student's sweep around it would go.
    const real x0 = parse_real(v.default_factor_text, NumberFormat{','});
    for (int i = 0; i < factors_per_station; ++i) {
      const real x = x0 * (0.5L + static_cast<real>(i) / (factors_per_station - 1));
      print({"run", s, format_real(x, point, 15), "--digits", "21", "--states", "-"});
    }
    for (const bad_input::Case& c : bad_input::cases_of(v.name))
      print({"run", s, bad_input::for_the_runner(c.text), "--digits", "21"});
    print({"sweep", s, format_real(x0 * 0.5L, point), format_real(x0 * 1.5L, point), "50", "--jobs",
           "4", "--digits", "21"});
  }
  for (const bad_command_lines::BadCommandLine& c : bad_command_lines::cases)
    print(std::vector<std::string>(c.words.begin(), c.words.end()));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
