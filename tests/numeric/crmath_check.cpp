// The long checks of the correctly rounded functions, too slow for CI.
//   crmath_check verify [N] [THREADS] [FUNCTION]   N arguments per function (default 10^7, or
//       only FUNCTION), half over the model's ranges and half over the whole domain, against
//       GNU MPFR; prints the counts and exits 1 on any difference
//       (sin and cos also by sincos, by the forms that take 2x from x's reduction, and cos by the
//       cosines of a difference from those of its two angles)
//   crmath_check search [N] [THREADS] [FUNCTION]   N arguments per function (or only FUNCTION:
//       sin, cos, exp, log) and range: prints, as lines of
//       tests/crmath_hard_cases.inc, the 12 per function and range whose exact value lies
//       closest to a rounding boundary (a midpoint between two 80-bit numbers), and the 12
//       closest of a structured family where the leading Taylor terms are exact
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/numeric/crmath_oracle.h"

namespace {

using namespace motorlab;
using namespace motorlab::oracle;

struct Found {
  double log2_distance;  // log2 of the distance to the midpoint, in units in the last place
  real x;
};

// How far the exact f(x) lies from the nearest midpoint, as log2 of the distance in units in
// the last place of the rounded value (normal results only; others give 0).
double midpoint_distance(Function f, real x) {
  mpfr_t a, y, r, d;
  mpfr_inits2(320, y, d, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(a, 64);
  mpfr_init2(r, 64);
  mpfr_set_ld(a, x, MPFR_RNDN);
  evaluate(f, y, a, MPFR_RNDN);
  double out = 0.0;
  mpfr_set(r, y, MPFR_RNDN);
  if (mpfr_regular_p(r) && mpfr_get_exp(r) > -16381 && mpfr_get_exp(r) < 16384) {
    mpfr_sub(d, y, r, MPFR_RNDN);                         // |d| <= half an ulp
    mpfr_mul_2si(d, d, 64 - mpfr_get_exp(r), MPFR_RNDN);  // in ulps
    mpfr_abs(d, d, MPFR_RNDN);
    mpfr_ui_sub(d, 1, d, MPFR_RNDN);  // 1 - 2|d| ... computed as 1/2 - |d| below
    mpfr_sub_d(d, d, 0.5, MPFR_RNDN);
    if (mpfr_zero_p(d))
      out = -1000.0;
    else {
      long e;
      const double m = mpfr_get_d_2exp(&e, d, MPFR_RNDN);
      out = std::log2(std::fabs(m)) + static_cast<double>(e);
    }
  }
  mpfr_clears(a, y, r, d, static_cast<mpfr_ptr>(nullptr));
  return out;
}

// An angle c and an angle x for the cosines of x - c: as the engine's cycles give them (c a
// whole number of cycles of 12.566372 rad, x within the next cycle) or, from the argument a of
// the check, c = |a| and x from c/3 to 3c, exact differences and inexact ones.
struct Difference {
  real x, c;
};
Difference difference_arguments(real a, std::mt19937_64& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const real u = static_cast<real>(unit(gen)) + static_cast<real>(gen() >> 11) * 0x1p-106L;
  if (gen() & 1) {
    const real c = static_cast<real>(1 + gen() % 64) * 12.566372L;
    return {c + 12.566372L * u, c};
  }
  const real c = std::fabs(a);
  const real x = c * (1.0L / 3.0L + (8.0L / 3.0L) * u);
  return {std::isfinite(x) ? x : c, c};
}

int verify(long n, int threads, const std::string& only) {
  int status = 0;
  for (Function f : functions) {
    if (!only.empty() && only != name(f)) continue;
    std::atomic<long> wrong{0}, wrong_pair{0}, wrong_double{0}, wrong_difference{0}, checked{0};
    std::mutex print;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        use_80_bit_range();
        crmath::set_arithmetic_state();
        std::mt19937_64 gen(1000 * static_cast<unsigned>(f) + static_cast<unsigned>(t));
        long local_wrong = 0, local_pair = 0, local_double = 0, local_difference = 0, local = 0;
        for (long i = t; i < n; i += threads) {
          const real x = (i & 1) ? domain_argument(f, gen) : model_argument(f, gen);
          const real want = correct(f, x);
          const real got = ours(f, x);
          ++local;
          if (!same_bits(got, want)) {
            if (local_wrong++ < 5) {
              std::lock_guard lock(print);
              std::printf("  %s(%La) = %La, correctly rounded %La\n", name(f), x, got, want);
            }
          }
          if (f == Function::sin || f == Function::cos) {
            const bool sine = f == Function::sin;
            const crmath::SinCos sc = crmath::sincos(x);
            if (!same_bits(sine ? sc.sin : sc.cos, got)) ++local_pair;
            // The forms that take 2x from the reduction of x, against MPFR at 2x.
            const real want_2x = correct(f, 2.0L * x);
            const crmath::AngleAndDouble t = crmath::sincos_and_double(x);
            bool double_ok = same_bits(sine ? t.sin_x : t.cos_x, got) &&
                             same_bits(sine ? t.sin_2x : t.cos_2x, want_2x);
            if (!sine) {
              const crmath::Cosines c = crmath::cos_and_double(x);
              double_ok = double_ok && same_bits(c.cos_x, got) && same_bits(c.cos_2x, want_2x);
              // The cosines of a difference x + d - x, from those of x + d and x.
              const Difference d = difference_arguments(x, gen);
              const real y = d.x - d.c;
              const crmath::Cosines of_y = crmath::cos_and_double_of_difference(
                  d.x, crmath::sincos_and_double(d.x).fixed, crmath::angle_shift(d.c), y);
              if (!same_bits(of_y.cos_x, correct(f, y)) ||
                  !same_bits(of_y.cos_2x, correct(f, 2.0L * y))) {
                if (local_difference++ < 5) {
                  std::lock_guard lock(print);
                  std::printf("  cos of %La - %La and of its double: %La %La\n", d.x, d.c,
                              of_y.cos_x, of_y.cos_2x);
                }
              }
            }
            if (!double_ok) {
              if (local_double++ < 5) {
                std::lock_guard lock(print);
                std::printf("  %s of %La and of its double: %La %La, correctly rounded %La\n",
                            name(f), x, sine ? t.sin_x : t.cos_x, sine ? t.sin_2x : t.cos_2x,
                            want_2x);
              }
            }
          }
        }
        wrong += local_wrong;
        wrong_pair += local_pair;
        wrong_double += local_double;
        wrong_difference += local_difference;
        checked += local;
      });
    for (auto& th : pool)
      th.join();
    std::printf(
        "%s: %ld arguments (%ld over the model's range, %ld over the whole domain), "
        "%ld differ from MPFR%s\n",
        name(f), checked.load(), (checked.load() + 1) / 2, checked.load() / 2, wrong.load(),
        (f == Function::sin || f == Function::cos)
            ? (", sincos differs " + std::to_string(wrong_pair.load()) +
               ", the double-angle forms (x and 2x) differ " + std::to_string(wrong_double.load()) +
               (f == Function::cos ? ", the cosines of a difference (y and 2y) differ " +
                                         std::to_string(wrong_difference.load())
                                   : ""))
                  .c_str()
            : "");
    if (wrong || wrong_pair || wrong_double || wrong_difference) status = 1;
  }
  return status;
}

