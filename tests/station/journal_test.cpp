// The journal's texts: its column titles, the order it sorts in, what its rows copy as, what its
// CSV file holds and how its recovery file reads back.
#include "station/journal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "station/recovery.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::station;

const std::vector<JournalRow> rows{
    {"14:05:31", " 0,0368\t", "0,504521639001234", "", true},
    {"14:06:02", "abc", "", "'abc' is not a valid floating point value", false},
    {"14:06:40", "1", "", "Invalid floating point operation", true},
    {"14:07:00", "a,\"b\"\nc", "", "'a,\"b\"\nc' is not a valid floating point value", false},
};

// The quantity and its unit, without the "(Х)"/"(Y)" mark, for each family's captions.
TEST(JournalTitles, AreTheCaptionsWithoutTheirMarks) {
  struct Case {
    const char* station;
    std::array<std::string, 3> titles;
  };
  const Case cases[] = {
      {"motorlab-1", {"Цикловая масса топлива, г", "Макс. температура, С", "Сообщение"}},
      {"motorlab-3b", {"Цикловая масса топлива, г", "Макс. давление, МПа", "Сообщение"}},
      {"motorlab-5", {"Давление наддува, МПа", "Масса свежего заряда, г", "Сообщение"}},
      {"motorlab-9", {"Диаметр тарелки вып. клапана, м", "Масса свежего заряда, г", "Сообщение"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(journal_titles(station(c.station)), c.titles) << c.station;
}

// A header row first, then X, Y and the message where there is one; the factor trimmed, and
// nothing in a cell breaks its row or column.
TEST(JournalClipboardText, AHeaderRowThenOneLinePerRunTabsBetweenCells) {
  const std::string header = "Диаметр тарелки вп. клапана, м\tМасса свежего заряда, г\tСообщение\n";
  EXPECT_EQ(journal_clipboard_text(station("motorlab-8"), rows),
            header +
                "0,0368\t0,504521639001234\n"
                "abc\t\t'abc' is not a valid floating point value\n"
                "1\t\tInvalid floating point operation\n"
                "a,\"b\" c\t\t'a,\"b\" c' is not a valid floating point value\n");
  EXPECT_EQ(journal_clipboard_text(station("motorlab-8"), {}), header);
}

// The fields of a CSV line, quotes undone, as a spreadsheet splits them.
std::vector<std::string> fields_of(const std::string& line, char separator) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == separator && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Under a comma locale ';' between fields and ',' in numbers, elsewhere ',' and '.': either way
// the titles are Russian with units and the factor and the response read back as the numbers
// the station ran and showed.
TEST(JournalCsv, ReadsBackAsNumbersInBothLocaleForms) {
  struct Case {
    NumberFormat user;
    char field_separator;
    std::vector<JournalRow> rows;
  };
  const Case cases[] = {
      {{','},
       ';',
       {{"09:00:00", "0,0368", "0,504521639001234", "", true},
        {"09:00:05", "4e-2", "4,00000000000001E-5", "", true}}},
      {{'.'},
       ',',
       {{"09:00:00", "0.0368", "0.504521639001234", "", true},
        {"09:00:05", " 4e-2", "4.00000000000001E-5", "", true}}},
  };
  for (const Case& c : cases) {
    std::ostringstream csv;
    write_journal_csv(csv, station("motorlab-8"), c.rows, c.user);
    std::istringstream in(csv.str());
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with('#')) lines.push_back(fields_of(line, c.field_separator));
    }
    ASSERT_EQ(lines.size(), 3u) << csv.str();
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Время", "Диаметр тарелки вп. клапана, м",
                                                  "Масса свежего заряда, г", "Сообщение"}));
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      ASSERT_EQ(lines[i + 1].size(), 4u) << csv.str();
      EXPECT_EQ(lines[i + 1][0], c.rows[i].time);
      EXPECT_EQ(parse_real(lines[i + 1][1], c.user), parse_real(c.rows[i].factor, c.user));
      EXPECT_EQ(parse_real(lines[i + 1][2], c.user), parse_real(c.rows[i].response, c.user));
    }
  }
}

// Texts stay whole whatever they hold: a field with the separator, a quote or a line break is
// quoted; a factor that is no number is written as it was typed.
TEST(JournalCsv, QuotesTextsThatHoldTheSeparatorAQuoteOrALineBreak) {
  std::ostringstream csv;
  write_journal_csv(csv, station("motorlab-8"), rows, {','});
  EXPECT_EQ(
      csv.str(),
      "# журнал опытов станции motorlab-8 (ДВС 8)\n"
      "# у неудавшегося опыта нет отклика: сообщение говорит почему\n"
      "Время;Диаметр тарелки вп. клапана, м;Масса свежего заряда, г;Сообщение\n"
      "14:05:31;0,0368;0,504521639001234;\n"
      "14:06:02;abc;;'abc' is not a valid floating point value\n"
      "14:06:40;1;;Invalid floating point operation\n"
      "14:07:00;\"a,\"\"b\"\"\nc\";;\"'a,\"\"b\"\"\nc' is not a valid floating point value\"\n");
  std::ostringstream point;
  write_journal_csv(point, station("motorlab-8"), rows, {'.'});
  EXPECT_NE(point.str().find("\nВремя,\"Диаметр тарелки вп. клапана, м\",\"Масса свежего заряда, "
                             "г\",Сообщение\n"),
            std::string::npos)
      << point.str();
}

