#include "ui/number_text.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

namespace motorlab {
namespace {

// The C numeric locale for one conversion. Plain strtold follows setlocale, which a Qt
// application has set to the user's locale, and is then no longer ours to rely on.
class CNumericLocale {
 public:
  CNumericLocale() : locale_(newlocale(LC_NUMERIC_MASK, "C", locale_t{})) {}
  ~CNumericLocale() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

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

  const CNumericLocale c_locale;
  if (c_locale.get() == locale_t{}) throw not_a_number(text);
  char* end = nullptr;
  errno = 0;
  const real value = strtold_l(spelling.c_str(), &end, c_locale.get());
  // ERANGE: beyond the largest value, or so small that digits would be lost.
  if (errno == ERANGE || end != spelling.c_str() + spelling.size()) throw not_a_number(text);
  return value;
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
