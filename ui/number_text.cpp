#include "ui/number_text.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace motorlab {
namespace {

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The number as the C locale writes it, or an empty text when `number` is not
// [+-] digits [separator digits] [(e|E) [+-] digits] with at least one mantissa digit.
std::string c_locale_spelling(std::string_view number, char separator) {
  std::string out;
  std::size_t i = 0;
  const auto take_sign = [&] {
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) out += number[i++];
  };
  const auto take_digits = [&] {
    const std::size_t first = i;
    while (i < number.size() && is_digit(number[i]))
      out += number[i++];
    return i - first;
  };

  take_sign();
  std::size_t mantissa_digits = take_digits();
  if (i < number.size() && number[i] == separator) {
    out += '.';
    ++i;
    mantissa_digits += take_digits();
  }
  if (mantissa_digits == 0) return {};
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    out += 'e';
    ++i;
    take_sign();
    if (take_digits() == 0) return {};
  }
  if (i != number.size()) return {};
  return out;
}

// The decimal value of a number: digits * 10^exponent, the digits without leading or trailing
// zeros (none at all for a zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
};

// Every value where rounding to the 80-bit format changes its outcome (a midpoint between two
// neighbours, the overflow limit, the edge below the smallest normal value where a result stops
// being tiny) has at most 11,516 significant digits. So two numbers that agree in their first
// kept_digits digits and both have more nonzero digits after them round alike: the digits beyond
// are replaced by one nonzero digit, which bounds the work for a text of any length.
constexpr std::size_t kept_digits = 11'520;
// An exponent text saturates here, far beyond any number that is not zero or out of range.
constexpr std::int64_t exponent_limit = 100'000'000'000'000'000;

// The number of a text in the C spelling that c_locale_spelling writes.
Decimal decimal_of(std::string_view spelling) {
  Decimal d;
  std::size_t i = 0;
  if (spelling[i] == '+' || spelling[i] == '-') d.negative = spelling[i++] == '-';
  bool in_fraction = false;
  bool dropped_nonzero = false;
  for (; i < spelling.size() && spelling[i] != 'e'; ++i) {
    const char c = spelling[i];
    if (c == '.') {
      in_fraction = true;
    } else if (d.digits.empty() && c == '0') {
      if (in_fraction) --d.exponent;
    } else if (d.digits.size() < kept_digits) {
      d.digits += c;
      if (in_fraction) --d.exponent;
    } else {
      if (!in_fraction) ++d.exponent;
      dropped_nonzero = dropped_nonzero || c != '0';
    }
  }
  if (i < spelling.size()) {
    ++i;
    bool negative_exponent = false;
    if (spelling[i] == '+' || spelling[i] == '-') negative_exponent = spelling[i++] == '-';
    std::int64_t e = 0;
    for (; i < spelling.size(); ++i)
      e = std::min(e * 10 + (spelling[i] - '0'), exponent_limit);
    d.exponent += negative_exponent ? -e : e;
  }
  if (dropped_nonzero) {
    d.digits += '1';
    --d.exponent;
  } else {
    while (!d.digits.empty() && d.digits.back() == '0') {
      d.digits.pop_back();
      ++d.exponent;
    }
  }
  return d;
}

using cpp_int = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>,
                                              boost::multiprecision::et_off>;

cpp_int integer_of(std::string_view digits) {
  cpp_int n = 0;
  // Nineteen digits at a time: one multiplication of the whole number per 64-bit word.
  for (std::size_t i = 0; i < digits.size();) {
    const std::size_t end = std::min(digits.size(), i + 19);
    std::uint64_t word = 0;
    std::uint64_t scale = 1;
    for (; i < end; ++i) {
      word = word * 10 + static_cast<std::uint64_t>(digits[i] - '0');
      scale *= 10;
    }
    n *= scale;
    n += word;
  }
  return n;
}

std::int64_t bit_length(const cpp_int& n) {
  return n == 0 ? 0 : static_cast<std::int64_t>(boost::multiprecision::msb(n)) + 1;
}

// q / 2^drop to the nearest integer, ties to even; `sticky` says that the true value is a little
// more than q. Inexact when anything is lost. Callers keep drop >= 1 whenever sticky is set.
struct Rounded {
  cpp_int value;
  bool inexact;
};
Rounded round_off(const cpp_int& q, std::int64_t drop, bool sticky) {
  if (drop <= 0) return {q << static_cast<unsigned>(-drop), sticky};
  const auto shift = static_cast<unsigned>(drop);
  cpp_int m = q >> shift;
  const bool half = bit_length(q) >= drop && boost::multiprecision::bit_test(q, shift - 1);
  const bool below_half =
      sticky || (q != 0 && static_cast<std::int64_t>(boost::multiprecision::lsb(q)) < drop - 1);
  if (half && (below_half || boost::multiprecision::bit_test(m, 0))) ++m;
  return {m, half || below_half};
}

