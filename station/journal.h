// The journal of a station's runs in one session, a report table: its rows, its columns named
// with the station's quantities and units, the order a user puts them in, the text they copy as
// into a spreadsheet, and their CSV file.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/number_text.h"
#include "run/trace_csv.h"
#include "variants/variants.h"

namespace motorlab {

// One run of the session.
struct JournalRow {
  std::string time;               // time of day, "14:05:31"
  std::string factor;             // the factor text as it was typed
  std::string response;           // the response text, empty when the run failed
  std::string message;            // the station's message when it failed, and the note of a
                                  // factor outside the useful range; else empty
  bool factor_is_number = false;  // the text was read as a number (the run got past it)
  bool operator==(const JournalRow&) const = default;
};

// The time of day now, as a row keeps it.
std::string time_of_day_now();

// A caption as a column title: without its "(Х)" or "(Y)" mark and the dot before it,
// "Диаметр тарелки вп. клапана, м. (Х)" -> "Диаметр тарелки вп. клапана, м".
std::string caption_without_mark(std::string_view caption);

// The table the window shows, prints and copies: a title per column (the factor's and the
// response's quantity with its unit, then the message) and three cells per row. The time of a
// row heads it in the window and opens it in the CSV.
inline constexpr std::string_view journal_time_title = "Время";
inline constexpr std::string_view journal_message_title = "Сообщение";
std::array<std::string, 3> journal_titles(const Variant& v);
std::array<std::string, 3> journal_cells(const JournalRow& row);

// The rows ordered by the factor's value, the smallest first (`descending`: the largest), as
// `user` writes numbers; rows whose factor is no number follow in their order. Rows of equal
// factors keep theirs.
std::vector<JournalRow> sorted_by_factor(std::span<const JournalRow> rows, NumberFormat user,
                                         bool descending);
bool is_sorted_by_factor(std::span<const JournalRow> rows, NumberFormat user);

// The rows as a spreadsheet takes them from the clipboard: a header row of the titles, then X, Y
// and the message separated by tabs, one line per run, numbers with the user's separator as the
// window shows them.
std::string journal_clipboard_text(const Variant& v, std::span<const JournalRow> rows);

// How a journal's CSV writes for a user whose decimal separator is `user`: where it is the
// comma, ';' between fields and ',' in numbers, which a spreadsheet in such a locale (Russian)
// reads as numbers; elsewhere ',' and '.'.
CsvStyle journal_csv_style(NumberFormat user);

// The rows as CSV in `journal_csv_style(user)`: '#' lines that say what the file holds, the
// header (each column's Russian title with its unit), then one line per run.
void write_journal_csv(std::ostream& csv, const Variant& v, std::span<const JournalRow> rows,
                       NumberFormat user);

}  // namespace motorlab
