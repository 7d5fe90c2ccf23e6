// The catalogue against the stations as designed (docs/stations.md, "The nine stations").
#include "variants/variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/number_text.h"

namespace motorlab {
namespace {

// Holds the station catalogue to a hand-written table of expected values, then checks what is
// built on it: lookup by name, unit descriptions, desktop names and the build's own station list.
// Each Row gives one station's window texts, geometry and model settings, and
// DesignedStationsAsDesigned walks the table and the catalogue side by side, so the order of the
// rows matters. The other tests iterate over the catalogue or pick stations by name, and keep no
// state between them.
struct Row {
  std::string_view name;
  Family family;
  FactorValve valve;  // valve-diameter builds only
  real omega_initial, load_torque, diameter_default;
  std::string_view caption;
  int left, top;
  std::string_view factor_caption;
  int factor_label_left, factor_label_width;
  std::string_view default_factor_text;
  std::string_view response_caption;
  int response_label_width;
  std::string_view chart_title, left_axis_title;
  Rgb colour;
};

// The (Х) that ends a factor caption is Cyrillic and the (Y) that ends a response caption is
// Latin. Typing the look-alike letter here makes the comparison with the catalogue fail.
constexpr std::string_view fuel = "Цикловая масса топлива, г. (Х)";
constexpr std::string_view boost = "Давление наддува, МПа. (Х)";
constexpr std::string_view intake_diameter = "Диаметр тарелки вп. клапана, м. (Х)";
constexpr std::string_view exhaust_diameter = "Диаметр тарелки вып. клапана, м. (Х)";
constexpr std::string_view max_temperature = "Макс. температура, С. (Y)";
constexpr std::string_view max_pressure = "Макс. давление, МПа. (Y)";
constexpr std::string_view fresh_charge = "Масса свежего заряда, г. (Y)";
constexpr std::string_view temperature_title =
    "Изменение температуры рабочего тела в цилиндре двигателя";
constexpr std::string_view pressure_title = "Изменение давления рабочего тела в цилиндре двигателя";
constexpr std::string_view fresh_title = "Изменение массы свежего заряда в цилиндре двигателя";

constexpr auto temp_f = Family::fuel_temperature;
constexpr auto pres_f = Family::fuel_pressure;
constexpr auto boost_f = Family::boost;
constexpr auto valve_f = Family::valve_diameter;
// Rows of the other families also carry this value, with a diameter of 0, as filler: both are
// compared only for valve_diameter.
constexpr auto in = FactorValve::intake;
constexpr auto exh = FactorValve::exhaust;

// The designed stations, in the catalogue's order.
constexpr Row expected_rows[] = {
    {"motorlab-1", temp_f, in, 380, 17.1L, 0, "ДВС 1", 161, 29, fuel, 80, 197, "0,06",
     max_temperature, 164, temperature_title, "Т_цил, С", cl_red},
    {"motorlab-2", temp_f, in, 300, 20.1L, 0, "ДВС 2", 74, 162, fuel, 80, 197, "0,06",
     max_temperature, 164, temperature_title, "Т_цил, С", cl_red},
    {"motorlab-3", pres_f, in, 300, 15.1L, 0, "ДВС 3", 187, 119, fuel, 80, 197, "0,06",
     max_pressure, 161, pressure_title, "Р_цил, МПа", cl_purple},
    {"motorlab-3b", pres_f, in, 380, 17.1L, 0, "ДВС 3", 170, 268, fuel, 80, 197, "0,06",
     max_pressure, 161, pressure_title, "Р_цил, МПа", cl_purple},
    {"motorlab-5", boost_f, in, 380, 17.1L, 0, "ДВС 5", 123, 228, boost, 80, 181, "0,1",
     fresh_charge, 183, fresh_title, "m_цил, г", cl_red},
    {"motorlab-6", boost_f, in, 300, 17.1L, 0, "ДВС 6", 240, 124, boost, 80, 181, "0,1",
     fresh_charge, 183, fresh_title, "m_цил, г", cl_red},
    {"motorlab-8", valve_f, in, 300, 17.1L, 0.0368L, "ДВС 8", 158, 106, intake_diameter, 64, 231,
     "0,0368", fresh_charge, 183, fresh_title, "m_цил, г", cl_red},
    {"motorlab-9", valve_f, exh, 300, 17.1L, 0.033L, "ДВС 9", 158, 106, exhaust_diameter, 64, 240,
     "0,03", fresh_charge, 183, fresh_title, "m_цил, г", cl_red},
    {"motorlab-10", valve_f, exh, 330, 17.1L, 0.033L, "ДВС 10", 158, 106, exhaust_diameter, 64, 240,
     "0,03", fresh_charge, 183, fresh_title, "m_цил, г", cl_red},
};

// Every designed station is in the catalogue, in the designed order, with its designed values. A
// station added later has no row here; the tests that iterate over the catalogue cover it.
TEST(Catalogue, DesignedStationsAsDesigned) {
  const auto rows = catalogue();
  // Kept across rows, so the search only moves forward. A catalogue of A, N, B passes for rows A
  // and B, since the search steps over N; with B before A, the search for B runs to the end and
  // fails.
  std::size_t at = 0;
  for (const Row& e : expected_rows) {
    SCOPED_TRACE(e.name);
    while (at < rows.size() && rows[at].name != e.name)
      ++at;
    ASSERT_LT(at, rows.size()) << "missing, or out of the designed order";
    const Variant& v = rows[at];
    EXPECT_EQ(v.name, e.name);
    EXPECT_EQ(v.family(), e.family);
    // Exact comparison, with no tolerance. The table's fractions carry the L suffix because 17.1
    // rounded to double first differs from 17.1L wherever long double is wider.
    EXPECT_EQ(v.model.omega_initial, e.omega_initial);
    EXPECT_EQ(v.model.load_torque, e.load_torque);
    // The default diameter and the default factor text are separate values and need not agree:
    // motorlab-9 has 0.033 for the one and "0,03" for the other.
    if (e.family == Family::valve_diameter) {
      EXPECT_EQ(v.model.factor_valve, e.valve);
      EXPECT_EQ(v.model.diameter_default, e.diameter_default);
    }
    EXPECT_EQ(v.caption, e.caption);
    EXPECT_EQ(v.left, e.left);
    EXPECT_EQ(v.top, e.top);
    EXPECT_EQ(v.factor_caption, e.factor_caption);
    EXPECT_EQ(v.factor_label_left, e.factor_label_left);
    EXPECT_EQ(v.factor_label_width, e.factor_label_width);
    EXPECT_EQ(v.default_factor_text, e.default_factor_text);
    EXPECT_EQ(v.response_caption, e.response_caption);
    EXPECT_EQ(v.response_label_width, e.response_label_width);
    EXPECT_EQ(v.chart_title, e.chart_title);
    EXPECT_EQ(v.left_axis_title, e.left_axis_title);
    EXPECT_TRUE(v.series_colour == e.colour);
  }
}

// Letters that look alike and are not: spelled here by their code points.
TEST(Catalogue, CyrillicAndLatinLetters) {
  const std::string cyrillic_ha = "(\u0425)";
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    EXPECT_TRUE(v.factor_caption.ends_with(cyrillic_ha));
    EXPECT_TRUE(v.response_caption.ends_with("(Y)"));  // Latin
    switch (v.family()) {
      case Family::fuel_temperature:
        EXPECT_EQ(v.left_axis_title, "\u0422_\u0446\u0438\u043b, \u0421");
        // Takes the unit after the first comma and space. The length 2 is in bytes: U+0421 takes
        // two in UTF-8, while a Latin C takes one, so the substring would then be the C and the
        // full stop.
        EXPECT_EQ(v.response_caption.substr(v.response_caption.find(", ") + 2, 2), "\u0421");
        break;
      case Family::fuel_pressure:
        EXPECT_EQ(v.left_axis_title, "\u0420_\u0446\u0438\u043b, \u041c\u041f\u0430");
        break;
      case Family::boost:
      case Family::valve_diameter:
        EXPECT_EQ(v.left_axis_title, "m_\u0446\u0438\u043b, \u0433");
        break;
    }
  }
}

// The same text must parse to the exact value with a comma as separator and throw with a point, so
// these defaults cannot be read under the wrong format unnoticed.
TEST(Catalogue, DefaultFactorTextsUseTheComma) {
  const struct {
    std::string_view station;
    real value;
  } cases[] = {
      {"motorlab-1", 0.06L}, {"motorlab-5", 0.1L}, {"motorlab-8", 0.0368L}, {"motorlab-10", 0.03L}};
  for (const auto& c : cases) {
    const Variant* v = find_variant(c.station);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(parse_real(v->default_factor_text, NumberFormat{','}), c.value) << c.station;
    EXPECT_THROW(parse_real(v->default_factor_text, NumberFormat{'.'}), ConversionError);
  }
}

// Compares addresses, not contents: find_variant must point to the catalogue's own element, and
// catalogue() must give the same elements on every call. The names that must not be found show the
// match is exact: case, a trailing space, a bare prefix and a window caption all miss.
TEST(Catalogue, FindsExactlyTheNineNames) {
  for (const Variant& v : catalogue())
    EXPECT_EQ(find_variant(v.name), &v);
  for (std::string_view name :
       {"motorlab-4", "motorlab-7", "motorlab-3B", "motorlab-8 ", "motorlab", "", "ДВС 8"}) {
    EXPECT_EQ(find_variant(name), nullptr) << "'" << name << "'";
  }
}

// The runner's descriptions follow the family and, for a valve, which one is the factor.
TEST(Catalogue, QuantityDescriptions) {
  const struct {
    std::string_view station;
    std::string_view factor_unit, response_unit, chart_unit;
    std::string_view factor_name_part;
  } cases[] = {{"motorlab-1", "g", "degC", "degC", "fuel"},
               {"motorlab-3", "g", "MPa", "MPa", "fuel"},
               {"motorlab-5", "MPa", "g", "g", "boost"},
               {"motorlab-8", "m", "g", "g", "intake"},
               {"motorlab-9", "m", "g", "g", "exhaust"}};
  for (const auto& c : cases) {
    const Variant& v = *find_variant(c.station);
    SCOPED_TRACE(c.station);
    EXPECT_EQ(factor_info(v).unit, c.factor_unit);
    EXPECT_NE(factor_info(v).name.find(c.factor_name_part), std::string_view::npos);
    EXPECT_EQ(response_info(v).unit, c.response_unit);
    EXPECT_EQ(chart_info(v).unit, c.chart_unit);
  }
}

}  // namespace
}  // namespace motorlab

