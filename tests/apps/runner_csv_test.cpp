// Reading back the runner's own CSVs: a whole file in either style gives its station, columns and
// numbers; anything else (another program's CSV, a file cut short, a broken row) is refused with
// a line that says why, its control bytes escaped.
#include "apps/runner/runner_csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/trace_csv.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using namespace std::string_literals;
using testing::station;
using Row = std::vector<std::optional<double>>;

// The kept values, row by row.
std::vector<Row> rows_of(const RunnerCsv& csv) {
  // One entry per data row even if no column is kept, so the row count itself is compared: two
  // rows with nothing kept give two empty `Row`s.
  std::vector<Row> rows(csv.rows);
  // `k` is a position in `csv.kept`, not a column of the file: with `kept` {2, 0}, `k` = 0 reads
  // the third column.
  for (std::size_t r = 0; r < csv.rows; ++r)
    for (std::size_t k = 0; k < csv.kept.size(); ++k)
      rows[r].push_back(csv.value(r, k));
  return rows;
}

// The three texts hold the same table, so one set of expectations serves them all and only the
// separator differs. The reader is not told the style: it has to find `;` and the decimal comma
// from the text, so that `0,001` comes back as 0.001.
TEST(RunnerCsv, ReadsAWholeFileInEitherStyle) {
  const struct {
    const char* what;
    std::string text;
    char separator;
  } cases[] = {
      {"point",
       "# station: motorlab-5 (ДВС 5)\n"
       "\"# run failed: a, b\"\n"
       "boost_pressure_MPa,fresh-charge_mass_of_the_last_cycle_g,error\n"
       "0.001,,\"a, b\"\n"
       "0.1,0.5,\n"
       "# runs: 2 of which 1 failed\n",
       ','},
      {"with a byte-order mark",
       "\xEF\xBB\xBF# station: motorlab-5 (ДВС 5)\n"
       "boost_pressure_MPa,fresh-charge_mass_of_the_last_cycle_g,error\n"
       "0.001,,\"a, b\"\n"
       "0.1,0.5,\n"
       "# runs: 2 of which 1 failed\n",
       ','},
      {"comma, with CR LF",
       "# station: motorlab-5 (ДВС 5)\r\n"
       "\"# a; b\"\r\n"
       "boost_pressure_MPa;fresh-charge_mass_of_the_last_cycle_g;error\r\n"
       "0,001;;\"a; b\"\r\n"
       "0,1;0,5;\r\n"
       "# runs: 2 of which 1 failed\r\n",
       ';'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunnerCsv csv = read_runner_csv(c.text);
    // Compares addresses: the reader must point at the very entry `station()` returns, not at an
    // equal copy.
    EXPECT_EQ(csv.station, &station("motorlab-5"));
    EXPECT_EQ(csv.field_separator, c.separator);
    EXPECT_EQ(csv.columns,
              (std::vector<std::string>{"boost_pressure_MPa",
                                        "fresh-charge_mass_of_the_last_cycle_g", "error"}));
    EXPECT_EQ(csv.column("error"), 2u);
    EXPECT_EQ(csv.column("time_s"), std::nullopt);
    // With no chooser passed, all three columns are kept. An empty number field reads as no value,
    // and so does the `error` column, whether it holds text ("a, b") or nothing; text there does
    // not make the row a broken one.
    EXPECT_EQ(rows_of(csv),
              (std::vector<Row>{{0.001, std::nullopt, std::nullopt}, {0.1, 0.5, std::nullopt}}));
  }
}

// Only the chosen columns' numbers are kept, in the order chosen, a column twice if asked; the
// others are read all the same, and a stream is read as a string is.
TEST(RunnerCsv, KeepsTheChosenColumns) {
  const std::string text =
      "# station: motorlab-8 (ДВС 8)\n"
      "a_s,b_g,c_m\n"
      "1,2,3\n"
      "4,,6\n"
      "# response: 1\n";
  // Worked from the rows 1,2,3 and 4,,6: keeping {2, 0} gives {3, 1} and {6, 4}, and keeping
  // column 1 twice gives {2, 2}, then two missing values.
  const struct {
    std::vector<std::size_t> kept;
    std::vector<Row> rows;
  } cases[] = {
      {{2, 0}, {{3, 1}, {6, 4}}},
      {{1, 1}, {{2, 2}, {std::nullopt, std::nullopt}}},
      {{}, {{}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.kept));
    std::vector<std::string> seen;
    // The chooser is handed the header's names and answers with column indexes; `seen` lies
    // outside it so that the names can be checked once the read is over.
    const auto keep = [&](const std::vector<std::string>& columns) {
      seen = columns;
      return c.kept;
    };
    std::istringstream stream(text);
    for (const RunnerCsv& csv : {read_runner_csv(text, keep), read_runner_csv(stream, keep)}) {
      EXPECT_EQ(seen, (std::vector<std::string>{"a_s", "b_g", "c_m"}));
      EXPECT_EQ(csv.kept, c.kept);
      EXPECT_EQ(rows_of(csv), c.rows);
    }
  }
  // Column 0 alone is kept while the `x` stands in column 1, so the throw can only come from a
  // column whose numbers are dropped.
  EXPECT_THROW(read_runner_csv(text.substr(0, text.find("4,,6")) + "4,x,6\n# response: 1\n",
                               [](const auto&) { return std::vector<std::size_t>{0}; }),
               CsvReadError)
      << "a column not kept is still a number";
}

// A trace as the runner writes it, for cutting.
std::string a_trace() {
  // `write_outcome` adds the closing '#' line without which the reader refuses the file. The first
  // time, 5e-5, matters too: the "header only" case finds its cut at the text `5e-05,`.
  std::ostringstream csv;
  write_trace(csv, station("motorlab-8"), "0.0368", {{{5e-5, 0.0}, {1e-4, 0.25}, {1.5e-4, 0.5}}},
              15);
  write_outcome(csv, std::nullopt, response_info(station("motorlab-8")), "0.5");
  return csv.str();
}

TEST(RunnerCsv, RefusesWhatIsNoWholeCsvOfTheRunner) {
  const std::string text = a_trace();
  // The uncut trace has to read, or the refusals of its cut forms would prove nothing about the
  // cuts.
  ASSERT_NO_THROW(read_runner_csv(text));
  // The search starts before the final newline, at size - 2, so it finds the one that ends the
  // line before. In "ab\ncd\n" it finds index 2, and the last line is "cd\n".
  const std::string last_line = text.substr(text.rfind('\n', text.size() - 2) + 1);
  // Each `message` is a part of the expected text. Its line numbers start at 1 and count the '#'
  // lines: station 1, header 2, first row 3. The case with a NUL needs the `s` suffix, as a plain
  // literal would end at that byte.
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"foreign", "a,b\n1,2\n", "not a CSV of the motorlab runner: it does not start with"},
      {"unknown station", "# station: motorlab-4 (x)\nt,y\n1,2\n# response: 1\n",
       "its station is unknown"},
      {"cut in a line", text.substr(0, text.find("time_s") + 3), "its last line is incomplete"},
      {"cut at a line", text.substr(0, text.size() - last_line.size()), "no closing '#' line"},
      {"header only", text.substr(0, text.find("5e-05,")), "no closing '#' line"},
      {"no header", "# station: motorlab-8 (ДВС 8)\n# response: 1\n", "no header line"},
      {"a header of other names", "# station: motorlab-8 (ДВС 8)\nt (s),y\n1,2\n# response: 1\n",
       "line 2 is no header of column names"},
      {"short row", "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1\n# response: 1\n",
       "line 3 has 1 fields, the header 2"},
      {"text in a number", "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,abc\n# response: 1\n",
       "line 3, column y_g: 'abc' is not a number"},
      {"a number out of range",
       "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,1e400\n# response: 1\n",
       "line 3, column y_g: '1e400' is out of range"},
      {"an unclosed quote", "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,\"2\n# response: 1\n",
       "a quote is not closed"},
      {"a row after the end", text + "1,2\n", "is a row after the '#' lines that end it"},
      {"control bytes in a number",
       "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,\x1b]0;x\x07\x7f\n# response: 1\n",
       "line 3, column y_g: '\\x1b]0;x\\x07\\x7f' is not a number"},
      {"a NUL in a number", "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,2\0\n# response: 1\n"s,
       "line 3, column y_g: '2\\x00' is not a number"},
      {"a byte-order mark not at the start",
       "# station: motorlab-8 (ДВС 8)\n\xEF\xBB\xBFtime_s,y_g\n", "line 2 is no header"},
      {"a quoted '#' line of two fields",
       "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,2\n\"# response: 1\",x\n",
       "a quoted '#' line holds more than one field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      read_runner_csv(c.text);
      // Reached only when the read returned without throwing.
      ADD_FAILURE() << "read";
    } catch (const CsvReadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      // Taken as unsigned because UTF-8 bytes from 0x80 up would be negative in a signed `char`
      // and pass for control bytes. A newline counts as one, so the message must also be a single
      // line.
      EXPECT_FALSE(std::any_of(message.begin(), message.end(), [](unsigned char b) {
        return b < 0x20 || b == 0x7f;
      })) << message;
    }
  }
}

// An empty line is one empty field, not none. Inside quotes a separator is plain text and a
// doubled quote stands for one, so `"say ""x"""` gives `say "x"`; the comma in `1,5` stays because
// the separator there is `;`.
TEST(RunnerCsv, SplitsALineOutsideQuotes) {
  const struct {
    std::string_view line;
    char separator;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b,,c", ',', {"a", "b", "", "c"}},
      {"", ',', {""}},
      {"\"a,b\",c", ',', {"a,b", "c"}},
      {"\"say \"\"x\"\"\";1,5", ';', {"say \"x\"", "1,5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(split_csv_line(c.line, c.separator), c.fields);
  }
  // The open quote takes in the comma, and the line ends before it is closed.
  EXPECT_THROW(split_csv_line("\"open,", ','), CsvReadError);
}

}  // namespace
}  // namespace motorlab
