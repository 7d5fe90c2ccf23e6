// Factor texts to numbers and responses to texts, in the user's separator and in no other.
#include "numeric/number_text.h"

#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <locale.h>

#include <cerrno>
#include <cstdlib>
#endif

#include "tests/support/quoted.h"

namespace motorlab {
namespace {

using testing::same_bits;

constexpr NumberFormat comma{','};
constexpr NumberFormat point{'.'};

TEST(ParseReal, AcceptsWhatAUserTypes) {
  const struct {
    const char* text;
    NumberFormat format;
    real value;
  } cases[] = {
      {"0,0368", comma, 0.0368L},
      {"0.0368", point, 0.0368L},
      {"  0,1\t", comma, 0.1L},
      {"-2,5", comma, -2.5L},
      {"+3", comma, 3.0L},
      {"007", point, 7.0L},
      {"5,", comma, 5.0L},
      {",5", comma, 0.5L},
      {".5", point, 0.5L},
      {"1,5e3", comma, 1500.0L},
      {"1,5E-3", comma, 0.0015L},
      {"2e+2", point, 200.0L},
      {"0", comma, 0.0L},
      // Nearest 80-bit values, beyond what a 64-bit double holds.
      {"1e4000", point, 1e4000L},
      {"0.1000000000000000000001", point, 0.1000000000000000000001L},
      {"1e-4000", point, 1e-4000L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(same_bits(parse_real(c.text, c.format), c.value));
  }
  EXPECT_TRUE(std::signbit(parse_real("-0", comma)));
}

TEST(ParseReal, RejectsEverythingElseWithTheTextInTheMessage) {
  const struct {
    const char* text;
    NumberFormat format;
  } cases[] = {
      {"0.0368", comma},  // the other separator
      {"0,0368", point},
      {"1.000,5", comma},  // group separators
      {"1,000.5", point},
      {"1 000,5", comma},
      {"1,000,5", comma},
      {"", comma},
      {"   ", comma},
      {"abc", comma},
      {"0,0368x", comma},
      {"5 5", point},
      {"nan", point},
      {"NAN", comma},
      {"inf", point},
      {"-inf", point},
      {"infinity", point},
      {"0x1p3", point},
      {"1e", point},
      {"1e+", point},
      {"e5", point},
      {"1,5e3,2", comma},
      {"1,5 e3", comma},
      {"+", point},
      {"-", point},
      {",", comma},
      {"--5", point},
      {"+-5", point},
      {"\n0,1", comma},
      // Out of the 80-bit range, above and below.
      {"1e5000", point},
      {"-1e5000", point},
      {"1e-5000", point},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    try {
      parse_real(c.text, c.format);
      ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.what(), std::string("'") + c.text + "' is not a valid floating point value");
    }
  }
}

TEST(FormatReal, GeneralFormatWithTheSeparator) {
  const struct {
    real value;
    NumberFormat format;
    int digits;
    const char* text;
  } cases[] = {
      {0.504521639001233611669L, comma, 15, "0,504521639001234"},
      {0.504521639001233611669L, point, 21, "0.504521639001233611669"},
      {4289.72691445800101517L, comma, 15, "4289,726914458"},  // no trailing zeros
      {0.0368L, comma, 15, "0,0368"},
      {-2.5L, point, 15, "-2.5"},
      {0.0L, comma, 15, "0"},
      {-0.0L, comma, 15, "-0"},
      {1e-5L, comma, 15, "1e-05"},
      {1.5e-5L, comma, 15, "1,5e-05"},
      {123456789012345678.0L, point, 15, "1.23456789012346e+17"},
      {100000000000000.0L, point, 15, "100000000000000"},
      {1000000000000000.0L, point, 15, "1e+15"},
      {2.0L / 3.0L, point, 1, "0.7"},
      {1e4000L, point, 15, "1e+4000"},
      // Digits beyond 1 to 21 are taken as the nearest of those.
      {2.0L / 3.0L, point, 0, "0.7"},
      {2.0L / 3.0L, point, 40, "0.666666666666666666685"},
      // Ties in binary round to the even digit.
      {0.125L, point, 2, "0.12"},
      {0.375L, point, 2, "0.38"},
      {2.5L, point, 1, "2"},
      {3.5L, point, 1, "4"},
      // Rounding up to the next power of ten moves the exponent, and with it the form.
      {9.5L, point, 1, "1e+01"},
      {99.951L, point, 3, "100"},
      {99.95L, point, 3, "99.9"},  // from the binary value, a little below the decimal one
      {0.000099995L, point, 4, "0.0001"},
      {999999999999999999999.5L, point, 21, "1e+21"},
      {100000000000000000000.0L, point, 21, "100000000000000000000"},
      // The ends of the range, written out exactly.
      {1.18973149535723176502e4932L, point, 21, "1.18973149535723176502e+4932"},
      {3.36210314311209350626e-4932L, comma, 21, "3,36210314311209350626e-4932"},
      {3.64519953188247460253e-4951L, point, 21, "3.64519953188247460253e-4951"},
      {-3.64519953188247460253e-4951L, point, 1, "-4e-4951"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_real(c.value, c.format, c.digits), c.text) << c.text;
}

// An 80-bit value from its ten bytes, the invalid encodings among them.
real real_of(std::uint16_t sign_exponent, std::uint64_t significand) {
  unsigned char bytes[sizeof(real)] = {};
  std::memcpy(bytes, &significand, sizeof significand);
  std::memcpy(bytes + 8, &sign_exponent, sizeof sign_exponent);
  real x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

// What is not a finite number keeps the texts that the C library of Linux writes, also in the
// fixed format: encodings that the x87 refuses as operands are not numbers either.
TEST(FormatReal, InfinitiesAndNotNumbers) {
  constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
  const struct {
    real value;
    const char* text;
  } cases[] = {
      {std::numeric_limits<real>::infinity(), "inf"},
      {-std::numeric_limits<real>::infinity(), "-inf"},
      {std::numeric_limits<real>::quiet_NaN(), "nan"},
      {-std::numeric_limits<real>::quiet_NaN(), "-nan"},
      {std::numeric_limits<real>::signaling_NaN(), "nan"},
      {real_of(0x7fff, 0), "nan"},                  // an infinity without its integer bit
      {real_of(0xffff, integer_bit >> 1), "-nan"},  // a quiet NaN without it
      {real_of(0x3fff, integer_bit >> 1), "nan"},   // a normal exponent without it
      {real_of(0x0001, 0), "nan"},
  };
  for (const auto& c : cases) {
    for (int digits : {1, 15, 21})
      EXPECT_EQ(format_real(c.value, comma, digits), c.text);
    EXPECT_EQ(format_fixed(c.value, 2), c.text);
  }
}

TEST(FormatFixed, DecimalsAfterAPoint) {
  const struct {
    real value;
    int decimals;
    const char* text;
  } cases[] = {
      {1834.56711853267744929L, 2, "1834.57"},
      {1834.56711853267744929L, 0, "1835"},
      {0.125L, 2, "0.12"},  // ties to even
      {0.375L, 2, "0.38"},
      {2.5L, 0, "2"},
      {0.5L, 0, "0"},
      {9.996L, 2, "10.00"},
      {0.006L, 2, "0.01"},
      {0.004L, 2, "0.00"},
      {-0.004L, 2, "-0.00"},
      {-0.0L, 1, "-0.0"},
      {0.0L, 0, "0"},
      {-7.25L, 1, "-7.2"},
      {1e20L, 2, "100000000000000000000.00"},
      {1e-30L, 3, "0.000"},
      {3.0L, -1, "3"},  // no decimals below none
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.text;
  EXPECT_EQ(format_fixed(0.5L, std::numeric_limits<int>::max()), "0.5" + std::string(99, '0'));
}

// 21 digits tell every 80-bit value apart: the runner's --digits 21 round-trips.
TEST(FormatReal, TwentyOneDigitsRoundTrip) {
  for (real x : {0.504521639001233611669L, 4272.88825876487172906L, 1.0L / 3.0L, 0.1L, -1e-300L,
                 6.02214076e23L, 1e-4930L}) {
    for (NumberFormat f : {comma, point})
      EXPECT_TRUE(same_bits(parse_real(format_real(x, f, 21), f), x));
  }
}

// A window toolkit sets the process locale to the user's; the conversions must not follow it.
TEST(NumberText, IndependentOfTheProcessLocale) {
  const char* const names[] = {"ru_RU.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU", "de_DE"};
  const char* found = nullptr;
  for (const char* name : names) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",") << found;

  EXPECT_EQ(parse_real("0.0368", point), 0.0368L);
  EXPECT_EQ(parse_real("0,0368", comma), 0.0368L);
  EXPECT_THROW(parse_real("0,0368", point), ConversionError);
  EXPECT_EQ(format_real(0.0368L, point), "0.0368");
  EXPECT_EQ(format_real(2.5L, comma), "2,5");
  std::setlocale(LC_ALL, "C");
}

// Texts at the edges of the 80-bit format, written out exactly: `m` times 2^`k`.
using cpp_int = boost::multiprecision::cpp_int;
std::string exactly(const cpp_int& m, int k) {
  if (k >= 0) return cpp_int(m << k).str();
  return cpp_int(m * boost::multiprecision::pow(cpp_int(5), -k)).str() + "e" + std::to_string(k);
}
cpp_int two_to(int n) {
  return cpp_int(1) << n;
}
// The same number with `zeros` zeros and a 1 after its last digit: a little above it, that far
// out. (And a little below: its last digit one less, then nines.)
std::string a_little_above(const std::string& exact, int zeros) {
  const std::size_t e = exact.find('e');
  const int exponent = e == std::string::npos ? 0 : std::stoi(exact.substr(e + 1));
  return exact.substr(0, e) + std::string(zeros, '0') + "1e" + std::to_string(exponent - zeros - 1);
}
std::string a_little_below(const std::string& exact, int nines) {
  const std::size_t e = exact.find('e');
  const int exponent = e == std::string::npos ? 0 : std::stoi(exact.substr(e + 1));
  std::string digits = exact.substr(0, e);
  std::size_t i = digits.size() - 1;
  while (digits[i] == '0')
    digits[i--] = '9';
  --digits[i];
  return digits + std::string(nines, '9') + "e" + std::to_string(exponent - nines);
}

// Texts where a conversion goes wrong if it does: the edges of the range, midpoints between
// neighbours, digits far beyond those a value needs, exponents far beyond the range.
std::vector<std::string> edge_texts() {
  const cpp_int max_significand = two_to(64) - 1;
  const std::string largest = exactly(max_significand, 16320);
  const std::string overflow_limit = exactly(two_to(65) - 1, 16319);  // largest + half an ulp
  const std::string smallest_normal = exactly(1, -16382);
  const std::string smallest = exactly(1, -16445);
  // Below the smallest normal value: where rounding to 64 bits stops reaching it.
  const std::string tiny_edge = exactly(two_to(65) - 1, -16447);
  std::vector<std::string> texts = {
      "0,0368", "0.0368", "1e4000", "0.1000000000000000000001", "1e-4000", "1e5000", "-1e5000",
      "1e-5000", "0", "-0", "0e-99999", "-0e-99999", "0e99999999999999999999999",
      "1e-99999999999999999999999", "1e+99999999999999999999999", "-1e-99999999999999999999999",
      // Around the largest value and the smallest ones, rounded to 21 digits.
      "1.18973149535723176502e4932", "1.18973149535723176503e4932", "1.18973149535723176508e4932",
      "3.3621031431120935063e-4932", "3.64519953188247460253e-4951", "1.82259976594123730126e-4951",
      "1.82259976594123730127e-4951", "1e-4951", "1e-4950"};
  // Zeros and digits that an exponent far out brings back into the range.
  texts.push_back("0." + std::string(30000, '0'));
  texts.push_back("0." + std::string(5000, '0') + "1e5001");
  texts.push_back("1" + std::string(5000, '0') + "e-5000");
  texts.push_back("0." + std::string(11600, '3') + "e-4950");
  texts.push_back("0." + std::string(11600, '3') + "e4932");
  // The largest value, and the limit where rounding reaches beyond it.
  texts.insert(texts.end(), {largest, "-" + largest, a_little_above(largest, 5), overflow_limit,
                             "-" + overflow_limit, a_little_below(overflow_limit, 30)});
  // The smallest normal value; exact subnormals; half the smallest one and a little more.
  texts.insert(texts.end(), {smallest_normal, a_little_below(smallest_normal, 3),
                             a_little_above(smallest_normal, 3), smallest, exactly(3, -16445),
                             exactly(max_significand >> 1, -16445), exactly(1, -16446),
                             a_little_above(exactly(1, -16446), 40), exactly(3, -16446)});
  // Just below the smallest normal value: rounded to it, tiny or not.
  texts.insert(texts.end(),
               {tiny_edge, a_little_above(tiny_edge, 40), a_little_below(tiny_edge, 40),
                exactly(two_to(66) - 3, -16448), exactly(max_significand, -16446)});
  // Midpoints between neighbours, to even both ways, and a little off them, also beyond the
  // digits that are kept.
  for (const auto& [m, k] : {std::pair<cpp_int, int>{two_to(64) + 1, -64},
                             {two_to(64) + 3, -64},
                             {two_to(65) - 1, -1},
                             {two_to(64) + 0x3A831D2DD489933B, -70},
                             {two_to(65) - 3, 16000},
                             {two_to(64) + 1, -16446}}) {
    const std::string mid = exactly(m, k);
    texts.push_back(mid);
    texts.push_back(a_little_above(mid, 20));
    texts.push_back(a_little_below(mid, 20));
    texts.push_back(a_little_above(mid, 12000));
    texts.push_back(a_little_below(mid, 12000));
  }
  texts.push_back("0.1" + std::string(12000, '0') + "1");
  texts.push_back("0.1" + std::string(12000, '9'));
  texts.push_back(a_little_above(tiny_edge, 12000));
  texts.push_back(a_little_below(tiny_edge, 12000));
  return texts;
}

struct Outcome {
  bool accepted;
  RealBits bits;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  if (!o.accepted) return out << "rejected";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04x %016llx", o.bits.sign_exponent,
                static_cast<unsigned long long>(o.bits.significand));
  return out << buffer;
}

Outcome ours(const std::string& point_text) {
  try {
    return {true, bits_of(parse_real(point_text, point))};
  } catch (const ConversionError&) {
    return {false, {}};
  }
}

std::string with_point(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  return text;
}

#if defined(__GLIBC__)
// The C library's conversion in the C locale and round to nearest: it rejects what overflows and
// what is tiny and inexact (ERANGE), as parse_real must.
class CLibraryConversion {
 public:
  CLibraryConversion() : c_(newlocale(LC_NUMERIC_MASK, "C", locale_t{})) {}
  ~CLibraryConversion() { freelocale(c_); }
  CLibraryConversion(const CLibraryConversion&) = delete;
  CLibraryConversion& operator=(const CLibraryConversion&) = delete;

  Outcome operator()(const std::string& point_text) const {
    errno = 0;
    const real x = strtold_l(point_text.c_str(), nullptr, c_);
    return {errno != ERANGE, errno != ERANGE ? bits_of(x) : RealBits{}};
  }

 private:
  locale_t c_;
};

TEST(ParseReal, AgreesWithTheCLibraryAtTheEdges) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  const CLibraryConversion c_library;
  for (const std::string& text : edge_texts()) {
    SCOPED_TRACE(text.size() > 60 ? text.substr(0, 30) + "..." + text.substr(text.size() - 30)
                                  : text);
    EXPECT_EQ(ours(with_point(text)), c_library(with_point(text)));
  }
}

TEST(ParseReal, AgreesWithTheCLibraryOnRandomTexts) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  const CLibraryConversion c_library;
  std::mt19937_64 random(20261222);
  int accepted = 0;
  int failures = 0;
  for (int i = 0; i < 300'000 && failures < 10; ++i) {
    const int digits = std::uniform_int_distribution(1, 40)(random);
    std::string text = random() % 2 ? "-" : "";
    const int point_at = std::uniform_int_distribution(-1, digits)(random);
    for (int d = 0; d < digits; ++d) {
      if (d == point_at) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    // Decimal magnitudes from beyond the largest value to below the smallest.
    text += "e" + std::to_string(std::uniform_int_distribution(-4995, 4945)(random));
    const Outcome expected = c_library(text);
    const Outcome got = ours(text);
    accepted += expected.accepted;
    if (got != expected) {
      ++failures;
      ADD_FAILURE() << text << ": " << got << ", the C library " << expected;
    }
  }
  EXPECT_GT(accepted, 250'000);  // the sweep stays mostly inside the range
}

// printf of the C library in the C locale, as the process runs unless a test sets another.
std::string c_library_text(const char* conversion, int precision, real x) {
  const int length = std::snprintf(nullptr, 0, conversion, precision, x);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), conversion, precision, x);
  text.pop_back();
  return text;
}

real next_up(real x) {
  return std::nextafter(x, std::numeric_limits<real>::infinity());
}
real next_down(real x) {
  return std::nextafter(x, -std::numeric_limits<real>::infinity());
}

// Values where writing one goes wrong if it does, each with its neighbours.
std::vector<real> edge_values() {
  std::vector<real> centres = {0.0L,
                               1.0L,
                               0.125L,
                               0.375L,
                               2.5L,
                               1.5L,
                               0.5L,
                               9.5L,
                               99.95L,
                               0.000099995L,
                               1e22L,
                               18446744073709551616.0L /* 2^64 */,
                               std::numeric_limits<real>::max(),
                               std::numeric_limits<real>::min(),
                               std::numeric_limits<real>::denorm_min(),
                               next_down(std::numeric_limits<real>::min())};
  // Powers of ten over the whole range.
  for (int n = -4931; n <= 4932; n += n < -40 || n > 40 ? 97 : 1)
    centres.push_back(parse_real("1e" + std::to_string(n), point));
  for (std::uint64_t subnormal : {std::uint64_t{3}, std::uint64_t{0x123456789abcdef}})
    centres.push_back(real_of(0, subnormal));
  // Just below 10^n by half a unit of each precision: rounded up to 10^n, or just not.
  for (int digits = 1; digits <= 21; ++digits) {
    for (int n : {-4925, -30, -5, -4, -3, 0, 1, 2, 15, 21, 22, 30, 4930}) {
      centres.push_back(
          parse_real("0." + std::string(digits, '9') + "5e" + std::to_string(n), point));
    }
  }
  std::vector<real> values;
  for (real x : centres) {
    for (real y : {x, next_up(x), next_down(x), next_up(next_up(x)), next_down(next_down(x))}) {
      values.push_back(y);
      values.push_back(-y);
    }
  }
  return values;
}

std::string hex_bits(real x) {
  const RealBits b = bits_of(x);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04x %016llx", b.sign_exponent,
                static_cast<unsigned long long>(b.significand));
  return buffer;
}

