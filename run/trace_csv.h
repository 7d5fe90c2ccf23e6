// The runner's CSV files: their field and decimal separators, header lines and the chart points
// of a run, what the runner's --trace writes and the window's "Сохранить точки…" saves, so that
// both files read alike.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

// How a CSV separates its fields and writes its numbers: ',' and '.' by default; ';' and ',' for
// a spreadsheet in a locale whose decimal separator is the comma (Russian, German, ...).
struct CsvStyle {
  char field_separator = ',';
  NumberFormat numbers{'.'};
};
inline constexpr CsvStyle point_csv{',', {'.'}};
inline constexpr CsvStyle comma_csv{';', {','}};

// The title of every time axis: the stations' charts, the pictures, the trace's time column.
inline constexpr std::string_view time_axis_title = "Время, с";

// A field of a CSV row, quoted when it holds the field separator, a quote or a line break.
std::string csv_field(std::string_view text, CsvStyle style = point_csv);

// A `#` line that a spreadsheet keeps in one cell: "# " and `text`, the whole line quoted as
// one field when the text holds the field separator or a quote. Line breaks in `text` become
// blanks, so the line stays one line.
void write_comment(std::ostream& csv, std::string_view text, CsvStyle style = point_csv);

// A CSV column name from a quantity: "cylinder pressure", "MPa" -> "cylinder_pressure_MPa";
// "density", "kg/m3" -> "density_kg_m3"; "burned fraction", "" -> "burned_fraction".
std::string column_name(QuantityInfo q);

// A column of one of the runner's CSVs as its reader meets it: the name in its header line and
// the Russian title of an axis that shows it.
struct ColumnTitle {
  std::string name, title;
};

// One column of the trace: its quantity (name and unit), its title, and its value in a point
// (time in s, the plotted quantity in its unit). Both depend on the station.
struct TraceColumn {
  QuantityInfo (*quantity)(const Variant& v);
  std::string_view (*title)(const Variant& v);
  double std::pair<double, double>::*value;
};

inline constexpr TraceColumn trace_columns[] = {
    {[](const Variant&) {
       return QuantityInfo{"time", "s"};
     },
     [](const Variant&) { return time_axis_title; }, &std::pair<double, double>::first},
    {chart_info, [](const Variant& v) { return v.left_axis_title; },
     &std::pair<double, double>::second},
};

// The trace's columns at station `v`, with their Russian titles.
std::vector<ColumnTitle> trace_column_titles(const Variant& v);

// The header lines and one row per point (time in s, the plotted quantity in its unit), numbers
// with `digits` significant digits. `factor_shown` is the factor as the user gave it.
void write_trace(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                 std::span<const std::pair<double, double>> points, int digits,
                 CsvStyle style = point_csv);

// The first lines of every CSV of a run: the station, and the factor as `factor_shown`.
void write_run_heading(std::ostream& csv, const Variant& v, std::string_view factor_shown,
                       CsvStyle style = point_csv);

// The last line of a CSV output tells a complete run from a failed one: "# response: ..." or
// "# run failed: <message>".
void write_outcome(std::ostream& csv, const std::optional<std::string>& failure,
                   QuantityInfo response, std::string_view response_text,
                   CsvStyle style = point_csv);

}  // namespace motorlab
