// The runner's CSV texts: fields and `#` lines that a spreadsheet keeps whole in either style,
// column names from quantities, and the trace of a run with its last line.
#include "run/trace_csv.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::station;

// A field is wrapped in quotes only when its own style needs it: the separator is a comma in
// point_csv and a semicolon in comma_csv, so "a,b" is quoted in the first alone. Quotes, line
// feeds and carriage returns are quoted too, and an inner quote is doubled, so say "x" becomes
// "say ""x""". An empty field stays empty, without quotes.
TEST(TraceCsv, FieldsAreQuotedWhenTheyHoldTheSeparatorAQuoteOrABreak) {
  const struct {
    std::string_view text;
    CsvStyle style;
    std::string field;
  } cases[] = {
      {"plain", point_csv, "plain"},
      {"", point_csv, ""},
      {"a,b", point_csv, "\"a,b\""},
      {"a,b", comma_csv, "a,b"},  // the comma is no separator in this style
      {"a;b", comma_csv, "\"a;b\""},
      {"a;b", point_csv, "a;b"},
      {"say \"x\"", point_csv, "\"say \"\"x\"\"\""},
      {"two\nlines", point_csv, "\"two\nlines\""},
      {"cr\r", comma_csv, "\"cr\r\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(csv_field(c.text, c.style), c.field);
  }
}

// Unlike a field, a comment loses its breaks: each becomes one space, so "first\nsecond\r" ends in
// a space and needs no quotes. When the text does need quoting, the quotes go around the whole
// line, with the "# " inside them, so that the separator can't split it into two cells.
TEST(TraceCsv, CommentsStayOneLineAndOneCell) {
  const struct {
    std::string_view text;
    CsvStyle style;
    std::string line;
  } cases[] = {
      {"response: 0.5", point_csv, "# response: 0.5\n"},
      {"run failed: a, b", point_csv, "\"# run failed: a, b\"\n"},
      {"run failed: a, b", comma_csv, "# run failed: a, b\n"},
      {"first\nsecond\r", point_csv, "# first second \n"},
      {"a;\"b\"", comma_csv, "\"# a;\"\"b\"\"\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::ostringstream out;
    write_comment(out, c.text, c.style);
    EXPECT_EQ(out.str(), c.line);
  }
}

// The name is the quantity, an underscore and the unit, with spaces and slashes turned into
// underscores: density in kg/m3 gives density_kg_m3. Hyphens stay, and an empty unit leaves no
// trailing underscore.
TEST(TraceCsv, ColumnNamesFromQuantities) {
  const struct {
    QuantityInfo q;
    std::string name;
  } cases[] = {
      {{"cylinder pressure", "MPa"}, "cylinder_pressure_MPa"},
      {{"fresh-charge mass of the last cycle", "g"}, "fresh-charge_mass_of_the_last_cycle_g"},
      {{"density", "kg/m3"}, "density_kg_m3"},
      {{"burned fraction", ""}, "burned_fraction"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(column_name(c.q), c.name);
}

// A trace: the run's heading, what is plotted, the header, a line per point and the last line.
TEST(TraceCsv, TraceAndItsOutcomeInBothStyles) {
  const Variant& v = station("motorlab-8");
  // The second value has more digits than the 4 asked for below, so 0.123456789 must come out as
  // 0.1235.
  const std::vector<std::pair<double, double>> points = {{5e-5, 0.0}, {1e-4, 0.123456789}};
  std::ostringstream point, comma;
  // The factor is passed as text and must appear in the heading exactly as given, whatever the
  // style. The outcome goes to the same stream afterwards, which makes it the last line.
  write_trace(point, v, "0.0368", points, 4);
  write_outcome(point, std::nullopt, response_info(v), "0.5045");
  write_trace(comma, v, "0,03", points, 4, comma_csv);
  // With an error given, the "run failed" line takes the place of the response, so the response
  // text may be empty.
  write_outcome(comma, std::string("Двигатель остановился: вал стоит"), response_info(v), "",
                comma_csv);
  EXPECT_EQ(point.str(),
            "# station: motorlab-8 (ДВС 8)\n"
            "# factor: intake valve plate diameter = 0.0368 m\n"
            "# plotted: net intake mass of the current cycle [g] against run time [s]\n"
            "time_s,net_intake_mass_of_the_current_cycle_g\n"
            "5e-05,0\n"
            "0.0001,0.1235\n"
            "# response: fresh-charge mass of the last cycle = 0.5045 g\n");
  EXPECT_EQ(comma.str(),
            "# station: motorlab-8 (ДВС 8)\n"
            "# factor: intake valve plate diameter = 0,03 m\n"
            "# plotted: net intake mass of the current cycle [g] against run time [s]\n"
            "time_s;net_intake_mass_of_the_current_cycle_g\n"
            "5e-05;0\n"
            "0,0001;0,1235\n"
            "# run failed: Двигатель остановился: вал стоит\n");
}

// Checked for every station in the catalogue: the second title's name is built from chart_info by
// column_name, so the titles can be matched to a trace's header. The size is asserted first
// because the checks below index both entries.
TEST(TraceCsv, ColumnTitlesAreTheChartsAxes) {
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    const std::vector<ColumnTitle> titles = trace_column_titles(v);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].name, "time_s");
    EXPECT_EQ(titles[0].title, time_axis_title);
    EXPECT_EQ(titles[1].name, column_name(chart_info(v)));
    EXPECT_EQ(titles[1].title, v.left_axis_title);
  }
}

}  // namespace
}  // namespace motorlab
