// The journal of a station's runs in one session, newest last: its rows, the text they copy as
// into a spreadsheet, and their CSV file.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

// One run of the session.
struct JournalRow {
  std::string time;               // time of day, "14:05:31"
  std::string factor;             // the factor text as it was typed
  std::string response;           // the response text, empty when the run failed
  std::string message;            // the station's message when it failed, else empty
  bool factor_is_number = false;  // the text was read as a number (the run got past it)
  bool operator==(const JournalRow&) const = default;
};

// The time of day now, as a row keeps it.
std::string time_of_day_now();

// A column of the journal: its CSV name and unit (the station's factor and response give
// theirs), its title in the journal's window, and its value in the CSV from a row and the
// separator the user typed and saw the numbers with (files write them with '.').
struct JournalColumn {
  QuantityInfo (*quantity)(const Variant& v);
  std::string_view title;
  std::string (*value)(const JournalRow& row, NumberFormat user);
};

// time, factor, response, message: the CSV's columns in order; the window shows all but the
// first, which heads its row instead.
std::span<const JournalColumn> journal_columns();

// The rows as a spreadsheet takes them from the clipboard: X, Y and the message separated by
// tabs, one line per run, numbers with the user's separator as the window shows them.
std::string journal_clipboard_text(std::span<const JournalRow> rows);

// The rows as CSV: '#' lines that say what the file holds, the header (each column's name with
// its unit), then one line per run.
void write_journal_csv(std::ostream& csv, const Variant& v, std::span<const JournalRow> rows,
                       NumberFormat user);

}  // namespace motorlab
