#include "station/journal.h"

#include <ctime>
#include <iterator>

#include "run/trace_csv.h"
#include "station/field.h"

namespace motorlab {
namespace {

// A cell must not break the row or the column it sits in.
std::string one_cell(std::string_view text) {
  std::string cell(text);
  for (char& c : cell) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return cell;
}

// A name alone where there is no unit: "time", not "time_".
std::string header_name(QuantityInfo q) {
  return q.unit.empty() ? std::string(q.name) : column_name(q);
}

const JournalColumn columns[] = {
    {[](const Variant&) {
       return QuantityInfo{"time", ""};
     },
     "Время", [](const JournalRow& r, NumberFormat) { return r.time; }},
    {factor_info, "X",
     [](const JournalRow& r, NumberFormat user) {
       return r.factor_is_number ? with_point(r.factor, user) : r.factor;
     }},
    {response_info, "Y",
     [](const JournalRow& r, NumberFormat user) { return with_point(r.response, user); }},
    {[](const Variant&) {
       return QuantityInfo{"message", ""};
     },
     "Сообщение", [](const JournalRow& r, NumberFormat) { return r.message; }},
};

}  // namespace

std::string time_of_day_now() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);  // the window's thread is the only caller
  char text[16] = "";
  if (local != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

std::span<const JournalColumn> journal_columns() {
  return columns;
}

std::string journal_clipboard_text(std::span<const JournalRow> rows) {
  std::string text;
  for (const JournalRow& r : rows) {
    text += one_cell(trimmed(r.factor)) + '\t' + one_cell(r.response);
    if (!r.message.empty()) text += '\t' + one_cell(r.message);
    text += '\n';
  }
  return text;
}

void write_journal_csv(std::ostream& csv, const Variant& v, std::span<const JournalRow> rows,
                       NumberFormat user) {
  csv << "# station: " << v.name << " (" << v.caption << ")\n"
      << "# runs of one session, oldest first; a failed run has no response and says why\n";
  for (const JournalColumn& c : columns)
    csv << (&c == columns ? "" : ",") << header_name(c.quantity(v));
  csv << '\n';
  for (const JournalRow& r : rows) {
    for (const JournalColumn& c : columns)
      csv << (&c == columns ? "" : ",") << csv_field(c.value(r, user));
    csv << '\n';
  }
}

}  // namespace motorlab