// By the factor's value, not its text ("10" after "9"); texts that are no number last, in their
// order; equal factors keep theirs.
TEST(JournalSorting, ByTheFactorsValueTextsLastStable) {
  const std::vector<JournalRow> unsorted{
      {"1", "10", "a", "", true},  {"2", "abc", "", "m", false}, {"3", "9", "b", "", true},
      {"4", "1e1", "c", "", true}, {"5", "-0,5", "d", "", true}, {"6", "x", "", "m", false},
  };
  const auto times = [](const std::vector<JournalRow>& r) {
    std::string t;
    for (const JournalRow& row : r)
      t += row.time;
    return t;
  };
  EXPECT_EQ(times(sorted_by_factor(unsorted, {','}, false)), "531426");
  EXPECT_EQ(times(sorted_by_factor(unsorted, {','}, true)), "143526");
  EXPECT_FALSE(is_sorted_by_factor(unsorted, {','}));
  EXPECT_TRUE(is_sorted_by_factor(sorted_by_factor(unsorted, {','}, false), {','}));
}

TEST(TimeOfDay, IsHoursMinutesSeconds) {
  const std::string t = time_of_day_now();
  ASSERT_EQ(t.size(), 8u) << t;
  for (std::size_t i : {0, 1, 3, 4, 6, 7})
    EXPECT_TRUE(t[i] >= '0' && t[i] <= '9') << t;
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
}

// --- The recovery file ------------------------------------------------------------------------

// Every row comes back as it was, whatever its texts hold (tabs, line breaks, backslashes); a
// station whose user now writes the other separator gets its numbers in that one.
TEST(RecoveryText, GivesBackEveryRow) {
  const Variant& v = station("motorlab-8");
  std::vector<JournalRow> odd = rows;
  odd.push_back({"14:08:00", "C:\\x\\t\r", "", "\\n\t\\", false});
  const RecoveryRead read = read_recovery(recovery_text(v, odd, {','}), v, {','});
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.rows, odd);

  const std::vector<JournalRow> numbers{{"09:00:00", "0,0368", "0,504521639001234", "", true},
                                        {"09:00:01", "0,5 m", "", "'0,5 m' is not ...", false}};
  const RecoveryRead other = read_recovery(recovery_text(v, numbers, {','}), v, {'.'});
  EXPECT_EQ(other.rows,
            (std::vector<JournalRow>{{"09:00:00", "0.0368", "0.504521639001234", "", true},
                                     {"09:00:01", "0,5 m", "", "'0,5 m' is not ...", false}}));
}

// A file that is not whole, not ours, of another version or another station gives the rows it
// could read before the fault and says what is wrong; none of them throws.
TEST(RecoveryText, ADamagedFileGivesTheRowsBeforeTheFaultAndSaysWhy) {
  const Variant& v = station("motorlab-8");
  const std::string whole = recovery_text(v, rows, {','});
  const std::string head = "motorlab journal recovery 1\nstation motorlab-8\ndecimal ,\n";
  const std::string row1 = "row\t14:05:31\t1\t0,0368\t0,5\t\n";
  struct Case {
    std::string text;
    std::size_t rows_read;
    std::string problem;
  };
  const Case cases[] = {
      {"", 0, "это не файл журнала станции"},
      {"\x89PNG\r\n", 0, "это не файл журнала станции"},
      {"motorlab journal recovery 2\nstation motorlab-8\n", 0,
       "записан другой версией программы (формат «2», эта читает «1»)"},
      {"motorlab journal recovery 1\nstation motorlab-9\ndecimal ,\nend 0\n", 0,
       "записан не этой станцией"},
      {"motorlab journal recovery 1\nstation motorlab-8\ndecimal ;\nend 0\n", 0,
       "повреждён в строке 3"},
      {whole.substr(0, whole.size() - 7), 4, "оборван после 4-й строки журнала"},
      {whole.substr(0, whole.rfind("row")), 3, "оборван после 3-й строки журнала"},
      {head + row1 + "row\t14:05:32\t1\t0,04\n" + "end 2\n", 1, "повреждён в строке 5"},
      {head + row1 + "row\t14:05:32\t2\t0,04\t0,5\t\nend 2\n", 1, "повреждён в строке 5"},
      {head + row1 + "row\t14:05:32\t1\t0,04\\q\t0,5\t\nend 2\n", 1, "повреждён в строке 5"},
      {head + row1 + "end 2\n", 1, "повреждён в строке 5"},
      {head + row1 + "end 1\nrow\t1\t1\t1\t1\t\n", 1, "повреждён в строке 5"},
      {head + row1 + "end 1", 1, "оборван после 1-й строки журнала"},
  };
  for (const Case& c : cases) {
    const RecoveryRead read = read_recovery(c.text, v, {','});
    EXPECT_EQ(read.problem, c.problem) << c.text;
    EXPECT_EQ(read.rows.size(), c.rows_read) << c.text;
  }
}

}  // namespace
}  // namespace motorlab
