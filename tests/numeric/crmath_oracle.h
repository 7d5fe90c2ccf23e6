// GNU MPFR as the oracle of the correctly rounded functions: the exact value rounded to the
// 80-bit format (64-bit significand, its exponent range and subnormals), ties to even; and the
// arguments the checks draw.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "model/data.h"
#include "numeric/crmath.h"
#include "tests/numeric/crmath_functions.h"

namespace motorlab::oracle {

// The exponent range of the 80-bit format, for subnormal rounding; MPFR keeps it per thread.
inline void use_80_bit_range() {
  mpfr_set_emin(-16444);
  mpfr_set_emax(16384);
}

inline int evaluate(Function f, mpfr_t r, const mpfr_t a, mpfr_rnd_t rnd) {
  switch (f) {
    case Function::sin:
      return mpfr_sin(r, a, rnd);
    case Function::cos:
      return mpfr_cos(r, a, rnd);
    case Function::exp:
      return mpfr_exp(r, a, rnd);
    case Function::log:
      return mpfr_log(r, a, rnd);
  }
  return 0;
}

// The correctly rounded value; call use_80_bit_range() first on the thread.
inline real correct(Function f, real x) {
  mpfr_t a, r;
  mpfr_init2(a, 64);
  mpfr_init2(r, 64);
  mpfr_set_ld(a, x, MPFR_RNDN);
  const int t = evaluate(f, r, a, MPFR_RNDN);
  mpfr_subnormalize(r, t, MPFR_RNDN);
  const real y = mpfr_get_ld(r, MPFR_RNDN);
  mpfr_clear(a);
  mpfr_clear(r);
  return y;
}

// An argument in the range where the model calls f: angles of up to 200 rad either way, the
// exponents of its powers and decays, and the ratios, temperatures and pressures it takes the
// logarithm of. A random 64-bit significand, so that every bit is exercised.
inline real model_argument(Function f, std::mt19937_64& gen) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const real u = static_cast<real>(unit(gen)) + static_cast<real>(gen() >> 11) * 0x1p-106L;
  switch (f) {
    case Function::sin:
    case Function::cos:
      return -200.0L + 400.0L * u;
    case Function::exp:
      return -30.0L + 40.0L * u;
    case Function::log:
      return from_bits((gen() | (std::uint64_t{1} << 63)),
                       static_cast<std::uint16_t>(16383 - 12 + gen() % 40));
  }
  return 0.0L;
}

// An argument from the whole domain where f is not trivially 0, 1 or infinite, uniform in the
// exponent: any finite angle, any positive number (subnormals too) for the logarithm, and
// |x| from 2^-70 up to where the exponential under- or overflows.
inline real domain_argument(Function f, std::mt19937_64& gen) {
  const std::uint64_t sig = gen() | (std::uint64_t{1} << 63);
  const std::uint16_t sign = (gen() & 1) ? 0x8000 : 0;
  switch (f) {
    case Function::sin:
    case Function::cos: {
      const auto e = static_cast<std::uint16_t>(gen() % 32767);
      // A zero exponent field is a subnormal, whose significand has no leading one.
      return from_bits(e == 0 ? sig >> (1 + gen() % 63) : sig,
                       static_cast<std::uint16_t>(sign | e));
    }
    case Function::exp: {
      const real x = from_bits(sig, static_cast<std::uint16_t>(sign | (16383 - 70 + gen() % 84)));
      return x > 11356.0L || x < -11400.0L ? x / 2.0L : x;
    }
    case Function::log: {
      const auto e = static_cast<std::uint16_t>(gen() % 32767);
      // A zero exponent field is a subnormal, whose significand has no leading one.
      return from_bits(e == 0 ? sig >> (1 + gen() % 63) : sig, e);
    }
  }
  return 0.0L;
}

}  // namespace motorlab::oracle
