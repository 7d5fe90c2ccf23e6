#include "numeric/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <boost/multiprecision/cpp_int.hpp>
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

// Real to text: the exact binary value, scaled by a power of ten, cut to an integer in integer
// arithmetic, its decimal digits rounded as text.

__extension__ typedef unsigned __int128 uint128;

// A finite value is significand * 2^exponent.
struct BinaryValue {
  enum class Kind { finite, infinite, not_a_number };
  Kind kind = Kind::finite;
  bool negative = false;
  std::uint64_t significand = 0;
  std::int64_t exponent = 0;
};

BinaryValue binary_value(real x) {
  const RealBits bits = bits_of(x);
  const bool negative = (bits.sign_exponent & 0x8000u) != 0;
  const int biased = bits.sign_exponent & 0x7fff;
  const bool integer_bit = (bits.significand >> 63) != 0;
  using Kind = BinaryValue::Kind;
  // The x87 takes an infinity without its integer bit, and a normal exponent with a significand
  // that lacks it, for invalid operands: not numbers, as the C library prints them too.
  if (biased == 0x7fff) {
    const bool infinite = bits.significand == std::uint64_t{1} << 63;
    return {infinite ? Kind::infinite : Kind::not_a_number, negative, 0, 0};
  }
  if (biased != 0 && !integer_bit) return {Kind::not_a_number, negative, 0, 0};
  // Subnormals share the unit of the smallest normal binade (the x87 reads a subnormal exponent
  // with the integer bit set the same way).
  return {Kind::finite, negative, bits.significand, std::max(biased, 1) - exponent_bias - 63};
}

// 5^n for n <= 55, the largest that fit 128 bits.
constexpr std::size_t five_powers = 56;
constexpr std::array<uint128, five_powers> powers_of_five = [] {
  std::array<uint128, five_powers> p{};
  p[0] = 1;
  for (std::size_t n = 1; n < five_powers; ++n)
    p[n] = p[n - 1] * 5;
  return p;
}();

// floor(significand 2^exponent 10^k), and whether that cut anything off.
struct Scaled {
  uint128 integer;
  bool inexact;
};
struct ScaledBig {
  cpp_int integer;
  bool inexact;
};

// The same in 64- and 128-bit words when the scale and the outcome fit them: nothing otherwise.
std::optional<Scaled> scaled_in_words(std::uint64_t m, std::int64_t e, std::int64_t k) {
  const std::int64_t t = e + k;  // m 2^e 10^k = m 5^k 2^t
  if (k < 0) {
    if (-k > 27) return std::nullopt;
    const auto divisor = static_cast<std::uint64_t>(powers_of_five[static_cast<std::size_t>(-k)]);
    if (t >= 0) {
      if (t > 63) return std::nullopt;
      const uint128 n = static_cast<uint128>(m) << t;
      return Scaled{n / divisor, n % divisor != 0};
    }
    if (t < -63) return std::nullopt;
    const std::uint64_t q = m / divisor;
    const std::uint64_t cut = q & ((std::uint64_t{1} << -t) - 1);
    return Scaled{q >> -t, m % divisor != 0 || cut != 0};
  }
  if (k >= static_cast<std::int64_t>(five_powers)) return std::nullopt;
  // m 5^k in three words: w2 w1 w0.
  const uint128 f = powers_of_five[static_cast<std::size_t>(k)];
  const uint128 low = static_cast<uint128>(m) * static_cast<std::uint64_t>(f);
  const uint128 high = static_cast<uint128>(m) * static_cast<std::uint64_t>(f >> 64);
  const uint128 middle = (low >> 64) + static_cast<std::uint64_t>(high);
  const auto w0 = static_cast<std::uint64_t>(low);
  const auto w1 = static_cast<std::uint64_t>(middle);
  const auto w2 = static_cast<std::uint64_t>(high >> 64) + static_cast<std::uint64_t>(middle >> 64);
  const uint128 upper = static_cast<uint128>(w2) << 64 | w1;
  if (t >= 0) {
    if (w2 != 0 || t > 63 || (w1 >> (63 - t)) != 0) return std::nullopt;
    return Scaled{(static_cast<uint128>(w1) << 64 | w0) << t, false};
  }
  const std::int64_t r = -t;
  if (r >= 192) return Scaled{0, m != 0};
  if (r >= 64) {
    const std::int64_t rest = r - 64;  // shifted out of `upper`
    const bool cut = rest > 0 && (upper & ((uint128{1} << rest) - 1)) != 0;
    return Scaled{rest >= 128 ? 0 : upper >> rest, w0 != 0 || cut};
  }
  if ((w2 >> r) != 0) return std::nullopt;
  const bool cut = (w0 & ((std::uint64_t{1} << r) - 1)) != 0;
  return Scaled{upper << (64 - r) | w0 >> r, cut};
}

