// Prints, for every station, its default run and 50 factors across the useful range, the
// response as the window shows it (15 digits), then the response and the final state with 21
// significant digits (enough to tell every 80-bit value
// apart), or the run's error. Two builds of the model that print the same lines give the same
// bits (see compare-model.sh bits).
#include <cstdio>
#include <exception>
#include <string>

#include "numeric/number_text.h"
#include "run/run_driver.h"
#include "variants/variants.h"

namespace {

using namespace motorlab;

struct Range {
  real from, to;  // in the unit of the station's factor
};

// Where each station's engine keeps turning for seven cycles.
Range useful_range(const Variant& v) {
  switch (v.family()) {
    case Family::valve_diameter:
      return {0.01L, 0.05L};  // m
    case Family::boost:
      return {0.02L, v.model.omega_initial > 350.0L ? 0.40L : 0.22L};  // MPa
    case Family::fuel_temperature:
    case Family::fuel_pressure:
      return {0.015L, 0.1L};  // g
  }
  return {};
}

void print_run(Model& m, const Variant& v, const std::string& factor, NumberFormat format) {
  NoWindow window;
  try {
    const real response = run_experiment(m, v, factor, format, window);
    std::printf("%s %s %s %.21Lg | %.21Lg %.21Lg %.21Lg %.21Lg\n", std::string(v.name).c_str(),
                factor.c_str(), format_real(response, {'.'}).c_str(), response, m.state.rho,
                m.state.temp, m.state.omega, m.state.phi);
  } catch (const std::exception& e) {
    std::printf("%s %s error %s\n", std::string(v.name).c_str(), factor.c_str(), e.what());
  }
}

}  // namespace

int main() {
  Model m;
  for (const Variant& v : catalogue()) {
    print_run(m, v, std::string(v.default_factor_text), {','});
    const Range r = useful_range(v);
    for (int i = 0; i < 50; ++i) {
      const real x = r.from + (r.to - r.from) * i / 49;
      print_run(m, v, format_real(x, {'.'}, 21), {'.'});
    }
  }
}
