/*
 * Converts number texts between the user's decimal separator and the one the program or its files
 * use, and trims white space from UTF-8 text. Separators are swapped character by character, with
 * no check that the text is a number. trimmed decodes code points from both ends inward with
 * code_point_at and code_point_before, and with_point trims before it swaps.
 */
#include "station/field.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace motorlab {
namespace {

bool is_white_space(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The code point that starts at `text[at]` and the number of its bytes; a byte that starts no
// well-formed sequence stands for itself (and is no white space).
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  // char may be signed, and then a byte from 0x80 up would compare as negative below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xf0 ? 4
                             : lead >= 0xe0 ? 3
                             : lead >= 0xc0 ? 2
                                            : 0;
  // A length of 1 for a stray or cut-off sequence still moves the caller forward.
  if (length == 0 || at + length > text.size()) return {0xfffd, 1};
  // The shift leaves the lead byte's payload bits: for C2 A0 the mask is 0x1f, which gives 2, and
  // the next byte makes it (2 << 6) | 0x20 = 0xa0, the no-break space.
  char32_t c = length == 1 ? lead : lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return {0xfffd, 1};
    c = (c << 6) | (byte(at + i) & 0x3f);
  }
  return {c, length};
}

// Where the code point that ends just before `end` starts.
std::size_t code_point_before(std::string_view text, std::size_t end) {
  // `end` must be above 0.
  std::size_t at = end - 1;
  while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
    --at;
  // The sequence must end exactly at `end`. In "a" followed by a lone A0 the walk back reaches
  // "a", whose length is 1 and not 2, so the last byte stands alone.
  return code_point_at(text, at).second == end - at ? at : end - 1;
}

}  // namespace

NumberFormat number_format_of_decimal_point(std::string_view decimal_point) {
  return NumberFormat{decimal_point == "," ? ',' : '.'};
}

std::string default_factor_text(const Variant& variant, NumberFormat format) {
  std::string text(variant.default_factor_text);
  std::replace(text.begin(), text.end(), ',', format.decimal_separator);
  return text;
}

std::string response_text(real response, NumberFormat format) {
  return format_real(response, format, 15);
}

std::vector<std::string> widest_responses(NumberFormat format) {
  // Written with a comma and then switched, as the catalogue defaults are. The digits follow the
  // precision in response_text, so the two change together.
  std::vector<std::string> texts{"-0,000888888888888888", "-8,88888888888888e-88",
                                 "-8888,88888888888", "-888888888888888"};
  for (std::string& t : texts)
    std::replace(t.begin(), t.end(), ',', format.decimal_separator);
  return texts;
}

std::string_view trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    const auto [c, length] = code_point_at(text, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  while (end > begin) {
    const std::size_t at = code_point_before(text, end);
    if (!is_white_space(code_point_at(text, at).first)) break;
    end = at;
  }
  // The result is a view into the caller's text and must not outlive it; a text of blanks alone
  // gives an empty view.
  return text.substr(begin, end - begin);
}

std::string with_point(std::string_view text, NumberFormat user) {
  std::string s(trimmed(text));
  std::replace(s.begin(), s.end(), user.decimal_separator, '.');
  return s;
}

}  // namespace motorlab
