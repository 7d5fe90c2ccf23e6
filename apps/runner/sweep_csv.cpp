#include "apps/runner/sweep_csv.h"

#include "numeric/number_text.h"

namespace motorlab {
namespace {

// The significant digits of a sweep's factor texts, as in its rows.
constexpr int factor_digits = 15;

}  // namespace

std::string caption_title(std::string_view caption) {
  std::string_view t = caption;
  if (const std::size_t paren = t.rfind(" ("); paren != std::string_view::npos)
    t = t.substr(0, paren);
  while (t.ends_with('.'))
    t.remove_suffix(1);
  return std::string(t);
}

void write_sweep_csv(std::ostream& out, const Variant& v, real from, real to,
                     std::span<const SweepRow> rows, CsvStyle style) {
  const QuantityInfo factor = factor_info(v), response = response_info(v);
  const auto shown = [&](real x) { return format_real(x, style.numbers, factor_digits); };
  write_comment(out, "station: " + std::string(v.name) + " (" + std::string(v.caption) + ")",
                style);
  write_comment(out,
                "factor: " + std::string(factor.name) + " [" + std::string(factor.unit) +
                    "] from " + shown(from) + " to " + shown(to) + " in " +
                    std::to_string(rows.size()) + " runs",
                style);
  write_comment(out,
                "response: " + std::string(response.name) + " [" + std::string(response.unit) + "]",
                style);
  std::string header;
  for (std::size_t i = 0; i < std::size(sweep_columns); ++i) {
    if (i > 0) header += style.field_separator;
    header += column_name(sweep_columns[i].quantity(v));
  }
  out << header << '\n';
  int failed = 0;
  for (const SweepRow& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < std::size(sweep_columns); ++i) {
      if (i > 0) line += style.field_separator;
      line += sweep_columns[i].field(row, style);
    }
    out << line << '\n';
    failed += !row.error.empty();
  }
  write_comment(
      out,
      "runs: " + std::to_string(rows.size()) + " of which " + std::to_string(failed) + " failed",
      style);
}

std::vector<ColumnTitle> sweep_column_titles(const Variant& v) {
  std::vector<ColumnTitle> titles;
  for (const SweepColumn& c : sweep_columns)
    titles.push_back({column_name(c.quantity(v)), c.title(v)});
  return titles;
}

}  // namespace motorlab
