#include "apps/runner/grid_csv.h"

#include <sstream>

#include "numeric/number_text.h"
#include "station/journal.h"

namespace motorlab {
namespace {

QuantityInfo quantity(Input input) {
  return {info(input).name, info(input).unit};
}

std::string axis_line(std::string_view which, const GridAxis& a, CsvStyle style) {
  const InputInfo& i = info(a.input);
  const auto shown = [&](real value) {
    return format_real(value, style.numbers, grid_value_digits);
  };
  return std::string(which) + ": " + std::string(i.name) + " [" + std::string(i.unit) + "] (" +
         std::string(i.description) + ") from " + shown(a.from) + " to " + shown(a.to) + " in " +
         std::to_string(a.count) + (a.count == 1 ? " value" : " values");
}

}  // namespace

std::vector<std::string> grid_column_names(const Variant& v, Input x, Input y) {
  return {column_name(quantity(x)), column_name(quantity(y)), column_name(response_info(v)),
          "error"};
}

std::string grid_heading(const Variant& v, const GridAxis& x, const GridAxis& y, CsvStyle style) {
  const QuantityInfo response = response_info(v);
  std::ostringstream out;
  write_comment(out, "station: " + std::string(v.name) + " (" + std::string(v.caption) + ")",
                style);
  write_comment(out, axis_line("x", x, style), style);
  write_comment(out, axis_line("y", y, style), style);
  write_comment(out,
                "response: " + std::string(response.name) + " [" + std::string(response.unit) + "]",
                style);
  write_comment(out, "rows: all y values at each x in turn", style);
  const std::vector<std::string> names = grid_column_names(v, x.input, y.input);
  for (std::size_t i = 0; i < names.size(); ++i)
    out << (i > 0 ? std::string(1, style.field_separator) : "") << names[i];
  out << '\n';
  return out.str();
}

std::string grid_row_line(real x, real y, const GridOutcome& outcome, int digits, CsvStyle style) {
  std::string line = format_real(x, style.numbers, grid_value_digits);
  line += style.field_separator;
  line += format_real(y, style.numbers, grid_value_digits);
  line += style.field_separator;
  if (outcome.response) line += format_real(*outcome.response, style.numbers, digits);
  line += style.field_separator;
  line += csv_field(outcome.failure, style);
  return line + '\n';
}

std::string grid_ending(std::size_t count, std::size_t failed, CsvStyle style) {
  std::ostringstream out;
  write_comment(
      out, "points: " + std::to_string(count) + " of which " + std::to_string(failed) + " failed",
      style);
  return out.str();
}

std::string grid_interrupted(std::size_t done, std::size_t count, CsvStyle style) {
  std::ostringstream out;
  write_comment(out, "interrupted after " + std::to_string(done) + " of " + std::to_string(count),
                style);
  return out.str();
}

std::vector<ColumnTitle> grid_column_titles(const Variant& v, Input x, Input y) {
  const std::vector<std::string> names = grid_column_names(v, x, y);
  return {{names[0], caption_without_mark(info(x).caption)},
          {names[1], caption_without_mark(info(y).caption)},
          {names[2], caption_without_mark(v.response_caption)},
          {names[3], "Сообщение об ошибке"}};
}

}  // namespace motorlab
