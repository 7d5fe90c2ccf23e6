// Correctly rounded sine, cosine, exponential and logarithm of `real`.
//
// Every finite argument gives the exact function value rounded to the nearest 80-bit number
// (ties to even), so a result depends on IEEE arithmetic alone, never on a C library. The
// special cases raise what the C library raises, by the same arithmetic: log(0) is -inf with
// FE_DIVBYZERO, the logarithm of a negative number and the sine or cosine of an infinity are NaN
// with FE_INVALID, an exponential too large for the type is +inf with FE_OVERFLOW; a NaN argument
// comes back as a NaN. Nothing here keeps state between calls, so any number of threads may call.
//
// The results assume the x87 precision control at 64 bits and rounding to nearest, which
// `set_arithmetic_state` establishes; a run calls it first.
#pragma once

#include "numeric/real.h"

namespace motorlab::crmath {

real sin(real x);
real cos(real x);
struct SinCos {
  real sin, cos;
};
SinCos sincos(real x);  // the bits of sin(x) and cos(x), from one argument reduction

// The fixed-point values behind sincos_and_double: |sin x|, |cos x|, |sin 2x| and |cos 2x| in
// units of 2^-127, with their signs; those of x within 5.45e8 units (below 2^-97.9) of the exact
// value and those of 2x within 1.5416e9 (the bounds are proven in crmath.cpp). The values of two
// angles give those of their difference by angle addition (cos_and_double_of_difference).
struct FixedAngle {
  __extension__ unsigned __int128 sin_x = 0, cos_x = 0, sin_2x = 0, cos_2x = 0;
  bool sin_x_neg = false, cos_x_neg = false, sin_2x_neg = false, cos_2x_neg = false;
  bool valid = false;  // false when x took none of the reduction (special values, huge x)
};

// sin and cos of x and of 2x (2.0L * x), the bits of sincos(x) and sincos(2.0L * x), mostly from
// x's argument reduction alone.
struct AngleAndDouble {
  real sin_x, cos_x, sin_2x, cos_2x;
  FixedAngle fixed;
};
AngleAndDouble sincos_and_double(real x);
struct Cosines {
  real cos_x, cos_2x;
};
Cosines cos_and_double(real x);  // the bits of cos(x) and cos(2.0L * x)

// A constant angle c that other angles are shifted by, with its fixed-point values.
struct AngleShift {
  real c = 0;
  FixedAngle fixed;
};
AngleShift angle_shift(real c);
// The bits of cos(y) and cos(2.0L * y), from the fixed-point values of x (from
// sincos_and_double(x)) and of c = shift.c by angle addition when y is exactly x - c, and
// otherwise as cos_and_double(y).
Cosines cos_and_double_of_difference(real x, const FixedAngle& at_x, const AngleShift& shift,
                                     real y);

real exp(real x);
real log(real x);

// b^e for a non-integer exponent, the bits of exp(e * log(b)); 0 to a positive power is 0
// without log(0).
real power(real base, real exponent);
// Two powers of one base from one logarithm: the bits of power(base, e1) and power(base, e2).
struct Powers {
  real first, second;
};
Powers powers(real base, real e1, real e2);
// log(base) and the bits of exp(exponent * log(base)), for a base that is not 0.
struct LogAndPower {
  real log, power;
};
LogAndPower log_and_power(real base, real exponent);

// The bits of truncl(x), without the two loads of the control word that its inline form costs:
// with |x| < 2^63, |x| + 2^63 rounds to an integer plus 2^63 (a unit apart there), which the
// subtraction leaves exactly; one less when that rounded up. Larger values, infinities and NaNs
// are their own truncation.
inline real trunc(real x) {
  const real a = x < 0.0L ? -x : x;
  if (!(a < 0x1p63L)) return x;
  real t = (a + 0x1p63L) - 0x1p63L;
  if (t > a) t -= 1.0L;
  return __builtin_signbit(x) ? -t : t;
}

// Round to nearest and 64-bit precision in the x87 control word; the exception masks stay.
void set_arithmetic_state();

// The method the functions fall back on when their fast result is too close to a rounding
// boundary to be rounded with certainty: exact integer interval arithmetic at a precision that
// doubles until the rounding is certain. Slow (microseconds), and right for every finite
// argument; the tests call it directly to check it against the fast path and the oracle.
namespace slow {
real sin(real x);
real cos(real x);
real exp(real x);
real log(real x);
}  // namespace slow

}  // namespace motorlab::crmath
