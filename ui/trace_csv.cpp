/*
 * Writes the points and the outcome of a run as CSV text to a stream the caller opens. Lines that
 * are not data begin with '#', and one heading row names the two columns. write_outcome goes last,
 * after write_trace has put out the rows.
 */
#include "ui/trace_csv.h"

#include <algorithm>

#include "ui/number_text.h"

namespace motorlab {
namespace {

constexpr NumberFormat csv_format{'.'};

}  // namespace

// A quote inside a quoted field is doubled, so a"b becomes "a""b". Text without a special
// character, the empty text included, comes back unchanged.
std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

// Blanks become underscores in the name only; a unit that holds a blank, like "N m", keeps it.
std::string column_name(QuantityInfo q) {
  std::string name(q.name);
  std::replace(name.begin(), name.end(), ' ', '_');
  name += '_';
  name.append(q.unit);
  return name;
}

void write_trace(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                 std::span<const std::pair<double, double>> points, int digits) {
  const QuantityInfo factor = factor_info(v);
  const QuantityInfo chart = chart_info(v);
  csv << "# station: " << v.name << " (" << v.caption << ")\n"
      << "# factor: " << factor.name << " = " << factor_shown << " " << factor.unit << "\n"
      << "# plotted: " << chart.name << ", " << chart.unit << ", against run time, s\n"
      << "time_s," << column_name(chart) << "\n";
  for (const auto& [x, y] : points) {
    csv << format_real(x, csv_format, digits) << ',' << format_real(y, csv_format, digits) << '\n';
  }
}

void write_outcome(std::ostream& csv, const std::optional<std::string>& failure,
                   QuantityInfo response, std::string_view response_text) {
  if (failure) {
    csv << "# run failed: " << *failure << "\n";
  } else {
    csv << "# response: " << response.name << " = " << response_text << " " << response.unit
        << "\n";
  }
}

}  // namespace motorlab
