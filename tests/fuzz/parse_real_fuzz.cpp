// Any bytes as a factor text, at a station with a decimal comma and at one with a point:
// parse_real either gives a finite number, written as a user types one, or rejects the text
// with the message that quotes it. Nothing else may happen.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "numeric/number_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace motorlab {
namespace {

using fuzz::require;

bool same_bits(real a, real b) {
  return std::memcmp(&a, &b, 10) == 0;  // the ten bytes of an x87 value
}

bool typed_by_hand(std::string_view text, char separator) {
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == separator || c == '+' || c == '-' ||
                         c == 'e' || c == 'E' || c == ' ' || c == '\t';
    if (!allowed) return false;
  }
  return true;
}

void check(std::string_view text, NumberFormat format) {
  const char separator = format.decimal_separator;
  const char other = separator == ',' ? '.' : ',';
  real x = 0.0L;
  try {
    x = parse_real(text, format);
  } catch (const ConversionError& e) {
    // what() is a C string, so a text with a NUL in it is quoted up to the NUL.
    const std::string expected = "'" + std::string(text) + "' is not a valid floating point value";
    require(std::strcmp(e.what(), expected.c_str()) == 0, "the message quotes the text");
    return;
  }
  require(std::isfinite(x), "an accepted number is finite");
  require(typed_by_hand(text, separator), "only digits, signs, exponents, blanks, the separator");
  require(text.find(other) == std::string_view::npos, "never the other separator");

  // 21 digits give the same 80-bit value back.
  require(same_bits(parse_real(format_real(x, format, 21), format), x), "round trip");
  // The same text with the other separator, at a station that uses it, is the same number.
  std::string swapped(text);
  for (char& c : swapped) {
    if (c == separator) c = other;
  }
  require(same_bits(parse_real(swapped, NumberFormat{other}), x), "separators alike");
}

}  // namespace
}  // namespace motorlab

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  motorlab::check(text, motorlab::NumberFormat{','});
  motorlab::check(text, motorlab::NumberFormat{'.'});
  return 0;
}
