// The station core with a fake view: Start and its outcomes, one run at a time, the chart's
// batches, the journal it keeps, and its saves through a replaceable writer.
#include "station/station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "run/run_driver.h"
#include "run/trace_csv.h"
#include "station/os.h"
#include "tests/run/stored_results.h"
#include "tests/station/fake_view.h"
#include "tests/support/station_names.h"
#include "tests/support/temp_dir.h"

namespace motorlab {
namespace {

using testing::FakeView;
using testing::station;

// motorlab-8's default run, stored with '.'.
const std::string reference = std::string(testing::stored_run("motorlab-8").response);

// The same run without a station: its points.
struct Headless final : RunWindow {
  void set_start_enabled(bool) override {}
  void clear_results() override { points.clear(); }
  void add_chart_point(double x, double y) override { points.add(x, y); }
  void append_response(const std::string&) override {}
  void process_pending_messages() override {}
  ChartPoints points;
};

ChartPoints headless_points(const Variant& v, std::string_view text, NumberFormat format) {
  Headless run;
  Model m;
  try {
    run_experiment(m, v, text, format, run);
  } catch (const std::exception&) {
  }
  return run.points;
}

using Station = testing::FakeStation;

// `name` in the home folder, as the first save suggests it.
std::string in_home(std::string_view name) {
  std::string path = os::home_folder();
  if (path.back() != '/') path += '/';
  return path + std::string(name);
}

// A path as a message shows it: with '\' between the folders on Windows.
std::string native(std::string path) {
  if constexpr (std::filesystem::path::preferred_separator == '\\')
    std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool is_time_of_day(const std::string& t) {
  const auto digit = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
  return t.size() == 8 && t[2] == ':' && t[5] == ':' && digit(0) && digit(1) && digit(3) &&
         digit(4) && digit(6) && digit(7);
}

// --- Start ---------------------------------------------------------------------------------

TEST(Start, ShowsTheRunDriversResponseAndTheReducedChart) {
  Station s("motorlab-8");
  EXPECT_EQ(s.core.factor_default(), "0,0368");
  s.core.start("0,0368");

  EXPECT_TRUE(s.view.errors.empty());
  EXPECT_EQ(s.view.response, testing::with_separator(reference, ','));
  EXPECT_TRUE(s.view.start_enabled);
  EXPECT_FALSE(s.core.running());

  const ChartPoints expected = headless_points(station("motorlab-8"), "0,0368", {','});
  EXPECT_EQ(s.core.chart_points().points(), expected.points());
  const ChartBounds b = expected.bounds();
  EXPECT_EQ(s.view.chart,
            without_level_runs(drawn_points(expected.points(), b.min_x, b.max_x, s.view.columns)));
  EXPECT_LT(s.view.chart.size(), expected.points().size());
  EXPECT_EQ(s.view.axes, readable_chart_axes(b));
  // Time from 0 to the last point; the quantity from 0 with room above its highest point.
  EXPECT_EQ(s.view.axes.x->low, 0);
  EXPECT_EQ(s.view.axes.x->high, expected.points().back().x);
  EXPECT_EQ(s.view.axes.y->low, b.min_y);
  EXPECT_GT(s.view.axes.y->high, b.max_y);

  ASSERT_EQ(s.core.journal().size(), 1u);
  const JournalRow& row = s.core.journal()[0];
  EXPECT_TRUE(is_time_of_day(row.time)) << row.time;
  EXPECT_EQ(row, (JournalRow{row.time, "0,0368", *s.view.response, "", true}));
  EXPECT_EQ(s.view.journal_changes, 1);

  s.core.copy_response();
  EXPECT_EQ(s.view.clipboard, *s.view.response);
}

// Each error is the station's message word for word with a hint below it; nothing is shown as
// the response, and the points up to a failure stay on the chart.
TEST(Start, ReportsEachErrorWithItsHint) {
  const std::string invalid = "Invalid floating point operation";
  const std::string stall = "Двигатель остановился: коленчатый вал не вращается, расчёт прерван";
  const struct {
    std::string_view station;
    char separator;
    std::string_view text;
    ErrorReport error;
    bool factor_is_number;
    std::string_view note = {};  // after the message in the journal: a factor outside the range
  } cases[] = {
      {"motorlab-8",
       ',',
       "abc",
       {"'abc' is not a valid floating point value",
        "Введите число; десятичный разделитель — запятая, например 0,0368."},
       false},
      {"motorlab-8",
       '.',
       "0,0368",
       {"'0,0368' is not a valid floating point value",
        "Введите число; десятичный разделитель — точка, например 0.0368."},
       false},
      {"motorlab-8",
       ',',
       "1",
       {invalid,
        "Модель не смогла досчитать опыт с этим значением фактора. Попробуйте значение ближе к "
        "0,0368."},
       true,
       "Вне полезного диапазона 0,007…0,052 м: тарелки двух клапанов не помещаются в цилиндре "
       "диаметром 0,085 м"},
      {"motorlab-1",
       '.',
       "0",
       {"Floating point division by zero",
        "Модель не смогла досчитать опыт с этим значением фактора. Попробуйте значение ближе к "
        "0.06."},
       true,
       "Вне полезного диапазона 0.01…0.033 г"},
      {"motorlab-8",
       ',',
       "0",
       {stall,
        "Модель не смогла досчитать опыт с этим значением фактора. Попробуйте значение ближе к "
        "0,0368."},
       true,
       "Вне полезного диапазона 0,007…0,052 м"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + std::string(c.text));
    Station s(c.station, {c.separator});
    s.core.start("0,0368");  // a response and a chart, which the failed run must clear
    s.view.errors.clear();
    s.core.start(c.text);
    EXPECT_EQ(s.view.errors, std::vector<ErrorReport>{c.error});
    EXPECT_EQ(s.view.response, std::nullopt);
    EXPECT_FALSE(s.core.has_response());
    EXPECT_TRUE(s.view.start_enabled);
    EXPECT_EQ(s.core.chart_points().points(),
              headless_points(station(c.station), c.text, {c.separator}).points());
    EXPECT_EQ(s.view.chart.empty(), s.core.chart_points().empty());
    ASSERT_EQ(s.core.journal().size(), 2u);
    const JournalRow& row = s.core.journal()[1];
    const std::string message =
        c.note.empty() ? c.error.message : c.error.message + " — " + std::string(c.note);
    EXPECT_EQ(row, (JournalRow{row.time, std::string(c.text), "", message, c.factor_is_number}));
  }
}

// A long paste is quoted in the box up to 60 characters or its first line's end, with an
// ellipsis; the journal keeps the message whole. A text that fits is quoted whole.
TEST(Start, TheBoxQuotesALongFactorTextShort) {
  const std::string ends = "' is not a valid floating point value";
  const std::string sixty_cyrillic = [] {
    std::string s;
    for (int i = 0; i < 60; ++i)
      s += "ж";
    return s;
  }();
  const struct {
    std::string text, shown;
  } cases[] = {
      {std::string(100000, 'x'), std::string(60, 'x') + "…"},
      {sixty_cyrillic + "жж", sixty_cyrillic + "…"},  // characters, not bytes
      {sixty_cyrillic, sixty_cyrillic},
      {"abc\ndef", "abc…"},
      {"abc", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Station s("motorlab-8");
    s.core.start(c.text);
    ASSERT_EQ(s.view.errors.size(), 1u);
    EXPECT_EQ(s.view.errors[0].message, "'" + c.shown + ends);
    EXPECT_EQ(s.core.journal().back().message, "'" + c.text + ends);
  }
}

// An exception that is no error of the station's (here from the view) ends the run too.
TEST(Start, AnyOtherExceptionEndsTheRunWithItsOwnText) {
  Station s("motorlab-8");
  s.view.during_run = [] { throw 42; };
  s.core.start("0,0368");
  EXPECT_EQ(s.view.errors,
            (std::vector<ErrorReport>{{"Расчёт прерван непредвиденной ошибкой", ""}}));
  EXPECT_FALSE(s.core.running());
  EXPECT_TRUE(s.view.start_enabled);
  EXPECT_EQ(s.core.chart_points().points().size(), 500u);  // up to the first servicing
}

// During a run: Start disabled, a second Start does nothing, a close waits for the run's end,
// and with no refresh interval every servicing hands the chart its points so far.
TEST(Start, OneRunAtATimeAndACloseWaitsForItsEnd) {
  Station s("motorlab-8");
  s.core.chart_refresh = std::chrono::milliseconds(0);
  struct Seen {
    bool running, start_enabled, may_close;
    std::size_t points;
    std::vector<ChartPoint> drawn;
  };
  std::vector<Seen> seen;
  s.view.during_run = [&] {
    if (!seen.empty()) return;
    seen.push_back({s.core.running(), s.view.start_enabled, s.core.may_close(),
                    s.core.chart_points().points().size(), s.view.chart});
    s.core.start("0,0368");  // ignored
    EXPECT_EQ(s.view.closes, 0);
  };
  s.core.start("0,0368");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].running);
  EXPECT_FALSE(seen[0].start_enabled);
  EXPECT_FALSE(seen[0].may_close);
  EXPECT_EQ(seen[0].points, 500u);
  // Few enough for every column: all of them but those inside level stretches.
  const std::span<const ChartPoint> first_batch(s.core.chart_points().points().data(), 500);
  EXPECT_EQ(seen[0].drawn, without_level_runs(first_batch));
  EXPECT_EQ(s.core.journal().size(), 1u);
  EXPECT_EQ(s.view.clears, 1);
  EXPECT_EQ(s.view.closes, 1);  // carried out once the run had ended
  EXPECT_TRUE(s.view.start_enabled);
  s.view.replies = {drop_rows};  // the unsaved row
  EXPECT_TRUE(s.core.may_close());
  EXPECT_EQ(s.view.closes, 1);
}

TEST(Start, TheChartTakesPointsAtMostEveryRefreshInterval) {
  Station s("motorlab-8");
  s.core.chart_refresh = std::chrono::hours(1);
  int shown_while_running = 0;
  s.view.during_run = [&] { shown_while_running = s.view.charts_shown; };
  s.core.start("0,0368");
  EXPECT_GT(s.view.servicings, 5);
  EXPECT_EQ(shown_while_running, 0);
  EXPECT_EQ(s.view.charts_shown, 1);  // the end brings every point
  EXPECT_FALSE(s.view.chart.empty());
}

// A new width gives the same run's points for the new columns.
TEST(Start, AResizedChartIsReducedAgain) {
  Station s("motorlab-3");
  s.core.start("0,06");
  s.view.columns = 50;
  s.core.chart_resized();
  const ChartPoints& p = s.core.chart_points();
  EXPECT_EQ(s.view.chart,
            without_level_runs(drawn_points(p.points(), p.bounds().min_x, p.bounds().max_x, 50)));
  EXPECT_LE(s.view.chart.size(), 4u * 50 + 4);
}

// --- The journal ---------------------------------------------------------------------------

TEST(Journal, CopiesTheChosenRowsOldestFirstOrAll) {
  Station s("motorlab-8");
  for (std::string_view text : {"0,0368", "abc", "1"})
    s.core.start(text);
  const std::string response = testing::with_separator(reference, ',');
  // 1 m lies outside the useful range; the note follows the station's message.
  const std::string fault =
      "Invalid floating point operation — Вне полезного диапазона 0,007…0,052 м: тарелки двух "
      "клапанов не помещаются в цилиндре диаметром 0,085 м";
  const std::string header = "Диаметр тарелки вп. клапана, м\tМасса свежего заряда, г\tСообщение\n";
  s.core.copy_journal_rows({});
  EXPECT_EQ(s.view.clipboard, header + "0,0368\t" + response +
                                  "\n"
                                  "abc\t\t'abc' is not a valid floating point value\n"
                                  "1\t\t" +
                                  fault + "\n");
  const std::size_t chosen[] = {2, 0};
  s.core.copy_journal_rows(chosen);
  EXPECT_EQ(s.view.clipboard, header + "0,0368\t" + response + "\n1\t\t" + fault + "\n");
}

// --- Saving --------------------------------------------------------------------------------

TEST(Saving, ChartPointsAndJournalGoThroughTheWriter) {
  Station s("motorlab-8");
  s.core.save_points();  // nothing to save before the first run
  EXPECT_TRUE(s.view.asked.empty());
  s.core.start("0,0368");

  s.view.answers = {"/lab/a/chart.png", "/lab/b/chart.SVG", "/lab/c/points.csv",
                    "/lab/d/journal.csv"};
  s.core.save_chart();
  s.core.save_chart();
  s.core.save_points();
  s.core.save_journal();
  EXPECT_TRUE(s.view.errors.empty());
  const std::vector<SaveDialog> asked{
      {"Сохранить график", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
       in_home("motorlab-8_0,0368.png")},
      {"Сохранить график", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
       "/lab/a/motorlab-8_0,0368.png"},
      {"Сохранить точки графика", "Таблица CSV (*.csv)", "/lab/b/motorlab-8-points.csv"},
      {"Сохранить журнал опытов", "CSV (*.csv)", "/lab/c/motorlab-8-journal.csv"},
  };
  EXPECT_EQ(s.view.asked, asked);
  EXPECT_EQ(s.view.pictures, (std::vector<PictureFormat>{PictureFormat::png, PictureFormat::svg}));

  std::vector<std::pair<double, double>> points;
  for (const ChartPoint& p : s.core.chart_points().points())
    points.emplace_back(p.x, p.y);
  std::ostringstream trace, journal;
  // The factor and the response as the runner writes them.
  write_trace(trace, station("motorlab-8"), "0.0368", points, 15);
  write_outcome(trace, std::nullopt, response_info(station("motorlab-8")), reference);
  write_journal_csv(journal, station("motorlab-8"), s.core.journal(), {','});
  const std::vector<std::pair<std::string, std::string>> written{
      {"/lab/a/chart.png", "PNG bytes"},
      {"/lab/b/chart.SVG", "<svg/>"},
      {"/lab/c/points.csv", trace.str()},
      {"/lab/d/journal.csv", journal.str()}};
  EXPECT_EQ(s.written, written);
  // Each save says where it went.
  EXPECT_EQ(s.view.statuses,
            (std::vector<std::string>{"Файл сохранён: " + native("/lab/a/chart.png"),
                                      "Файл сохранён: " + native("/lab/b/chart.SVG"),
                                      "Файл сохранён: " + native("/lab/c/points.csv"),
                                      "Файл сохранён: " + native("/lab/d/journal.csv")}));
}

// A saved chart: at least 1600 x 900 or twice the window's chart, the run in its title, the
// curve in as many columns as the picture has.
TEST(Saving, AChartPictureIsLargeAndSaysWhichRunItShows) {
  Station s("motorlab-8");
  s.core.start("0,0368");
  s.view.answers = {"/lab/a.png", "/lab/b.png"};
  s.core.save_chart();
  s.view.shown_size = {1000, 500};  // a window made larger
  s.core.save_chart();
  ASSERT_EQ(s.view.picture_drawings.size(), 2u);
  const ChartDrawing& standard = s.view.picture_drawings[0];
  EXPECT_EQ(standard.width, 1600);
  EXPECT_EQ(standard.height, 900);
  EXPECT_EQ(s.view.picture_drawings[1].width, 2000);
  EXPECT_EQ(s.view.picture_drawings[1].height, 1000);
  std::vector<std::string> texts;
  std::size_t curve_points = 0;
  for (const DrawItem& item : standard.items) {
    if (const Text* t = std::get_if<Text>(&item)) texts.push_back(t->text);
    if (const Polyline* p = std::get_if<Polyline>(&item)) curve_points = p->points.size();
  }
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Изменение массы свежего заряда в цилиндре двигателя");
  // The second line in two where the measure here makes it wider than the picture.
  const std::string run_line =
      "ДВС 8: диаметр тарелки вп. клапана 0,0368 м → масса свежего заряда " + *s.view.response +
      " г";
  EXPECT_TRUE(texts[1] == run_line || texts[1] + " " + texts[2] == run_line) << texts[1];
  EXPECT_GT(curve_points, s.view.chart.size());  // more columns than the window's 700
}

TEST(Saving, PointsOfAFailedRunSayItFailed) {
  Station s("motorlab-8");
  s.core.start(" 1\t");
  s.view.answers = {"/lab/points.csv"};
  s.core.save_points();
  ASSERT_EQ(s.written.size(), 1u);
  const std::string& csv = s.written[0].second;
  EXPECT_NE(csv.find("# factor: intake valve plate diameter = 1 m\n"), std::string::npos) << csv;
  EXPECT_TRUE(csv.ends_with("# run failed: Invalid floating point operation\n"));
}

// A save that fails says which file and why, with a hint; the folder offered next is still the
// last one that worked, and a cancel does nothing at all.
TEST(Saving, AFailureIsReportedWithItsHintAndACancelDoesNothing) {
  Station s("motorlab-8");
  s.core.start("0,0368");
  s.view.answers = {"/lab/ok/journal.csv", "/lab/full/points.csv", "/lab/x/chart.bmp", ""};
  s.core.save_journal();
  s.writer_fails = true;
  s.core.save_points();
  s.writer_fails = false;
  s.core.save_chart();
  s.core.save_chart();  // cancelled
  const std::string hint = "Выберите другую папку или другое имя файла.";
  EXPECT_EQ(s.view.errors,
            (std::vector<ErrorReport>{
                {"Файл «" + native("/lab/full/points.csv") + "» не сохранён: no room left", hint},
                {"Файл «" + native("/lab/x/chart.bmp") +
                     "» не сохранён: the picture's name must end in .svg or .png",
                 hint}}));
  ASSERT_EQ(s.view.asked.size(), 4u);
  EXPECT_EQ(s.view.asked[3].suggested, "/lab/ok/motorlab-8_0,0368.png");
  EXPECT_EQ(s.view.statuses.size(), 1u);  // only the journal was saved
  EXPECT_TRUE(s.view.pictures.empty());
  EXPECT_EQ(s.written.size(), 1u);
  EXPECT_EQ(s.core.journal().size(), 1u);
  EXPECT_TRUE(s.core.has_response());
}

// The writer unless replaced: the whole file under its name, or no file and the system's reason.
TEST(Saving, TheDefaultWriterWritesWholeFilesOrNone) {
  const testing::TempDir temp;
  const std::filesystem::path& dir = temp.dir();
  FakeView view;
  StationCore core(station("motorlab-8"), {','}, view);
  core.start("0,0368");
  const std::string saved = os::utf8_of(dir / os::path_from_utf8("журнал.csv"));
  const std::string missing = os::utf8_of(dir / "no-such-folder" / "journal.csv");
  view.answers = {saved, missing};
  core.save_journal();
  core.save_journal();

  std::ostringstream expected;
  write_journal_csv(expected, station("motorlab-8"), core.journal(), {','});
  {
    // Closed before the folder is removed: Windows removes no open file.
    std::ifstream file(os::path_from_utf8(saved), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected.str());
  }
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_TRUE(view.errors[0].message.starts_with("Файл «" + missing + "» не сохранён: "))
      << view.errors[0].message;
  EXPECT_GT(view.errors[0].message.size(), ("Файл «" + missing + "» не сохранён: ").size());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

}  // namespace
}  // namespace motorlab