// The same for the whole range.
ScaledBig scaled_exactly(std::uint64_t m, std::int64_t e, std::int64_t k) {
  const std::int64_t t = e + k;
  cpp_int n = m;
  if (k >= 0) {
    n *= boost::multiprecision::pow(cpp_int(5), static_cast<unsigned>(k));
    if (t >= 0) return {n << static_cast<unsigned>(t), false};
    const bool cut = n != 0 && static_cast<std::int64_t>(boost::multiprecision::lsb(n)) < -t;
    return {n >> static_cast<unsigned>(-t), cut};
  }
  cpp_int d = boost::multiprecision::pow(cpp_int(5), static_cast<unsigned>(-k));
  if (t >= 0) {
    n <<= static_cast<unsigned>(t);
  } else {
    d <<= static_cast<unsigned>(-t);
  }
  ScaledBig s{0, false};
  cpp_int remainder;
  boost::multiprecision::divide_qr(n, d, s.integer, remainder);
  s.inexact = remainder != 0;
  return s;
}

// The decimal digits of n, most significant first, "0" for zero; `out` holds 40.
std::size_t decimal_digits(uint128 n, char* out) {
  constexpr std::uint64_t ten_to_19 = 10'000'000'000'000'000'000u;
  std::uint64_t parts[3];
  std::size_t count = 0;
  do {
    parts[count++] = static_cast<std::uint64_t>(n % ten_to_19);
    n /= ten_to_19;
  } while (n != 0);
  char* p = out;
  for (std::size_t i = count; i-- > 0;) {
    char group[19];
    std::uint64_t part = parts[i];
    std::size_t length = 0;
    do {
      group[length++] = static_cast<char>('0' + part % 10);
      part /= 10;
    } while (part != 0);
    if (i + 1 != count) {  // a lower group has all its 19 digits
      for (; length < 19; ++length)
        group[length] = '0';
    }
    while (length > 0)
      *p++ = group[--length];
  }
  return static_cast<std::size_t>(p - out);
}

