// Prints tests/run/stored_results.h: every station's default experiment as this build runs it, the
// response with 15 significant digits (what the stations show) and with 21 (enough to tell
// every 80-bit value apart), the steps taken and the final state. Re-blessing is running it,
//   build/release/tests/motorlab_bless > tests/run/stored_results.h
// and committing the difference with the reason the results moved.
#include <cstdio>
#include <string>

#include "numeric/number_text.h"
#include "run/run_driver.h"
#include "variants/variants.h"

namespace {

using namespace motorlab;

std::string digits21(real x) {
  return format_real(x, NumberFormat{'.'}, 21);
}

}  // namespace

int main() {
  std::printf(
      "// The stations' default experiments as stored: written by tests/run/bless.cpp, never by "
      "hand.\n"
      "// Re-bless with  build/release/tests/motorlab_bless > tests/run/stored_results.h  in a "
      "commit "
      "that\n"
      "// says why the results moved.\n"
      "#pragma once\n\n"
      "#include \"tests/run/stored_run.h\"\n\n"
      "namespace motorlab::testing {\n\n"
      "inline constexpr StoredRun stored_runs[] = {\n");
  Model m;
  for (const Variant& v : catalogue()) {
    NoWindow window;
    const real response = run_experiment(m, v, v.default_factor_text, NumberFormat{','}, window);
    std::printf("    {\"%s\",\n     \"%s\",\n     \"%s\",\n     %d,\n", std::string(v.name).c_str(),
                format_real(response, NumberFormat{'.'}).c_str(), digits21(response).c_str(),
                static_cast<int>(m.sample_counter));
    std::printf("     {\"%s\", \"%s\",\n      \"%s\", \"%s\"},\n     \"%s\"},\n",
                digits21(m.state.rho).c_str(), digits21(m.state.temp).c_str(),
                digits21(m.state.omega).c_str(), digits21(m.state.phi).c_str(),
                digits21(m.p_cyl).c_str());
  }
  std::printf(
      "};\n\n"
      "// The stored run of `station`; a station without one fails the test that asks.\n"
      "inline const StoredRun& stored_run(std::string_view station) {\n"
      "  for (const StoredRun& run : stored_runs) {\n"
      "    if (run.station == station) return run;\n"
      "  }\n"
      "  ADD_FAILURE() << \"no stored run for \" << station << \": re-bless "
      "tests/run/stored_results.h\";\n"
      "  static constexpr StoredRun none{};\n"
      "  return none;\n"
      "}\n\n"
      "}  // namespace motorlab::testing\n");
}
