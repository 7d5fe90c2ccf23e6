// Times whole headless runs of one station at its default factor and prints the median, so
// that two builds of the model can be timed side by side in one sitting (see compare-model.sh).
//   run_timing [STATION] [RUNS]     default motorlab-8, 15 runs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run/run_driver.h"
#include "variants/variants.h"

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "motorlab-8";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  const motorlab::Variant* v = motorlab::find_variant(name);
  if (v == nullptr) {
    std::fprintf(stderr, "unknown station %s\n", name.c_str());
    return 2;
  }
  motorlab::Model m;
  motorlab::NoWindow window;
  std::vector<double> ms;
  long double response = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    response = motorlab::run_experiment(m, *v, v->default_factor_text, {','}, window);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%s median %.2f ms (min %.2f) over %d runs, response %.21Lg\n", name.c_str(),
              ms[ms.size() / 2], ms.front(), runs, response);
}
