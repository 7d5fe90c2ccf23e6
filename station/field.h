// The texts of the factor field and of the response: in the user's decimal separator, read and
// written by the project's own exact conversions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numeric/number_text.h"
#include "numeric/real.h"
#include "variants/variants.h"

namespace motorlab {

// The decimal separator the run driver uses for a locale that writes `decimal_point` (UTF-8):
// ',' where it is a comma, '.' everywhere else.
NumberFormat number_format_of_decimal_point(std::string_view decimal_point);

// A catalogue default (written with a comma) in the separator of `format`.
std::string default_factor_text(const Variant& variant, NumberFormat format);

// The response as the list shows it: the general format, 15 significant digits.
std::string response_text(real response, NumberFormat format);

// The widest texts a response can be, one of each shape (a small value written out, one with an
// exponent, four digits before the separator as the temperatures have), with a sign: the list
// is made as wide as these need. Digits are all as wide as '8' in the faces used.
std::vector<std::string> widest_responses(NumberFormat format);

// `text` (UTF-8) without the white space around it, as a text field's toolkit trims it: the
// ASCII blanks and controls from tab to carriage return and the Unicode space separators.
std::string_view trimmed(std::string_view text);

// A number text of the user's, trimmed, with '.' for its separator: as files write numbers.
std::string with_point(std::string_view text, NumberFormat user);

}  // namespace motorlab
