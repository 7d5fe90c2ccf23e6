/*
 * Turns a run into CSV text on the caller's stream: `#` lines first, then a header and one row per
 * point. write_trace starts with write_run_heading and does not call write_outcome, so a caller
 * who wants the outcome last calls it after the rows. Header, rows and trace_column_titles all
 * walk trace_columns, which keeps names, values and titles in the same order.
 */
#include "run/trace_csv.h"

#include <algorithm>

namespace motorlab {

std::string csv_field(std::string_view text, CsvStyle style) {
  const char special[] = {style.field_separator, '"', '\r', '\n'};
  // The length is passed explicitly because `special` has no terminating zero.
  if (text.find_first_of(std::string_view(special, std::size(special))) == std::string_view::npos) {
    return std::string(text);
  }
  std::string field = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: `a"b` becomes `"a""b"`.
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

void write_comment(std::ostream& csv, std::string_view text, CsvStyle style) {
  std::string line = "# ";
  line.append(text);
  // Done before csv_field, so a line break never causes quoting; "\r\n" leaves two blanks.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  csv << csv_field(line, style) << '\n';
}

std::string column_name(QuantityInfo q) {
  std::string name(q.name);
  if (!q.unit.empty()) {
    name += '_';
    name.append(q.unit);
  }
  // Runs after the unit is appended, so the slash in "kg/m3" is replaced too.
  std::replace(name.begin(), name.end(), ' ', '_');
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

std::vector<ColumnTitle> trace_column_titles(const Variant& v) {
  std::vector<ColumnTitle> titles;
  for (const TraceColumn& c : trace_columns)
    titles.push_back({column_name(c.quantity(v)), std::string(c.title(v))});
  return titles;
}

void write_run_heading(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                       CsvStyle style) {
  const QuantityInfo factor = factor_info(v);
  write_comment(csv, "station: " + std::string(v.name) + " (" + std::string(v.caption) + ")",
                style);
  write_comment(csv,
                "factor: " + std::string(factor.name) + " = " + std::string(factor_shown) + " " +
                    std::string(factor.unit),
                style);
}

void write_trace(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                 std::span<const std::pair<double, double>> points, int digits, CsvStyle style) {
  const QuantityInfo chart = chart_info(v);
  write_run_heading(csv, v, factor_shown, style);
  write_comment(csv,
                "plotted: " + std::string(chart.name) + " [" + std::string(chart.unit) +
                    "] against run time [s]",
                style);
  std::string header;
  for (const TraceColumn& c : trace_columns) {
    // An empty header marks the first column, which relies on that column's name not being empty.
    if (!header.empty()) header += style.field_separator;
    header += column_name(c.quantity(v));
  }
  csv << header << '\n';
  for (const auto& point : points) {
    std::string line;
    for (const TraceColumn& c : trace_columns) {
      if (!line.empty()) line += style.field_separator;
      // Numbers are not quoted, so the style's decimal separator must differ from its field
      // separator.
      line += format_real(point.*c.value, style.numbers, digits);
    }
    csv << line << '\n';
  }
}

void write_outcome(std::ostream& csv, const std::optional<std::string>& failure,
                   QuantityInfo response, std::string_view response_text, CsvStyle style) {
  // Tests presence, not text: an empty message still reports a failed run.
  if (failure) {
    write_comment(csv, "run failed: " + *failure, style);
  } else {
    write_comment(csv,
                  "response: " + std::string(response.name) + " = " + std::string(response_text) +
                      " " + std::string(response.unit),
                  style);
  }
}

}  // namespace motorlab