namespace motorlab {
namespace {

// The build makes a program of each name in its own list; that list and the catalogue must name
// the same stations in the same order.
TEST(Catalogue, TheBuildListsTheSameStations) {
  std::vector<std::string> built;
  std::string_view list = MOTORLAB_BUILD_STATIONS;
  while (!list.empty()) {
    // With no comma left find gives npos, and min turns that into the end of the list, so the last
    // name is taken whole.
    const std::size_t end = std::min(list.find(','), list.size());
    built.emplace_back(list.substr(0, end));
    // Drops the name and its comma. The cap matters after the last name, where end + 1 is past the
    // end and remove_prefix would be undefined: for "a,bc" the first pass drops 2 of 4 characters,
    // and in the second min(3, 2) drops the 2 left.
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  std::vector<std::string> catalogued;
  for (const Variant& v : catalogue())
    catalogued.emplace_back(v.name);
  EXPECT_EQ(built, catalogued);
}

}  // namespace
}  // namespace motorlab

namespace motorlab {
namespace {

// The desktop menu lists the stations by these names: no two may read alike, and a station's
// name carries its own number even where its window caption shares a sibling's ("ДВС 3").
TEST(Catalogue, DesktopNamesTellTheStationsApart) {
  std::vector<std::string> names;
  for (const Variant& v : catalogue()) {
    const std::string name = desktop_name(v);
    // The part after the last space must end the station's name: "ДВС 3b" gives "3b", which ends
    // motorlab-3b. A name without a space is compared whole, since npos + 1 wraps to 0.
    EXPECT_TRUE(std::string_view(v.name).ends_with(name.substr(name.rfind(' ') + 1))) << name;
    EXPECT_FALSE(experiment_summary(v).empty()) << v.name;
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    names.push_back(name);
  }
  EXPECT_EQ(desktop_name(*find_variant("motorlab-3b")), "ДВС 3b");
}

}  // namespace
}  // namespace motorlab
