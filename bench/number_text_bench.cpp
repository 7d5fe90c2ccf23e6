// The cost of reading a factor text: a typical one, and the longest work a text can ask for (a
// mantissa longer than the digits kept, at the far ends of the exponent range).
#include <benchmark/benchmark.h>

#include <string>

#include "ui/number_text.h"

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

}  // namespace
