// The cost of reading a factor text: a typical one, and the longest work a text can ask for (a
// mantissa longer than the digits kept, at the far ends of the exponent range). And of writing
// the values a run produces, as a trace or a CSV writes them, and far out in the range.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "numeric/number_text.h"

namespace {

using namespace motorlab;

void BM_parse_real_typical(benchmark::State& bench) {
  for (auto _ : bench)
    benchmark::DoNotOptimize(parse_real("0,0368", NumberFormat{','}));
}
BENCHMARK(BM_parse_real_typical);

void BM_parse_real_long(benchmark::State& bench) {
  const std::string text = "0." + std::string(20000, '3') + "e" + std::to_string(bench.range(0));
  for (auto _ : bench)
    benchmark::DoNotOptimize(parse_real(text, NumberFormat{'.'}));
}
BENCHMARK(BM_parse_real_long)->Arg(-4900)->Arg(1)->Arg(4900)->Unit(benchmark::kMicrosecond);

// Magnitudes of a states trace: angles, pressures in Pa, temperatures, volumes in m^3, masses.
constexpr std::array<real, 8> typical_values = {
    4.71238898038468985769L,  101325.0L, 1834.56711853267744929L, 3.81765482210965571e-4L,
    -2.18751293871237123e-6L, 0.0368L,   -127.003917734122911L,   6.02214076e23L};

void BM_format_real_typical(benchmark::State& bench) {
  const auto digits = static_cast<int>(bench.range(0));
  std::size_t i = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(format_real(typical_values[i], NumberFormat{'.'}, digits));
    i = (i + 1) % typical_values.size();
  }
}
BENCHMARK(BM_format_real_typical)->Arg(15)->Arg(21);

void BM_format_real_far_out(benchmark::State& bench) {
  const real x = bench.range(0) > 0 ? 1.18973149535723176502e4932L : 3.64519953188247460253e-4951L;
  for (auto _ : bench)
    benchmark::DoNotOptimize(format_real(x, NumberFormat{'.'}, 21));
}
BENCHMARK(BM_format_real_far_out)->Arg(1)->Arg(-1)->Unit(benchmark::kMicrosecond);

}  // namespace
