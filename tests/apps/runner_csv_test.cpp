// Reading back the runner's own CSVs: a whole file in either style gives its station, columns and
// numbers; anything else (another program's CSV, a file cut short, a broken row) is refused with
// a line that says why.
#include "apps/runner/runner_csv.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/trace_csv.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::station;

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
    EXPECT_EQ(csv.station, &station("motorlab-5"));
    EXPECT_EQ(csv.field_separator, c.separator);
    EXPECT_EQ(csv.columns,
              (std::vector<std::string>{"boost_pressure_MPa",
                                        "fresh-charge_mass_of_the_last_cycle_g", "error"}));
    EXPECT_EQ(csv.column("error"), 2u);
    EXPECT_EQ(csv.column("time_s"), std::nullopt);
    using Row = std::vector<std::optional<double>>;
    EXPECT_EQ(csv.rows,
              (std::vector<Row>{{0.001, std::nullopt, std::nullopt}, {0.1, 0.5, std::nullopt}}));
  }
}

// A trace as the runner writes it, for cutting.
std::string a_trace() {
  std::ostringstream csv;
  write_trace(csv, station("motorlab-8"), "0.0368", {{{5e-5, 0.0}, {1e-4, 0.25}, {1.5e-4, 0.5}}},
              15);
  write_outcome(csv, std::nullopt, response_info(station("motorlab-8")), "0.5");
  return csv.str();
}

TEST(RunnerCsv, RefusesWhatIsNoWholeCsvOfTheRunner) {
  const std::string text = a_trace();
  ASSERT_NO_THROW(read_runner_csv(text));
  const std::string last_line = text.substr(text.rfind('\n', text.size() - 2) + 1);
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
      {"a quoted '#' line of two fields",
       "# station: motorlab-8 (ДВС 8)\ntime_s,y_g\n1,2\n\"# response: 1\",x\n",
       "a quoted '#' line holds more than one field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      read_runner_csv(c.text);
      ADD_FAILURE() << "read";
    } catch (const CsvReadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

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
  EXPECT_THROW(split_csv_line("\"open,", ','), CsvReadError);
}

}  // namespace
}  // namespace motorlab
