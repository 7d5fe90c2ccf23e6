// Each correctly rounded function against the C library's long double one, on the arguments the
// model gives it: angles up to 180 rad (sin and cos), exponents of its powers and decays
// (exp), pressure ratios, temperatures and pressures (log).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>

#include "numeric/crmath.h"

namespace {

using namespace motorlab;

constexpr std::size_t count = 1024;

std::array<real, count> arguments(real lo, real hi) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> pick(0.0, 1.0);
  std::array<real, count> xs{};
  for (real& x : xs)
    x = lo + (hi - lo) * static_cast<real>(pick(gen));
  return xs;
}

template <real (*f)(real)>
void run(benchmark::State& bench, real lo, real hi) {
  const auto xs = arguments(lo, hi);
  std::size_t i = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(f(xs[i]));
    i = (i + 1) % count;
  }
}

real c_sin(real x) {
  return sinl(x);
}
real c_cos(real x) {
  return cosl(x);
}
real c_exp(real x) {
  return expl(x);
}
real c_log(real x) {
  return logl(x);
}
real cr_sincos(real x) {
  const crmath::SinCos sc = crmath::sincos(x);
  return sc.sin + sc.cos;
}
real cr_sincos_and_double(real x) {
  const crmath::AngleAndDouble t = crmath::sincos_and_double(x);
  return (t.sin_x + t.cos_x) + (t.sin_2x + t.cos_2x);
}
real c_sincos(real x) {
  real s, c;
  sincosl(x, &s, &c);
  return s + c;
}

void BM_sin_crmath(benchmark::State& b) {
  run<crmath::sin>(b, 0.0L, 180.0L);
}
void BM_sin_libc(benchmark::State& b) {
  run<c_sin>(b, 0.0L, 180.0L);
}
void BM_sin_small_crmath(benchmark::State& b) {
  run<crmath::sin>(b, 0.0L, 0.78L);
}
void BM_sin_small_libc(benchmark::State& b) {
  run<c_sin>(b, 0.0L, 0.78L);
}
void BM_cos_crmath(benchmark::State& b) {
  run<crmath::cos>(b, 0.0L, 180.0L);
}
void BM_cos_libc(benchmark::State& b) {
  run<c_cos>(b, 0.0L, 180.0L);
}
void BM_sincos_crmath(benchmark::State& b) {
  run<cr_sincos>(b, 0.0L, 180.0L);
}
void BM_sincos_libc(benchmark::State& b) {
  run<c_sincos>(b, 0.0L, 180.0L);
}
void BM_sincos_and_double_crmath(benchmark::State& b) {
  run<cr_sincos_and_double>(b, 0.0L, 180.0L);
}
// As the model calls it, each argument waiting for the previous result: the latency. The
// previous result enters far below the argument's last place, so the arguments stay the same.
void BM_sincos_and_double_chained_crmath(benchmark::State& bench) {
  const auto xs = arguments(0.0L, 180.0L);
  std::size_t i = 0;
  real carry = 0.0L;
  for (auto _ : bench) {
    const crmath::AngleAndDouble t = crmath::sincos_and_double(xs[i] + carry);
    carry = t.cos_2x * 0x1p-90L;
    i = (i + 1) % count;
  }
  benchmark::DoNotOptimize(carry);
}
void BM_exp_crmath(benchmark::State& b) {
  run<crmath::exp>(b, -10.0L, 5.0L);
}
void BM_exp_libc(benchmark::State& b) {
  run<c_exp>(b, -10.0L, 5.0L);
}
void BM_log_crmath(benchmark::State& b) {
  run<crmath::log>(b, 0.3L, 2.0L);
}
void BM_log_libc(benchmark::State& b) {
  run<c_log>(b, 0.3L, 2.0L);
}
void BM_log_large_crmath(benchmark::State& b) {
  run<crmath::log>(b, 1e3L, 1e15L);
}
void BM_log_large_libc(benchmark::State& b) {
  run<c_log>(b, 1e3L, 1e15L);
}
BENCHMARK(BM_sin_crmath);
BENCHMARK(BM_sin_libc);
BENCHMARK(BM_sin_small_crmath);
BENCHMARK(BM_sin_small_libc);
BENCHMARK(BM_cos_crmath);
BENCHMARK(BM_cos_libc);
BENCHMARK(BM_sincos_crmath);
BENCHMARK(BM_sincos_libc);
BENCHMARK(BM_sincos_and_double_crmath);
BENCHMARK(BM_sincos_and_double_chained_crmath);
BENCHMARK(BM_exp_crmath);
BENCHMARK(BM_exp_libc);
BENCHMARK(BM_log_crmath);
BENCHMARK(BM_log_libc);
BENCHMARK(BM_log_large_crmath);
BENCHMARK(BM_log_large_libc);

}  // namespace