// The x87 extended format: 64-bit significand with its integer bit, 15-bit biased exponent.
constexpr std::int64_t exponent_bias = 16'383;
constexpr std::int64_t min_normal_exponent = -16'382;  // of 2^e, the smallest normal value
constexpr std::int64_t max_exponent = 16'383;          // of 2^e, the largest binade
constexpr std::int64_t min_unit_exponent = -16'445;    // the smallest subnormal value
constexpr std::int64_t max_decimal_exponent = 4'933;   // 10^4933 > the largest finite value
constexpr std::int64_t min_decimal_exponent = -4'951;  // 10^-4951 < half the smallest value
static_assert(sizeof(real) >= 10);

real real_of_bits(bool negative, std::uint16_t biased_exponent, std::uint64_t significand) {
  unsigned char bytes[sizeof(real)] = {};
  const auto sign_exponent =
      static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | biased_exponent);
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + 8, &sign_exponent, sizeof sign_exponent);
  real x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

// The 80-bit value nearest to d, ties to even, assembled from its bits: integer arithmetic only,
// so that neither the x87 rounding mode and precision nor the C library of the platform take part.
// Nothing when the value overflows, or when it is tiny (below the smallest normal value even after
// rounding to 64 bits) and inexact, where a C library reports a range error too.
std::optional<real> nearest_real(const Decimal& d) {
  if (d.digits.empty()) return real_of_bits(d.negative, 0, 0);
  const auto digit_count = static_cast<std::int64_t>(d.digits.size());
  // 10^(digit_count - 1 + exponent) <= value < 10^(digit_count + exponent)
  if (digit_count - 1 + d.exponent >= max_decimal_exponent) return std::nullopt;
  if (digit_count + d.exponent <= min_decimal_exponent) return std::nullopt;

  // value = (q + f) 2^-scale, 0 <= f < 1, fraction: f > 0; q at least 66 bits when f > 0.
  cpp_int q = integer_of(d.digits);
  std::int64_t scale = 0;
  bool fraction = false;
  // 10^n = 5^n 2^n: only the power of five takes multiplications and divisions.
  if (d.exponent >= 0) {
    const auto n = static_cast<unsigned>(d.exponent);
    q *= boost::multiprecision::pow(cpp_int(5), n);
    q <<= n;
  } else {
    const auto n = static_cast<unsigned>(-d.exponent);
    const cpp_int divisor = boost::multiprecision::pow(cpp_int(5), n);
    // A quotient of 66 bits is enough, and whether anything remains: the dividend's bits beyond
    // those are shifted off first, floor(floor(x / a) / b) being floor(x / (a b)).
    const std::int64_t excess = bit_length(q) - bit_length(divisor) - 66;
    if (excess > 0) {
      fraction = static_cast<std::int64_t>(boost::multiprecision::lsb(q)) < excess;
      q >>= static_cast<unsigned>(excess);
    } else {
      q <<= static_cast<unsigned>(-excess);
    }
    cpp_int remainder;
    boost::multiprecision::divide_qr(cpp_int(q), divisor, q, remainder);
    fraction = fraction || remainder != 0;
    scale = n - excess;
  }

  const std::int64_t e = bit_length(q) - 1 - scale;         // 2^e <= value < 2^(e+1)
  std::int64_t unit = std::max(e - 63, min_unit_exponent);  // of the significand's last bit
  Rounded m = round_off(q, unit + scale, fraction);
  if (bit_length(m.value) == 65) {  // rounded up to the next binade
    m.value >>= 1;
    ++unit;
  }
  if (unit + 63 > max_exponent) return std::nullopt;
  if (m.inexact && e < min_normal_exponent) {
    const bool tiny = e < min_normal_exponent - 1 ||
                      bit_length(round_off(q, e - 63 + scale, fraction).value) == 64;
    if (tiny) return std::nullopt;
  }
  const auto significand = static_cast<std::uint64_t>(m.value);
  const bool normal = bit_length(m.value) == 64;
  return real_of_bits(
      d.negative, normal ? static_cast<std::uint16_t>(unit + 63 + exponent_bias) : 0, significand);
}

ConversionError not_a_number(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message.append("' is not a valid floating point value");
  return ConversionError(message);
}

}  // namespace

real parse_real(std::string_view text, NumberFormat format) {
  const std::string spelling = c_locale_spelling(trim_blanks(text), format.decimal_separator);
  if (spelling.empty()) throw not_a_number(text);
  const std::optional<real> value = nearest_real(decimal_of(spelling));
  if (!value) throw not_a_number(text);
  return *value;
}

std::string format_real(real value, NumberFormat format, int digits) {
  // to_chars with a precision writes what printf("%.*Lg") writes in the C locale. More than 21
  // digits would only show the binary expansion beyond what an 80-bit value distinguishes.
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::general, std::clamp(digits, 1, 21));
  std::string text = error == std::errc{} ? std::string(buffer, end) : std::string{};
  for (char& c : text) {
    if (c == '.') c = format.decimal_separator;
  }
  return text;
}

}  // namespace motorlab
