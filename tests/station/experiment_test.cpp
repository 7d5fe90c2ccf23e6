// The station core for an experiment that is none of the nine stations (the load torque against
// the indicated mean effective pressure): its runs, its help, its journal, a series, the names
// it suggests and keeps its recovery under.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_driver.h"
#include "station/field.h"
#include "station/help.h"
#include "station/os.h"
#include "station/recovery.h"
#include "station/station.h"
#include "station/useful_range.h"
#include "tests/station/fake_view.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::FakeView;
using testing::station;
using testing::tenth_experiment;

// The response text of a run without a station.
std::string headless_response(const Variant& v, std::string_view factor) {
  Model m;
  NoWindow window;
  return response_text(run_experiment(m, v, factor, {','}, window), {','});
}

struct Tenth {
  Tenth() : core(variant, {','}, view) {}
  Variant variant = tenth_experiment();
  FakeView view;
  StationCore core;
};

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(TenthExperiment, StartShowsTheIndicatedPressureOfItsLoadTorque) {
  Tenth s;
  EXPECT_FALSE(is_station(s.variant));
  EXPECT_EQ(s.core.factor_default(), "20");
  s.core.start("20");
  ASSERT_TRUE(s.view.errors.empty()) << s.view.errors.front().message;
  ASSERT_TRUE(s.view.response.has_value());
  EXPECT_EQ(*s.view.response, headless_response(s.variant, "20"));
  EXPECT_FALSE(s.view.chart.empty());
  // The factor reaches the load torque: another torque, another pressure, and neither is the
  // base station's fresh charge.
  s.core.start("10");
  EXPECT_EQ(*s.view.response, headless_response(s.variant, "10"));
  EXPECT_NE(s.core.journal()[0].response, s.core.journal()[1].response);
  EXPECT_NE(*s.view.response, headless_response(station("motorlab-8"), "0,0368"));
  // No useful range is known: no row is noted outside it, however far the factor lies (a torque
  // that stops the engine says only that).
  s.core.start("1000");
  EXPECT_EQ(s.core.journal().back().message,
            "Двигатель остановился: коленчатый вал не вращается, расчёт прерван");
  EXPECT_EQ(range_note(s.variant, 1e6L, -1.0L, {','}), "");
  EXPECT_EQ(factor_hint(s.variant, {','}), control_text::factor_hint);
}

TEST(TenthExperiment, TheHelpNamesItsQuantitiesAndItsHeldInputs) {
  Variant v = tenth_experiment();
  v.held.set(Input::t_intake, 310);
  const std::vector<HelpSection> help = station_help(v, {','});
  const std::string text = help_text(v, {','});
  EXPECT_TRUE(contains(text,
                       "Опыт нагрузка: ИСД («Момент нагрузки и среднее индикаторное "
                       "давление»)"));
  EXPECT_TRUE(contains(text,
                       "Фактор X — момент нагрузки, Н·м. Отклик Y — среднее индикаторное "
                       "давление последнего завершённого цикла, МПа."));
  EXPECT_TRUE(contains(text, "как меняется давление в цилиндре (Р_цил, МПа)"));
  ASSERT_EQ(help[1].title, "Рабочая точка");
  // The factor is not held; the initial speed is the base station's, the intake air the file's.
  EXPECT_EQ(help[1].paragraphs[0], "Начальная угловая скорость 300 рад/с");
  EXPECT_EQ(help[1].paragraphs[1], "Температура на впуске 310 К");
  EXPECT_EQ(operating_point(v, {','}),
            "начальная частота вращения 300 рад/с, температура воздуха на впуске 310 К");
  // No twin and no useful range: neither is spoken of.
  EXPECT_EQ(twin_of(v), nullptr);
  EXPECT_FALSE(contains(text, "двойник"));
  EXPECT_FALSE(contains(text, "Полезный диапазон"));
  EXPECT_FALSE(contains(text, "свежего заряда"));

  // A range given to it is told, with no station's reasons and no valve's plates.
  Variant ranged = tenth_experiment();
  ranged.useful_range = {5, 19, 0.05L};
  const std::vector<HelpSection> ranged_help = station_help(ranged, {','});
  ASSERT_EQ(ranged_help[2].title, "Полезный диапазон");
  EXPECT_EQ(ranged_help[2].paragraphs[0],
            "X от 5 до 19 Н·м: в нём опыт доходит до конца и отклик значит то, что говорит.");
  EXPECT_FALSE(contains(ranged_help[2].paragraphs[1], "свежего заряда"));
  EXPECT_EQ(range_note(ranged, 30, 0.7L, {','}), "Вне полезного диапазона 5…19 Н·м");

  // Held elsewhere, the load torque is listed with its value.
  Variant boost = tenth_experiment();
  boost.factor = Input::p_amb;
  boost.held.set(Input::load_torque, 20);
  EXPECT_EQ(station_help(boost, {','})[1].paragraphs[1], "Момент нагрузки 20 Н·м");
}

TEST(TenthExperiment, TheJournalSeriesAndSavesAreTitledWithItsQuantities) {
  Tenth s;
  EXPECT_EQ(journal_titles(s.variant),
            (std::array<std::string, 3>{"Момент нагрузки, Н·м", "Ср. индикаторное давление, МПа",
                                        "Сообщение"}));
  s.view.series_answers.push_back(SeriesTexts{"10", "20", "3"});
  s.core.start_series();
  ASSERT_EQ(s.core.journal().size(), 3u);
  const char* factors[] = {"10", "15", "20"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.core.journal()[i].factor, factors[i]);
    EXPECT_EQ(s.core.journal()[i].response, headless_response(s.variant, factors[i]));
  }
  EXPECT_EQ(s.view.series_asked.at(0).factor_caption, "Момент нагрузки, Н·м. (Х)");

  std::ostringstream csv;
  write_journal_csv(csv, s.variant, s.core.journal(), {','});
  EXPECT_TRUE(contains(csv.str(), "журнал опытов опыта «нагрузка: ИСД»"));
  // The name's colon would not do in a file's name on Windows.
  EXPECT_EQ(journal_save_dialog(s.variant).suggested, "нагрузка_ ИСД-journal.csv");
  EXPECT_EQ(chart_save_dialog(s.variant, "20").suggested, "нагрузка_ ИСД_20.png");
  EXPECT_EQ(os::utf8_of(own_recovery_file("/data", s.variant).filename()).find("нагрузка_ ИСД."),
            0u);
  EXPECT_EQ(read_recovery(recovery_text(s.variant, s.core.journal(), {','}), s.variant, {','}).rows,
            s.core.journal());
  EXPECT_EQ(run_title(s.variant, "20", "0,5"),
            "нагрузка: ИСД: момент нагрузки 20 Н·м → ср. индикаторное давление 0,5 МПа");
}

TEST(FileStem, KeepsAStationsNameAndReplacesWhatNoFileNameHolds) {
  const struct {
    std::string_view name, stem;
  } cases[] = {
      {"motorlab-8", "motorlab-8"},
      {"нагрузка ИСД", "нагрузка ИСД"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"line\nbreak\t", "line_break_"},
      {"ends.", "ends_"},
      {"con", "_con"},
      {"Com1.load", "_Com1.load"},
      {"console", "console"},
      {"", "experiment"},
  };
  for (const auto& c : cases) {
    Variant v = station("motorlab-8");
    v.name = c.name;
    EXPECT_EQ(file_stem(v), c.stem) << c.name;
  }
}

}  // namespace
}  // namespace motorlab
