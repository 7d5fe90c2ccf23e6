/*
 * Holds the table work behind a session's journal: titles, cells, sorting, the clipboard text and
 * the CSV. Rows keep the factor and response as texts in the user's separator. Sorting parses the
 * factor for its key but returns the rows unchanged, and the CSV rewrites the separator without
 * parsing, so no digits are lost. The clipboard and the CSV both take their column titles from
 * journal_titles.
 */
#include "station/journal.h"

#include <algorithm>
#include <ctime>
#include <optional>

#include "station/field.h"
#include "station/os.h"
#include "station/texts.h"

namespace motorlab {
namespace {

// A cell must not break the row or the column it sits in.
std::string one_cell(std::string_view text) {
  std::string cell(text);
  for (char& c : cell) {
    // One space for one character, so a CR LF pair becomes two spaces.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return cell;
}

// The factor's value where the row's text is a number.
std::optional<real> factor_value(const JournalRow& row, NumberFormat user) {
  if (!row.factor_is_number) return std::nullopt;
  try {
    return parse_real(row.factor, user);
  } catch (const ConversionError&) {
    // A text that fails to parse despite its flag sorts with the rows that have no number, and the
    // sort goes on.
    return std::nullopt;
  }
}

// A number text of the user's as `style` writes numbers.
std::string number_in(std::string_view text, NumberFormat user, CsvStyle style) {
  // Goes through '.' so that any pair of separators works: " 0,035 " becomes "0.035" and then
  // "0,035" in a comma style. An empty response stays empty.
  std::string s = with_point(text, user);
  std::replace(s.begin(), s.end(), '.', style.numbers.decimal_separator);
  return s;
}

}  // namespace

std::string time_of_day_now() {
  std::tm local{};
  char text[16] = "";
  // If the local time cannot be had, the buffer keeps its empty string and the row gets no time.
  if (os::local_time(std::time(nullptr), local))
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

std::string caption_without_mark(std::string_view caption) {
  std::string_view t = caption;
  // Only the last " (" is cut, so an earlier parenthesis stays in the title.
  if (const std::size_t paren = t.rfind(" ("); paren != std::string_view::npos)
    t = t.substr(0, paren);
  while (t.ends_with('.'))
    t.remove_suffix(1);
  return std::string(t);
}

std::array<std::string, 3> journal_titles(const Variant& v) {
  return {caption_without_mark(v.factor_caption), caption_without_mark(v.response_caption),
          std::string(journal_message_title)};
}

// The order must match journal_titles, since cells and titles are paired by position.
std::array<std::string, 3> journal_cells(const JournalRow& row) {
  return {row.factor, row.response, row.message};
}

std::vector<JournalRow> sorted_by_factor(std::span<const JournalRow> rows, NumberFormat user,
                                         bool descending) {
  // Each factor is parsed once, not at every comparison, and the pointers spare moving whole rows
  // during the sort; they stay valid because `rows` is not changed here.
  struct Keyed {
    std::optional<real> x;
    const JournalRow* row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (const JournalRow& r : rows)
    keyed.push_back({factor_value(r, user), &r});
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
    // Rows without a number go last in both directions: "5", "abc", "2" gives 2, 5, abc, or 5, 2,
    // abc when descending. Two such rows compare as equal, and the stable sort keeps their order.
    if (!a.x || !b.x) return a.x.has_value() && !b.x.has_value();
    return descending ? *a.x > *b.x : *a.x < *b.x;
  });
  std::vector<JournalRow> sorted;
  sorted.reserve(rows.size());
  for (const Keyed& k : keyed)
    sorted.push_back(*k.row);
  return sorted;
}

bool is_sorted_by_factor(std::span<const JournalRow> rows, NumberFormat user) {
  // Works because the sort is stable: rows already in ascending order come back identical, equal
  // factors included. An empty journal counts as sorted.
  return sorted_by_factor(rows, user, false) == std::vector<JournalRow>(rows.begin(), rows.end());
}

std::string journal_clipboard_text(const Variant& v, std::span<const JournalRow> rows) {
  const std::array<std::string, 3> titles = journal_titles(v);
  std::string text = titles[0] + '\t' + titles[1] + '\t' + titles[2] + '\n';
  for (const JournalRow& r : rows) {
    // The message cell is added only when there is one, so a successful run without a note gives
    // two cells under three titles.
    text += one_cell(trimmed(r.factor)) + '\t' + one_cell(r.response);
    if (!r.message.empty()) text += '\t' + one_cell(r.message);
    text += '\n';
  }
  return text;
}

CsvStyle journal_csv_style(NumberFormat user) {
  return user.decimal_separator == ',' ? comma_csv : point_csv;
}

void write_journal_csv(std::ostream& csv, const Variant& v, std::span<const JournalRow> rows,
                       NumberFormat user) {
  const CsvStyle style = journal_csv_style(user);
  const std::string whose =
      is_station(v) ? "станции " + std::string(v.name) : "опыта «" + std::string(v.name) + "»";
  write_comment(csv, "журнал опытов " + whose + " (" + std::string(v.caption) + ")", style);
  write_comment(csv, "у неудавшегося опыта нет отклика: сообщение говорит почему", style);
  csv << csv_field(journal_time_title, style);
  for (const std::string& title : journal_titles(v))
    csv << style.field_separator << csv_field(title, style);
  csv << '\n';
  for (const JournalRow& r : rows) {
    // A factor that was not read as a number is written as typed, since swapping separators could
    // alter a text that is not a number.
    const std::string factor = r.factor_is_number ? number_in(r.factor, user, style) : r.factor;
    const std::string response = number_in(r.response, user, style);
    const char sep = style.field_separator;
    // Every row has the header's four columns, with separators written even around an empty
    // response or message.
    csv << csv_field(r.time, style) << sep << csv_field(factor, style) << sep
        << csv_field(response, style) << sep << csv_field(r.message, style);
    csv << '\n';
  }
}

}  // namespace motorlab
