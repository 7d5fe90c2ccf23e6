// The journal's texts: what its rows copy as and what its CSV file holds.
#include "station/journal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

// X and Y as two numeric columns, the message in a third only where there is one; the factor
// trimmed, and nothing in a cell breaks its row or column.
TEST(JournalClipboardText, OneLinePerRunTabsBetweenCells) {
  EXPECT_EQ(journal_clipboard_text(rows),
            "0,0368\t0,504521639001234\n"
            "abc\t\t'abc' is not a valid floating point value\n"
            "1\t\tInvalid floating point operation\n"
            "a,\"b\" c\t\t'a,\"b\" c' is not a valid floating point value\n");
  EXPECT_EQ(journal_clipboard_text({}), "");
}

// Numbers with '.', a factor that was no number as it was typed, fields quoted as CSV quotes
// them; the header from the columns' table.
TEST(JournalCsv, SaysWhatItHoldsAndWritesNumbersWithAPoint) {
  std::ostringstream csv;
  write_journal_csv(csv, station("motorlab-8"), rows, {','});
  EXPECT_EQ(
      csv.str(),
      "# station: motorlab-8 (ДВС 8)\n"
      "# runs of one session, oldest first; a failed run has no response and says why\n"
      "time,intake_valve_plate_diameter_m,fresh-charge_mass_of_the_last_cycle_g,message\n"
      "14:05:31,0.0368,0.504521639001234,\n"
      "14:06:02,abc,,'abc' is not a valid floating point value\n"
      "14:06:40,1,,Invalid floating point operation\n"
      "14:07:00,\"a,\"\"b\"\"\nc\",,\"'a,\"\"b\"\"\nc' is not a valid floating point value\"\n");
}

TEST(JournalCsv, AStationWithAPointKeepsItsCommasInTexts) {
  std::ostringstream csv;
  const std::vector<JournalRow> point_rows{{"09:00:00", "0.06", "2345.67890123456", "", true},
                                           {"09:00:05", "0,06", "", "'0,06' is not ...", false}};
  write_journal_csv(csv, station("motorlab-1"), point_rows, {'.'});
  const std::string text = csv.str();
  EXPECT_NE(text.find("\n09:00:00,0.06,2345.67890123456,\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n09:00:05,\"0,06\",,\"'0,06' is not ...\"\n"), std::string::npos) << text;
}

// The window heads its columns X, Y and "Сообщение"; the time heads each row.
TEST(JournalColumns, TimeFactorResponseMessage) {
  std::vector<std::string_view> titles;
  for (const JournalColumn& c : journal_columns())
    titles.push_back(c.title);
  EXPECT_EQ(titles, (std::vector<std::string_view>{"Время", "X", "Y", "Сообщение"}));
}

TEST(TimeOfDay, IsHoursMinutesSeconds) {
  const std::string t = time_of_day_now();
  ASSERT_EQ(t.size(), 8u) << t;
  for (std::size_t i : {0, 1, 3, 4, 6, 7})
    EXPECT_TRUE(t[i] >= '0' && t[i] <= '9') << t;
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
}

}  // namespace
}  // namespace motorlab
