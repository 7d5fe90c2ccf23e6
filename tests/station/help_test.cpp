// Each station's help says its X and Y with their units, its useful range and what sets it apart
// from its twin.
#include "station/help.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::station;

// Checks the help by searching it for fragments rather than comparing it whole, so wording outside
// them may change freely. A table gives the fragments expected for each station it lists; the next
// test covers twins that share a window caption, the keys and the separator. The last one walks
// the whole catalogue and requires that twins point at each other and differ in operating point.
// The expected numbers are written with the decimal comma, so the format passed in must match
// them.
TEST(Help, EveryStationSaysItsExperimentRangeAndTwin) {
  const struct {
    std::string_view station;
    // These may be only part of the phrase, as the bare unit for motorlab-6, but must not be
    // empty: a search for empty text succeeds at position 0 and would check nothing.
    std::string_view x, y;       // the factor and the response, each with its unit
    std::string_view range;      // as the help writes it
    // For a station without a twin the last field holds the words that say so, as for motorlab-8.
    std::string_view own, twin;  // its operating point, its twin's name and point
  } cases[] = {
      {"motorlab-1", "цикловая масса топлива, г",
       "температура газа в цилиндре за опыт (кельвины минус 273), °C", "X от 0,01 до 0,033 г",
       "380 рад/с, момент нагрузки 17,1",
       "motorlab-2 («ДВС 2») ставит тот же опыт при начальной частоте вращения 300 рад/с и моменте "
       "нагрузки 20,1"},
      {"motorlab-2", "цикловая масса топлива, г", "за опыт (кельвины минус 273), °C",
       "X от 0,015 до 0,033 г", "300 рад/с, момент нагрузки 20,1", "motorlab-1 («ДВС 1»)"},
      {"motorlab-3", "цикловая масса топлива, г", "наибольшее давление в цилиндре за опыт, МПа",
       "X от 0,012 до 0,033 г", "300 рад/с, момент нагрузки 15,1",
       "motorlab-3b («ДВС 3») ставит тот же опыт при начальной частоте вращения 380 рад/с и "
       "моменте "
       "нагрузки 17,1"},
      {"motorlab-3b", "цикловая масса топлива, г", "наибольшее давление в цилиндре за опыт, МПа",
       "X от 0,01 до 0,033 г", "380 рад/с, момент нагрузки 17,1",
       "motorlab-3 («ДВС 3») ставит тот же опыт при начальной частоте вращения 300 рад/с и моменте "
       "нагрузки 15,1"},
      {"motorlab-5", "давление наддува", "масса свежего заряда последнего завершённого цикла, г",
       "X от 0,05 до 0,4 МПа", "380 рад/с",
       "motorlab-6 («ДВС 6») ставит тот же опыт при начальной частоте вращения 300 рад/с"},
      {"motorlab-6", "МПа", "масса свежего заряда последнего завершённого цикла, г",
       "X от 0,05 до 0,22 МПа", "300 рад/с", "motorlab-5 («ДВС 5»)"},
      {"motorlab-8", "диаметр тарелки впускного клапана, м",
       "масса свежего заряда последнего завершённого цикла, г", "X от 0,007 до 0,052 м",
       "300 рад/с, момент нагрузки 17,1", "нет двойника"},
      {"motorlab-9", "диаметр тарелки выпускного клапана, м",
       "свежего заряда последнего завершённого цикла, г", "X от 0,01 до 0,0482 м", "300 рад/с",
       "motorlab-10 («ДВС 10») ставит тот же опыт при начальной частоте вращения 330 рад/с"},
      {"motorlab-10", "диаметр тарелки выпускного клапана, м",
       "свежего заряда последнего завершённого цикла, г", "X от 0,01 до 0,0482 м", "330 рад/с",
       "motorlab-9 («ДВС 9»)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    const std::string help = help_text(station(c.station), {','});
    for (std::string_view part : {c.x, c.y, c.range, c.own, c.twin}) {
      EXPECT_NE(help.find(part), std::string::npos) << part << "\nin:\n" << help;
    }
    // The space and bracket after the name end it: "motorlab-1 (" is not found in "motorlab-10 (",
    // nor "motorlab-3 (" in "motorlab-3b (".
    EXPECT_NE(help.find("Станция " + std::string(c.station) + " ("), std::string::npos);
  }
}

TEST(Help, TwinsWithOneCaptionAreToldApartAndTheKeysAreListed) {
  const std::string help_3 = help_text(station("motorlab-3"), {','});
  const std::string help_3b = help_text(station("motorlab-3b"), {','});
  EXPECT_EQ(help_title(station("motorlab-3")), "Справка — ДВС 3");
  // Both windows are titled «ДВС 3», so the title cannot tell the two apart and the help text has
  // to.
  EXPECT_EQ(help_title(station("motorlab-3b")), help_title(station("motorlab-3")));
  EXPECT_NE(help_3b.find("Заголовок окна у обеих станций один — «ДВС 3»; это motorlab-3b."),
            std::string::npos);
  // The full stop matters: without it the search would also match the sentence that names
  // motorlab-3b.
  EXPECT_NE(help_3.find("это motorlab-3."), std::string::npos);
  // motorlab-1 has a twin too, but that one is captioned «ДВС 2», so the sentence about a shared
  // title must be absent.
  EXPECT_EQ(help_text(station("motorlab-1"), {','}).find("Заголовок окна у обеих"),
            std::string::npos);
  for (std::string_view key : {"Enter", "F1", "Ctrl+J", "Ctrl+P", "Ctrl+C", "«Журнал опытов…»",
                               "«Серия…»", "«Сохранить график…»"})
    EXPECT_NE(help_3.find(key), std::string::npos) << key;
  // The user's separator throughout.
  EXPECT_NE(help_text(station("motorlab-8"), {'.'}).find("X от 0.007 до 0.052 м"),
            std::string::npos);
  EXPECT_EQ(twin_of(station("motorlab-8")), nullptr);
  // Addresses are compared, not contents: twin_of must give the very object that station() refers
  // to.
  EXPECT_EQ(twin_of(station("motorlab-9")), &station("motorlab-10"));
}

// The desktop entries' comments carry the operating point: in the menu it tells twins apart.
TEST(Help, EveryTwinHasAnOperatingPointOfItsOwn) {
  EXPECT_EQ(operating_point(station("motorlab-2"), {','}),
            "начальная частота вращения 300 рад/с, момент нагрузки 20,1 Н·м");
  // Taken by reference, since the check of the twin's twin below compares against the address of
  // the catalogue's own entry; a copy would have another address.
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    const Variant* twin = twin_of(v);
    // Holds in both directions: motorlab-8 must have no twin and every other station must have
    // one, so a new station without a twin has to be named here as well.
    EXPECT_EQ(twin == nullptr, v.name == "motorlab-8");
    if (twin != nullptr) {
      // The relation is mutual: motorlab-9 leads to motorlab-10, and that one back to motorlab-9.
      EXPECT_EQ(twin_of(*twin), &v);
      // One differing quantity is enough, as 300 against 330 рад/с for motorlab-9 and motorlab-10.
      EXPECT_NE(operating_point(*twin, {','}), operating_point(v, {','}));
    }
  }
}

}  // namespace
}  // namespace motorlab
