// The useful range of each family as the user reads it: the field's hint and the journal's note
// for a run outside it or with a fresh charge that cannot be.
#include "station/useful_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "station/station.h"
#include "tests/station/fake_view.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::station;

// The number a factor's text stands for, as a run reads it: none for a text that is no number.
std::optional<real> factor_of(std::string_view text, NumberFormat format) {
  try {
    return parse_real(text, format);
  } catch (const ConversionError&) {
    return std::nullopt;
  }
}

TEST(UsefulRange, TheNoteOfEachFamily) {
  const std::string outside_8 = "Вне полезного диапазона 0,007…0,052 м";
  const std::string plates = ": тарелки двух клапанов не помещаются в цилиндре диаметром 0,085 м";
  const std::string negative = "отрицательная масса свежего заряда физически невозможна";
  const struct {
    std::string_view station;
    std::string_view factor;
    std::optional<real> response;  // none: the run failed
    std::string note;
    char separator = ',';
  } cases[] = {
      // Valve diameter: the bore holds both plates up to the upper end.
      {"motorlab-8", "0,0368", 0.5L, ""},
      {"motorlab-8", "0,007", 0.24L, ""},  // both ends belong to the range
      {"motorlab-8", "0,052", 0.5L, ""},
      {"motorlab-8", "0,005", 0.18L, outside_8},
      {"motorlab-8", "0,06", 0.5L, outside_8 + plates},
      {"motorlab-8", "0,5", -3.47L, outside_8 + plates + "; " + negative},
      {"motorlab-8", "0,0368", -0.1L, "Отрицательная масса свежего заряда физически невозможна"},
      {"motorlab-8", "1", std::nullopt, outside_8 + plates},
      {"motorlab-8", "0.005", 0.18L, "Вне полезного диапазона 0.007…0.052 м", '.'},
      {"motorlab-9", "0,049", 0.5L,
       "Вне полезного диапазона 0,01…0,0482 м: тарелки двух клапанов не помещаются в цилиндре "
       "диаметром 0,085 м"},
      {"motorlab-10", "0,03", 0.5L, ""},
      // Boost: no geometric limit.
      {"motorlab-5", "0,1", 0.49L, ""},
      {"motorlab-5", "0,45", std::nullopt, "Вне полезного диапазона 0,05…0,4 МПа"},
      {"motorlab-6", "0,03", 0.14L, "Вне полезного диапазона 0,05…0,22 МПа"},
      // Fuel: a temperature or pressure is never called impossible for its sign.
      {"motorlab-1", "0,02", -5.0L, ""},
      {"motorlab-2", "0,06", 4289.7L, "Вне полезного диапазона 0,015…0,033 г"},
      {"motorlab-3", "0,011", 6.3L, "Вне полезного диапазона 0,012…0,033 г"},
      {"motorlab-3b", "0,033", 9.8L, ""},
      // A text that is no number has no place in the range.
      {"motorlab-8", "abc", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + std::string(c.factor));
    const NumberFormat format{c.separator};
    EXPECT_EQ(range_note(station(c.station), factor_of(c.factor, format), c.response, format),
              c.note);
  }
}

TEST(UsefulRange, TheFieldsHintAndEveryRowsRangeLieWhereRunsComplete) {
  EXPECT_EQ(factor_hint(station("motorlab-5"), {','}),
            "Поле ввода значения фактора Х\nПолезный диапазон: 0,05…0,4 МПа");
  for (const Variant& v : catalogue()) {
    SCOPED_TRACE(v.name);
    const UsefulRange& r = v.useful_range;
    EXPECT_LT(r.lowest, r.highest);
    if (r.geometric_limit > 0) {
      EXPECT_LE(r.highest, r.geometric_limit);
    }
    EXPECT_EQ(r.geometric_limit > 0, v.family() == Family::valve_diameter);
  }
}

// Both ends of every range run to the end, and the journal keeps the note beside a response.
TEST(UsefulRange, ItsEndsRunAndTheJournalNotesARunOutside) {
  for (const Variant& v : catalogue()) {
    for (const real end : {v.useful_range.lowest, v.useful_range.highest}) {
      const std::string text = format_real(end, {','}, 15);
      SCOPED_TRACE(std::string(v.name) + " " + text);
      testing::FakeView view;
      StationCore core(v, {','}, view);
      core.start(text);
      EXPECT_TRUE(view.errors.empty());
      ASSERT_EQ(core.journal().size(), 1u);
      EXPECT_EQ(core.journal()[0].message, "");
    }
  }
  testing::FakeView view;
  StationCore core(station("motorlab-8"), {','}, view);
  core.start("0,5");
  ASSERT_EQ(core.journal().size(), 1u);
  EXPECT_EQ(core.journal()[0].response.substr(0, 5), "-3,47");
  EXPECT_EQ(core.journal()[0].message,
            "Вне полезного диапазона 0,007…0,052 м: тарелки двух клапанов не помещаются в "
            "цилиндре диаметром 0,085 м; отрицательная масса свежего заряда физически невозможна");
}

}  // namespace
}  // namespace motorlab