// Rounds the decimal digits [digits, digits + count) to their first `keep` (keep < count), to
// nearest, ties to even; `inexact` says that the number goes on with nonzero digits after them.
// True when the kept digits carried over into one digit more: they are all zeros then.
bool round_digits(char* digits, std::size_t count, std::size_t keep, bool inexact) {
  bool up = digits[keep] > '5';
  if (digits[keep] == '5') {
    const bool beyond =
        inexact || std::any_of(digits + keep + 1, digits + count, [](char c) { return c != '0'; });
    up = beyond || (keep > 0 && (digits[keep - 1] - '0') % 2 == 1);
  }
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// floor(log10(2^b)) for |b| < 16,500, the whole exponent range.
constexpr std::int64_t decimal_exponent_of_power_of_two(std::int64_t b) {
  return (b * 1'292'913'986) >> 32;  // log10(2) 2^32, checked exact over that range
}

// Far more than a table shows, and bounded, so that the power of ten stays of a sensible size.
constexpr int max_fixed_decimals = 100;

std::string special_text(const BinaryValue& v) {
  std::string text = v.negative ? "-" : "";
  return text + (v.kind == BinaryValue::Kind::infinite ? "inf" : "nan");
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
  // More than 21 digits would only show the binary expansion beyond what an 80-bit value
  // distinguishes.
  const auto precision = static_cast<std::size_t>(std::clamp(digits, 1, 21));
  const BinaryValue v = binary_value(value);
  if (v.kind != BinaryValue::Kind::finite) return special_text(v);
  if (v.significand == 0) return v.negative ? "-0" : "0";

  // 10^estimate <= value < 10^(estimate + 2): value 10^k has precision + 1 or + 2 digits.
  const std::int64_t estimate =
      decimal_exponent_of_power_of_two(v.exponent + std::bit_width(v.significand) - 1);
  const std::int64_t k = static_cast<std::int64_t>(precision) - estimate;
  std::optional<Scaled> scaled = scaled_in_words(v.significand, v.exponent, k);
  if (!scaled) {
    const ScaledBig big = scaled_exactly(v.significand, v.exponent, k);
    const std::uint64_t mask = ~std::uint64_t{0};
    scaled = Scaled{static_cast<uint128>(static_cast<std::uint64_t>(big.integer >> 64)) << 64 |
                        static_cast<std::uint64_t>(big.integer & mask),
                    big.inexact};
  }
  char d[40];
  const std::size_t count = decimal_digits(scaled->integer, d);
  // The power of ten of the first digit once rounded.
  std::int64_t x = static_cast<std::int64_t>(count) - 1 - k;
  if (round_digits(d, count, precision, scaled->inexact)) {
    d[0] = '1';
    ++x;
  }
  std::size_t kept = precision;  // without trailing zeros
  while (kept > 1 && d[kept - 1] == '0')
    --kept;

  // "-", at most 21 digits, a separator, four zeros or "e-4951": room enough.
  char text[40];
  char* p = text;
  if (v.negative) *p++ = '-';
  if (x < -4 || x >= static_cast<std::int64_t>(precision)) {
    *p++ = d[0];
    if (kept > 1) {
      *p++ = format.decimal_separator;
      p = std::copy(d + 1, d + kept, p);
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    std::int64_t magnitude = x < 0 ? -x : x;  // at most 4951
    char reversed[4] = {};
    int length = 0;
    do {
      reversed[length++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (length == 1) *p++ = '0';
    while (length > 0)
      *p++ = reversed[--length];
  } else if (x >= 0) {
    const auto whole = static_cast<std::size_t>(x) + 1;
    p = std::copy(d, d + whole, p);
    if (kept > whole) {
      *p++ = format.decimal_separator;
      p = std::copy(d + whole, d + kept, p);
    }
  } else {
    *p++ = '0';
    *p++ = format.decimal_separator;
    p = std::fill_n(p, -x - 1, '0');
    p = std::copy(d, d + kept, p);
  }
  return std::string(text, p);
}

std::string format_fixed(real value, int decimals) {
  decimals = std::clamp(decimals, 0, max_fixed_decimals);
  const BinaryValue v = binary_value(value);
  if (v.kind != BinaryValue::Kind::finite) return special_text(v);

  // value 10^(decimals + 1): its last digit only decides the rounding.
  const std::int64_t k = decimals + 1;
  std::string digits;
  bool inexact = false;
  if (const std::optional<Scaled> scaled = scaled_in_words(v.significand, v.exponent, k)) {
    char d[40];
    digits.assign(d, decimal_digits(scaled->integer, d));
    inexact = scaled->inexact;
  } else {
    const ScaledBig big = scaled_exactly(v.significand, v.exponent, k);
    digits = big.integer.str();
    inexact = big.inexact;
  }
  const bool carried = round_digits(digits.data(), digits.size(), digits.size() - 1, inexact);
  digits.pop_back();
  if (carried) digits.insert(digits.begin(), '1');
  const auto fraction = static_cast<std::size_t>(decimals);
  if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
  if (fraction > 0) digits.insert(digits.size() - fraction, 1, '.');
  if (v.negative) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace motorlab