TEST(FormatReal, AgreesWithTheCLibraryAtTheEdges) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  int failures = 0;
  for (real x : edge_values()) {
    for (int digits = 1; digits <= 21 && failures < 20; ++digits) {
      const std::string expected = c_library_text("%.*Lg", digits, x);
      if (format_real(x, point, digits) != expected) {
        ++failures;
        ADD_FAILURE() << hex_bits(x) << " at " << digits << ": " << format_real(x, point, digits)
                      << ", the C library " << expected;
      }
    }
  }
}

TEST(FormatFixed, AgreesWithTheCLibraryAtTheEdges) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  for (real x : edge_values()) {
    // Thousands of digits take the C library long: the largest value stands for them.
    if (std::fabs(x) > 1e60L && std::fabs(x) != std::numeric_limits<real>::max()) continue;
    for (int decimals = 0; decimals <= 6; ++decimals)
      ASSERT_EQ(format_fixed(x, decimals), c_library_text("%.*Lf", decimals, x))
          << hex_bits(x) << " at " << decimals;
  }
}

// Random bit patterns: sign, exponent and significand over the whole range (most of them far
// out, where the work takes the big integers), over the magnitudes a model produces, and with
// short significands, whose expansions end early, so that ties are frequent.
TEST(FormatReal, AgreesWithTheCLibraryOnRandomValues) {
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::mt19937_64 random(20261223);
  const auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution(low, high)(random);
  };
  const auto value = [&](int biased_exponent, std::uint64_t significand) {
    const std::uint64_t integer_bit = biased_exponent == 0 ? 0 : std::uint64_t{1} << 63;
    const auto sign = static_cast<std::uint16_t>(random() % 2 ? 0x8000 : 0);
    return real_of(static_cast<std::uint16_t>(sign | biased_exponent),
                   (significand & ~(std::uint64_t{1} << 63)) | integer_bit);
  };
  struct Sweep {
    const char* what;
    int count;
    int low_exponent;  // biased
    int high_exponent;
    int significant_bits;
  };
  const Sweep sweeps[] = {{"whole range", 20'000, 0, 0x7ffe, 64},
                          {"a model's magnitudes", 200'000, 16383 - 200, 16383 + 200, 64},
                          {"subnormals", 2'000, 0, 0, 64},
                          {"short significands", 100'000, 16383 - 70, 16383 + 70, 12}};
  for (const Sweep& sweep : sweeps) {
    SCOPED_TRACE(sweep.what);
    int failures = 0;
    for (int i = 0; i < sweep.count && failures < 10; ++i) {
      const real x = value(uniform(sweep.low_exponent, sweep.high_exponent),
                           random() << (64 - sweep.significant_bits));
      for (int digits : {15, 21, uniform(1, 21)}) {
        const std::string expected = c_library_text("%.*Lg", digits, x);
        const std::string got = format_real(x, point, digits);
        if (got != expected) {
          ++failures;
          ADD_FAILURE() << hex_bits(x) << " at " << digits << ": " << got << ", the C library "
                        << expected;
        }
      }
      if (sweep.low_exponent > 0) {
        const int decimals = uniform(0, 6);
        EXPECT_EQ(format_fixed(x, decimals), c_library_text("%.*Lf", decimals, x))
            << hex_bits(x) << " at " << decimals;
      }
    }
  }
}
#endif

// f() with the x87 and SSE units rounding upward and the x87 at 53-bit precision, as a library
// may leave them; the state is restored after.
template <class F>
auto in_a_foreign_arithmetic_state(F f) {
  std::uint16_t saved;
  asm volatile("fnstcw %0" : "=m"(saved));
  EXPECT_EQ(std::fesetround(FE_UPWARD), 0);
  std::uint16_t upward_53_bits;
  asm volatile("fnstcw %0" : "=m"(upward_53_bits));
  upward_53_bits = static_cast<std::uint16_t>((upward_53_bits & ~0x0300) | 0x0200);
  asm volatile("fldcw %0" : : "m"(upward_53_bits));
  auto result = f();
  std::fesetround(FE_TONEAREST);
  asm volatile("fldcw %0" : : "m"(saved));
  return result;
}

// The conversion is integer arithmetic: 53-bit precision and rounding upward, as a library may
// leave the x87 and SSE units, change no bit.
TEST(ParseReal, TheSameWhateverTheRoundingModeAndPrecision) {
  std::vector<std::string> texts = edge_texts();
  for (const char* t : {"0.1", "2.5e-3", "-7.77777777777777777777777", "1e-4930", "3.3e4931"})
    texts.push_back(t);
  std::vector<Outcome> nearest;
  for (const std::string& text : texts)
    nearest.push_back(ours(with_point(text)));

  const std::vector<Outcome> changed = in_a_foreign_arithmetic_state([&] {
    std::vector<Outcome> outcomes;
    for (const std::string& text : texts)
      outcomes.push_back(ours(with_point(text)));
    return outcomes;
  });

  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(changed[i], nearest[i]) << texts[i].substr(0, 40);
}

TEST(FormatReal, TheSameWhateverTheRoundingModeAndPrecision) {
  std::vector<real> values;
  for (const std::string& text : edge_texts()) {
    if (const Outcome o = ours(with_point(text)); o.accepted)
      values.push_back(real_of(o.bits.sign_exponent, o.bits.significand));
  }
  for (real x : {0.0368L, 1834.56711853267744929L, 0.125L, 2.5L, 9.5L, -3.81765482210965571e-4L})
    values.push_back(x);
  const auto texts = [&] {
    std::vector<std::string> t;
    for (real x : values) {
      for (int digits : {1, 15, 21})
        t.push_back(format_real(x, point, digits));
      t.push_back(format_fixed(x, 2));
    }
    return t;
  };
  const std::vector<std::string> nearest = texts();

  const std::vector<std::string> changed = in_a_foreign_arithmetic_state(texts);

  EXPECT_EQ(changed, nearest);
}

}  // namespace
}  // namespace motorlab
