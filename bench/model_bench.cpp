// The cost of the engine model: one evaluation, one Runge-Kutta step (five evaluations), and the
// seven cycles of a whole run, from the reset state of the reference station (intake valve
// diameter 0.0368 m as the factor, intake at ambient pressure).
#include <benchmark/benchmark.h>

#include <numbers>

#include "model/data.h"
#include "model/prepare.h"
#include "model/rks_unit.h"
#include "run/run_driver.h"
#include "variants/variants.h"

namespace {

using namespace motorlab;

Model reference_model() {
  Model m;
  prepare_run(m, *find_variant("motorlab-8"), 0.0368L);
  return m;
}

void BM_evaluate_model(benchmark::State& bench) {
  Model m = reference_model();
  for (auto _ : bench) {
    evaluate_model(m);
    benchmark::DoNotOptimize(m.dstate);
  }
}
BENCHMARK(BM_evaluate_model);

void BM_advance_step(benchmark::State& bench) {
  const Model start = reference_model();
  Model m = start;
  int steps = 0;
  for (auto _ : bench) {
    advance_step(m);
    benchmark::DoNotOptimize(m.state);
    if (++steps == 5000) {  // stay inside the first cycles, where a run spends its time
      bench.PauseTiming();
      m = start;
      steps = 0;
      bench.ResumeTiming();
    }
  }
}
BENCHMARK(BM_advance_step);

void BM_seven_cycles(benchmark::State& bench) {
  const Model start = reference_model();
  long steps = 0;
  for (auto _ : bench) {
    Model m = start;
    while (m.state.phi * degrees_per_radian < 5040.0L) {
      advance_step(m);
      ++steps;
    }
    benchmark::DoNotOptimize(m.state);
  }
  bench.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_seven_cycles)->Unit(benchmark::kMillisecond);

}  // namespace
