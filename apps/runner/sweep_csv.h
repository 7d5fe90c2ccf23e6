// The CSV of a sweep: one row per grid factor, in factor order, with its response or the message
// its run ended with.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "run/trace_csv.h"
#include "station/journal.h"
#include "variants/variants.h"

namespace motorlab {

// One run of a sweep.
struct SweepRow {
  std::string factor;    // as run, with '.' and 15 significant digits
  std::string response;  // in the CSV's style; empty when the run failed
  std::string error;     // the message the run ended with; empty when it did not fail
  double factor_value = 0, response_value = 0;  // for the picture
};

// One column of the sweep: its quantity (name and unit) and title at a station, and its field in
// a row.
struct SweepColumn {
  QuantityInfo (*quantity)(const Variant& v);
  std::string (*title)(const Variant& v);
  std::string (*field)(const SweepRow& row, CsvStyle style);
};

inline constexpr SweepColumn sweep_columns[] = {
    {factor_info, [](const Variant& v) { return caption_without_mark(v.factor_caption); },
     [](const SweepRow& row, CsvStyle style) {
       std::string text = row.factor;
       for (char& c : text)
         if (c == '.') c = style.numbers.decimal_separator;
       return text;
     }},
    {response_info, [](const Variant& v) { return caption_without_mark(v.response_caption); },
     [](const SweepRow& row, CsvStyle) { return row.response; }},
    {[](const Variant&) {
       return QuantityInfo{"error", ""};
     },
     [](const Variant&) { return std::string("Сообщение об ошибке"); },
     [](const SweepRow& row, CsvStyle style) { return csv_field(row.error, style); }},
};

// The whole CSV: the `#` lines naming the station, the factor's range and the response, the
// header, the rows and the count of runs and failures.
void write_sweep_csv(std::ostream& out, const Variant& v, real from, real to,
                     std::span<const SweepRow> rows, CsvStyle style);

// The CSV in its pieces, for a sweep that writes each row as soon as the rows before it are done:
// the `#` lines and the column header of a sweep of `count` runs; one row; the last line of a
// sweep that ran every factor; the last line of one stopped by a signal after `done` rows.
std::string sweep_heading(const Variant& v, real from, real to, int count, CsvStyle style);
std::string sweep_row_line(const SweepRow& row, CsvStyle style);
std::string sweep_ending(int count, int failed, CsvStyle style);
std::string sweep_interrupted(int done, int count, CsvStyle style);

// The sweep's columns at station `v`, with their Russian titles.
std::vector<ColumnTitle> sweep_column_titles(const Variant& v);

}  // namespace motorlab
