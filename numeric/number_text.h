// Text <-> real in the user's decimal separator, independent of the process locale.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "numeric/real.h"

namespace motorlab {

// The decimal separator of the user's locale ('.' in the runner).
struct NumberFormat {
  char decimal_separator = '.';
};

// A text that is not a number: "'<text>' is not a valid floating point value".
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a user types: surrounding blanks, an optional sign, digits with at most one separator
// (the format's, never the other one), an optional exponent. Everything else, group separators,
// "nan", "inf" and values out of range included, throws ConversionError. Out of range: beyond the
// largest finite value once rounded, or nonzero, inexact and below the smallest normal value even
// when rounded to 64 bits. The result is the nearest 80-bit value, ties to even, worked out in
// integer arithmetic: the same bits on every platform, whatever the x87 rounding mode and
// precision.
real parse_real(std::string_view text, NumberFormat format);

// The general format with `digits` significant digits (15 as a station shows them; 1 to 21, 21
// telling every 80-bit value apart) and the format's separator: the text that printf("%.*Lg")
// writes in the C locale. Worked out from the value's bits in integer arithmetic: rounded to
// nearest from the exact binary value, ties to even; fixed form for 10^-4 <= |value| <
// 10^digits once rounded, otherwise an exponent with its sign and at least two digits
// ("1.5e-05"); no trailing zeros, no separator without digits after it; "inf", "-inf", "nan",
// "-nan". The same text on every platform, whatever the process locale and the x87 modes.
std::string format_real(real value, NumberFormat format, int digits = 15);

// `decimals` digits after a point (0 to 100, the nearest of those otherwise), as printf("%.*Lf")
// writes them in the C locale, rounded as format_real rounds: "-0.00" for a negative value that
// rounds to zero.
std::string format_fixed(real value, int decimals);

}  // namespace motorlab
