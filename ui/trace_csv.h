// The chart points of a run as CSV: what the runner's --trace writes and the window's
// "Сохранить точки…" saves, so that both files read alike.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "variants/variants.h"

namespace motorlab {

// A field of a CSV row, quoted when it holds a separator, a quote or a line break.
std::string csv_field(std::string_view text);

// A CSV column name from a quantity: "cylinder pressure", "MPa" -> "cylinder_pressure_MPa".
std::string column_name(QuantityInfo q);

// The header lines and one row per point (time in s, the plotted quantity in its unit), numbers
// with '.' and `digits` significant digits. `factor_shown` is the factor as the user gave it.
void write_trace(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                 std::span<const std::pair<double, double>> points, int digits);

// The last line of a CSV output tells a complete run from a failed one: "# response: ..." or
// "# run failed: <message>".
void write_outcome(std::ostream& csv, const std::optional<std::string>& failure,
                   QuantityInfo response, std::string_view response_text);

}  // namespace motorlab
