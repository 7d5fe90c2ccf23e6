/*
 * Records the model's state as one row per step, writes the rows as CSV and cuts the last whole
 * cycle out of them. The table state_columns drives the rows, the header and the titles alike, so
 * a column's index means the same in each.
 */
#include "run/state_trace.h"

#include <cmath>
#include <string>

#include "numeric/number_text.h"

namespace motorlab {

StateRow state_row(const Model& m) {
  StateRow r;
  for (std::size_t i = 0; i < r.size(); ++i)
    r[i] = state_columns[i].value(m);
  return r;
}

void StateTrace::run_started(const Model& m) {
  // Lets one trace be used for several runs, keeping only the latest.
  rows_.clear();
  rows_.push_back(state_row(m));
}

void StateTrace::step_done(const Model& m) {
  rows_.push_back(state_row(m));
}

void write_state_csv(std::ostream& csv, const StateTrace& trace, int digits, CsvStyle style) {
  const char sep = style.field_separator;
  std::string header;
  for (const StateColumn& c : state_columns) {
    if (!header.empty()) header += sep;
    header += column_name(c.quantity);
  }
  csv << header << '\n';
  for (const StateRow& r : trace.rows()) {
    std::string line;
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i > 0) line += sep;
      line += format_real(r[i], style.numbers, digits);
    }
    csv << line << '\n';
  }
}

std::vector<ColumnTitle> state_column_titles() {
  std::vector<ColumnTitle> titles;
  for (const StateColumn& c : state_columns)
    titles.push_back({column_name(c.quantity), std::string(c.title)});
  return titles;
}

std::vector<StateRow> last_complete_cycle(const std::vector<StateRow>& rows) {
  constexpr std::size_t angle = state_column("crank angle");
  if (rows.empty()) return {};
  // Cycle k spans (k-1)*720 to k*720 degrees; the run has gone through it whole when it has a
  // state at or before its start and one at or past its end.
  const real first = rows.front()[angle], last = rows.back()[angle];
  // A last angle of 5041 gives k = 7, the cycle from 4320 to 5040; below 720 the loop is not
  // entered.
  const real k = std::floor(last / degrees_per_cycle);
  for (real cycle = k; cycle >= 1; --cycle) {
    const real start = (cycle - 1) * degrees_per_cycle, end = cycle * degrees_per_cycle;
    // Earlier cycles are still tried only while the run began at or before their start.
    if (first > start) break;
    std::size_t from = 0, to = rows.size() - 1;
    // Relies on angles that do not fall from row to row: `from` moves up to the last row at or
    // before the start, and `to` stops at the first at or past the end.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i][angle] <= start) from = i;
      if (rows[i][angle] >= end) {
        to = i;
        break;
      }
    }
    if (rows[to][angle] < end) continue;
    return {rows.begin() + static_cast<std::ptrdiff_t>(from),
            rows.begin() + static_cast<std::ptrdiff_t>(to) + 1};
  }
  return {};
}

}  // namespace motorlab
