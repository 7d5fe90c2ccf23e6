// The four correctly rounded functions by name, their fast and slow methods, 80-bit values from
// and to their bits, and the committed hard cases: what the checks against MPFR and the
// comparison of two builds' bits (crmath_bits) share.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/data.h"
#include "numeric/crmath.h"

namespace motorlab::oracle {

enum class Function { sin, cos, exp, log };
inline constexpr Function functions[] = {Function::sin, Function::cos, Function::exp,
                                         Function::log};

inline const char* name(Function f) {
  switch (f) {
    case Function::sin:
      return "sin";
    case Function::cos:
      return "cos";
    case Function::exp:
      return "exp";
    case Function::log:
      return "log";
  }
  return "?";
}

inline real ours(Function f, real x) {
  switch (f) {
    case Function::sin:
      return crmath::sin(x);
    case Function::cos:
      return crmath::cos(x);
    case Function::exp:
      return crmath::exp(x);
    case Function::log:
      return crmath::log(x);
  }
  return 0.0L;
}

inline real slow(Function f, real x) {
  switch (f) {
    case Function::sin:
      return crmath::slow::sin(x);
    case Function::cos:
      return crmath::slow::cos(x);
    case Function::exp:
      return crmath::slow::exp(x);
    case Function::log:
      return crmath::slow::log(x);
  }
  return 0.0L;
}

inline bool same_bits(real a, real b) {
  return bits_of(a) == bits_of(b);
}

inline real from_bits(std::uint64_t significand, std::uint16_t sign_exponent) {
  real x;
  std::memcpy(&x, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&x) + 8, &sign_exponent, sizeof sign_exponent);
  return x;
}

struct HardCase {
  Function f;
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};
// Found by `crmath_check search`: the arguments of a long search whose exact value lies closest
// to a midpoint between two 80-bit numbers.
inline constexpr HardCase hard_cases[] = {
#include "tests/numeric/crmath_hard_cases.inc"
};

}  // namespace motorlab::oracle
