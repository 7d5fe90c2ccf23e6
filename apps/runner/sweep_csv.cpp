/*
 * Builds the text of a sweep's CSV in pieces: a heading, one line per row and a closing comment.
 * write_sweep_csv() joins the same pieces when all rows are at hand, so both ways of writing give
 * the same text. The header, the row fields and the titles all walk sweep_columns, which keeps
 * them in one order.
 */
#include "apps/runner/sweep_csv.h"

#include <sstream>

#include "numeric/number_text.h"

namespace motorlab {
namespace {

// The significant digits of a sweep's factor texts, as in its rows.
constexpr int factor_digits = 15;

}  // namespace

// A resumed sweep compares this text with the start of its file, so a change of wording, digits or
// order here makes files already written unfit to go on with.
std::string sweep_heading(const Variant& v, real from, real to, int count, CsvStyle style) {
  const QuantityInfo factor = factor_info(v), response = response_info(v);
  const auto shown = [&](real x) { return format_real(x, style.numbers, factor_digits); };
  std::ostringstream out;
  write_comment(out, "station: " + std::string(v.name) + " (" + std::string(v.caption) + ")",
                style);
  write_comment(out,
                "factor: " + std::string(factor.name) + " [" + std::string(factor.unit) +
                    "] from " + shown(from) + " to " + shown(to) + " in " + std::to_string(count) +
                    " runs",
                style);
  write_comment(out,
                "response: " + std::string(response.name) + " [" + std::string(response.unit) + "]",
                style);
  for (std::size_t i = 0; i < std::size(sweep_columns); ++i) {
    if (i > 0) out << style.field_separator;
    out << column_name(sweep_columns[i].quantity(v));
  }
  out << '\n';
  return out.str();
}

// The newline is part of the row: a resumed sweep compares this text with the line it read,
// newline included.
std::string sweep_row_line(const SweepRow& row, CsvStyle style) {
  std::string line;
  for (std::size_t i = 0; i < std::size(sweep_columns); ++i) {
    if (i > 0) line += style.field_separator;
    line += sweep_columns[i].field(row, style);
  }
  return line + '\n';
}

std::string sweep_ending(int count, int failed, CsvStyle style) {
  std::ostringstream out;
  write_comment(
      out, "runs: " + std::to_string(count) + " of which " + std::to_string(failed) + " failed",
      style);
  return out.str();
}

// The opening words are what a resumed sweep looks for when it drops this mark, so they must
// change together with read_resumed().
std::string sweep_interrupted(int done, int count, CsvStyle style) {
  std::ostringstream out;
  write_comment(out, "interrupted after " + std::to_string(done) + " of " + std::to_string(count),
                style);
  return out.str();
}

void write_sweep_csv(std::ostream& out, const Variant& v, real from, real to,
                     std::span<const SweepRow> rows, CsvStyle style) {
  out << sweep_heading(v, from, to, static_cast<int>(rows.size()), style);
  int failed = 0;
  for (const SweepRow& row : rows) {
    out << sweep_row_line(row, style);
    failed += !row.error.empty();
  }
  out << sweep_ending(static_cast<int>(rows.size()), failed, style);
}

std::vector<ColumnTitle> sweep_column_titles(const Variant& v) {
  std::vector<ColumnTitle> titles;
  for (const SweepColumn& c : sweep_columns)
    titles.push_back({column_name(c.quantity(v)), c.title(v)});
  return titles;
}

}  // namespace motorlab
