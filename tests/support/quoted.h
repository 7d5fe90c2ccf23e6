// Comparing with values worked out independently of this code to a few significant digits (the
// figures of docs/model.md, "Values at the start of a run", among them), and comparing 80-bit
// values bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/data.h"

namespace motorlab::testing {

// The 80-bit value nearest to a decimal text.
inline real parse(const std::string& text) {
  return std::strtold(text.c_str(), nullptr);
}

// One unit in the last quoted digit of `text` ("2.0311692e-4" -> 1e-11).
inline real quoted_precision(const std::string& text) {
  int digits = 0;
  bool leading = true;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  const real value = fabsl(parse(text));
  if (value == 0.0L || digits == 0) return 0.0L;
  return powl(10.0L, floorl(log10l(value)) - digits + 1);
}

// actual agrees with the quoted text to the digits it is quoted with (within one unit of the
// last digit, so that a quoted value that was rounded or truncated both pass).
inline ::testing::AssertionResult near_quoted(real actual, const std::string& text) {
  const real expected = parse(text);
  const real tolerance = quoted_precision(text);
  if (fabsl(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.21Lg", actual);
  return ::testing::AssertionFailure()
         << "got " << buffer << ", quoted " << text << " (tolerance " << (double)tolerance << ")";
}

// One computed value against its quoted text, as the rows of a table.
struct QuotedCase {
  const char* what;
  real value;
  const char* quoted;
};

template <std::size_t n>
void expect_near_quoted(const QuotedCase (&cases)[n]) {
  for (const QuotedCase& c : cases)
    EXPECT_TRUE(near_quoted(c.value, c.quoted)) << c.what;
}

// The 64-bit significand, sign and exponent: the ten bytes that carry an x87 value.
inline bool same_bits(real a, real b) {
  return std::memcmp(&a, &b, 10) == 0;
}

}  // namespace motorlab::testing