// Arguments where a Taylor series with exactly representable leading terms puts the value next
// to a midpoint: small odd multiples of powers of two for sin, cos and exp, and the neighbours of
// 1 for log (log(1 + 2^-63) = 2^-63 - 2^-127 + ... is a midpoint plus 2^-190/3).
std::vector<real> structured_arguments(Function f) {
  std::vector<real> xs;
  switch (f) {
    case Function::sin:
    case Function::cos:
      for (int k = 26; k <= 40; ++k)
        for (int a = 1; a < 4096; a += 2)
          xs.push_back(std::ldexp(static_cast<real>(a), -k));
      break;
    case Function::exp:
      for (int k = 56; k <= 72; ++k)
        for (int a = 1; a < 4096; a += 2) {
          xs.push_back(std::ldexp(static_cast<real>(a), -k));
          xs.push_back(-std::ldexp(static_cast<real>(a), -k));
        }
      break;
    case Function::log:
      for (int a = 1; a < 65536; ++a) {
        xs.push_back(1.0L + std::ldexp(static_cast<real>(a), -63));
        xs.push_back(1.0L - std::ldexp(static_cast<real>(a), -64));
      }
      break;
  }
  return xs;
}

int search(long n, int threads, const std::string& only) {
  constexpr std::size_t keep = 12;
  for (Function f : functions) {
    if (!only.empty() && only != name(f)) continue;
    for (int range = 0; range < 3; ++range) {
      const std::vector<real> structured =
          range == 2 ? structured_arguments(f) : std::vector<real>{};
      const long count = range == 2 ? static_cast<long>(structured.size()) : n;
      std::vector<Found> best;
      std::mutex m;
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
          // The widest exponent range: the distance of a value near the bottom of the 80-bit
          // range to its midpoint lies below that range.
          mpfr_set_emin(mpfr_get_emin_min());
          mpfr_set_emax(mpfr_get_emax_max());
          std::mt19937_64 gen(77 + 1000 * static_cast<unsigned>(f) + 100 * range +
                              static_cast<unsigned>(t));
          std::vector<Found> local;
          for (long i = t; i < count; i += threads) {
            const real x = range == 2 ? structured[static_cast<std::size_t>(i)]
                           : range    ? domain_argument(f, gen)
                                      : model_argument(f, gen);
            if (f == Function::exp && std::fabs(x) <= 0x1p-65L) continue;  // rounds to 1 up front
            if ((f == Function::sin || f == Function::cos) && std::fabs(x) < 0x1p-32L) continue;
            const double d = midpoint_distance(f, x);
            if (d == 0.0) continue;
            local.push_back({d, x});
            if (local.size() > 4 * keep) {
              std::sort(local.begin(), local.end(), [](const Found& a, const Found& b) {
                return a.log2_distance < b.log2_distance;
              });
              local.resize(keep);
            }
          }
          std::lock_guard lock(m);
          best.insert(best.end(), local.begin(), local.end());
        });
      for (auto& th : pool)
        th.join();
      std::sort(best.begin(), best.end(),
                [](const Found& a, const Found& b) { return a.log2_distance < b.log2_distance; });
      if (best.size() > keep) best.resize(keep);
      for (const Found& c : best) {
        const RealBits b = bits_of(c.x);
        std::printf(
            "    {Function::%s, 0x%016llxULL, 0x%04x},  // %La, 2^%.1f ulp from a midpoint\n",
            name(f), static_cast<unsigned long long>(b.significand), b.sign_exponent, c.x,
            c.log2_distance);
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "verify";
  const long n = argc > 2 ? std::atol(argv[2]) : 10000000;
  const int threads = argc > 3 ? std::atoi(argv[3]) : 6;
  if (n <= 0 || threads <= 0 || threads > 256) {
    std::fprintf(stderr, "usage: crmath_check verify|search [N] [THREADS] [FUNCTION]\n");
    return 2;
  }
  if (mode == "verify") return verify(n, threads, argc > 4 ? argv[4] : "");
  if (mode == "search") return search(n, threads, argc > 4 ? argv[4] : "");
  std::fprintf(stderr, "usage: crmath_check verify|search [N] [THREADS] [FUNCTION]\n");
  return 2;
}
