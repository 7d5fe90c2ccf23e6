// Factor texts to numbers and responses to texts, in the user's separator and in no other.
#include "ui/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "tests/quoted.h"

namespace motorlab {
namespace {

using testing::same_bits;

// Checks both directions of the number conversion, text to 80-bit real and back, with the decimal
// separator passed in explicitly as one of these two formats. Tables cover accepted texts,
// rejected texts and formatted output; the last tests join the two directions in a round trip and
// repeat a few conversions under a decimal-comma process locale.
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
    // Bits are compared, not closeness: the parser must land on the same 80-bit value as the
    // compiler does for the literal.
    EXPECT_TRUE(same_bits(parse_real(c.text, c.format), c.value));
  }
  // Minus zero equals zero under ==, so the sign bit is read directly.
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
      // Reached only when parse_real returns; the failure is not fatal, so the remaining texts are
      // still tried.
      ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
      // The message quotes the text as typed, blanks included: three spaces stay three spaces
      // between the quotes.
      EXPECT_EQ(e.what(), std::string("'") + c.text + "' is not a valid floating point value");
    }
  }
}

// The exponent form starts below 1e-4 or once the decimal exponent reaches the digit count: with
// 15 digits, 1e14 is written out in full and 1e15 becomes 1e+15.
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
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_real(c.value, c.format, c.digits), c.text);
}

// 21 digits tell every 80-bit value apart: the runner's --digits 21 round-trips.
TEST(FormatReal, TwentyOneDigitsRoundTrip) {
  // A 64-bit significand needs 1 + 64 * log10(2), about 20.3, digits, hence 21; with fewer,
  // neighbouring values could share a text.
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
    // A failed setlocale returns null and leaves the locale as it was, so the first name that
    // succeeds is the one in force.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      found = name;
      break;
    }
  }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // Without a decimal comma really in force, the checks below would prove nothing.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",") << found;

  // A conversion that followed the locale would stop at the point here and read 0.
  EXPECT_EQ(parse_real("0.0368", point), 0.0368L);
  EXPECT_EQ(parse_real("0,0368", comma), 0.0368L);
  EXPECT_THROW(parse_real("0,0368", point), ConversionError);
  EXPECT_EQ(format_real(0.0368L, point), "0.0368");
  EXPECT_EQ(format_real(2.5L, comma), "2,5");
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace motorlab
