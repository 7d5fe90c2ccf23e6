// Series of runs: the grid and the dialog's texts, the worker pool's order, and the station core
// running a series through a fake view (order, a failing factor in the middle, cancel, close);
// the curves kept for comparison and the journal's Y(X) curve.
#include "station/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "station/journal_curve.h"
#include "station/station.h"
#include "tests/station/fake_view.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::FakeView;
using testing::station;

// A station core on a fake view that answers the series dialog with `texts`.
struct Station {
  explicit Station(std::string_view name, NumberFormat format = {','})
      : core(station(name), format, view) {}
  void series(const SeriesTexts& texts) {
    view.series_answers.push_back(texts);
    core.start_series();
  }
  FakeView view;
  StationCore core;
};

// What one press of Start gives for `factor`: the journal row (time aside), the points.
struct Single {
  JournalRow row;
  std::vector<ChartPoint> points;
};

Single single_run(std::string_view name, std::string_view factor) {
  Station s(name);
  s.core.start(factor);
  JournalRow row = s.core.journal().at(0);
  row.time.clear();
  return Single{row, s.core.chart_points().points()};
}

std::vector<std::string> factors_of(const std::vector<JournalRow>& rows) {
  std::vector<std::string> f;
  for (const JournalRow& r : rows)
    f.push_back(r.factor);
  return f;
}

// --- The grid and the dialog's texts ------------------------------------------------------

TEST(SeriesGrid, BothEndsExactAndEvenSteps) {
  const std::vector<real> g = series_grid(0.03L, 0.04L, 6);
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g.front(), 0.03L);
  EXPECT_EQ(g.back(), 0.04L);
  EXPECT_EQ(g[1], 0.03L + (0.04L - 0.03L) * 1 / 5);
  const std::vector<real> down = series_grid(1.0L, -1.0L, 3);
  EXPECT_EQ(down, (std::vector<real>{1.0L, 0.0L, -1.0L}));
}

TEST(SeriesFactors, TextsAsTypedOrWhatIsWrongWithThem) {
  const Variant& v = station("motorlab-8");
  using Factors = std::vector<std::string>;
  EXPECT_EQ(std::get<Factors>(series_factors(v, {"0,03", " 0,04 ", " 3 "}, {','})),
            (Factors{"0,03", "0,035", "0,04"}));
  EXPECT_EQ(std::get<Factors>(series_factors(v, {"0.1", "0.2", "4"}, {'.'})),
            (Factors{"0.1", "0.133333333333333", "0.166666666666667", "0.2"}));
  const ErrorReport bad_number{"'0.03' is not a valid floating point value",
                               "Введите число; десятичный разделитель — запятая, например 0,0368."};
  EXPECT_EQ(std::get<ErrorReport>(series_factors(v, {"0.03", "0,04", "3"}, {','})), bad_number);
  EXPECT_EQ(std::get<ErrorReport>(series_factors(v, {"0,03", "", "3"}, {','})).message,
            "'' is not a valid floating point value");
  for (const char* count : {"1", "1001", "abc", "", "2,5", "-3", "99999999999"}) {
    SCOPED_TRACE(count);
    const auto read = series_factors(v, {"0,03", "0,04", count}, {','});
    ASSERT_TRUE(std::holds_alternative<ErrorReport>(read));
    EXPECT_EQ(
        std::get<ErrorReport>(read),
        (ErrorReport{"Число опытов «" + std::string(count) + "» — не целое число от 2 до 1000",
                     "Введите, сколько опытов сделать: от 2 до 1000, например 11."}));
  }
  EXPECT_EQ(series_defaults(v, {','}), (SeriesTexts{"0,0184", "0,0552", "11"}));
}

// --- The worker pool ----------------------------------------------------------------------

// A run that fails at once ends before the slow one before it, and still comes after it.
TEST(SeriesRun, GivesTheOutcomesInFactorOrder) {
  SeriesRun series(station("motorlab-8"), {','}, {"0,0368", "abc", "0,03", "1"}, 3);
  std::vector<SeriesOutcome> got;
  while (!series.over()) {
    for (SeriesOutcome& o : series.take_ready(std::chrono::milliseconds(50)))
      got.push_back(std::move(o));
  }
  ASSERT_EQ(got.size(), 4u);
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].index, i);
  EXPECT_EQ(got[1].failure, "'abc' is not a valid floating point value");
  EXPECT_FALSE(got[1].factor_is_number);
  EXPECT_EQ(got[3].failure, "Invalid floating point operation");
  EXPECT_TRUE(got[3].factor_is_number);
  EXPECT_EQ(got[0].points.points(), single_run("motorlab-8", "0,0368").points);
  EXPECT_EQ(series.ended(), 4u);
}

TEST(SeriesRun, AStopEndsTheRunsUnderWayAndStartsNoMore) {
  const std::vector<std::string> factors(12, "0,0368");
  SeriesRun series(station("motorlab-8"), {','}, factors, 2);
  series.stop();
  std::size_t outcomes = 0;
  while (!series.over())
    outcomes += series.take_ready(std::chrono::milliseconds(50)).size();
  EXPECT_LT(outcomes, factors.size());
  EXPECT_EQ(outcomes, series.ended());
}

// --- A series in the station --------------------------------------------------------------

// Each row is what Start gives for its factor text, bit for bit; the rows come in factor order
// whatever order the four workers end them in; the chart and the response show the last run.
TEST(Series, RowsInFactorOrderEachAsStartGivesIt) {
  Station s("motorlab-8");
  s.core.series_jobs = 4;
  s.series({"0,03", "0,04", "9"});
  EXPECT_TRUE(s.view.errors.empty());
  ASSERT_EQ(s.view.series_asked.size(), 1u);
  EXPECT_EQ(s.view.series_asked[0], (SeriesDialog{"Серия опытов",
                                                  "Диаметр тарелки вп. клапана, м. (Х)",
                                                  {"0,0184", "0,0552", "11"}}));
  const std::vector<std::string> grid{"0,03",    "0,03125", "0,0325",  "0,03375", "0,035",
                                      "0,03625", "0,0375",  "0,03875", "0,04"};
  EXPECT_EQ(factors_of(s.core.journal()), grid);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    JournalRow row = s.core.journal()[i];
    row.time.clear();
    EXPECT_EQ(row, single_run("motorlab-8", grid[i]).row) << grid[i];
  }
  EXPECT_EQ(s.view.journal_changes, 9);

  const Single last = single_run("motorlab-8", "0,04");
  EXPECT_EQ(s.core.chart_points().points(), last.points);
  EXPECT_FALSE(s.view.chart.empty());
  EXPECT_EQ(s.view.response, last.row.response);
  EXPECT_TRUE(s.view.start_enabled);
  EXPECT_FALSE(s.core.running());
  EXPECT_FALSE(s.core.series_running());
  ASSERT_GE(s.view.progress.size(), 2u);
  EXPECT_EQ(s.view.progress.front(), (SeriesProgress{0, 9}));
  EXPECT_EQ(s.view.progress[s.view.progress.size() - 2], (SeriesProgress{9, 9}));
  EXPECT_EQ(s.view.progress.back(), std::nullopt);

  // The next series offers what this one was asked with.
  s.core.start_series();
  EXPECT_EQ(s.view.series_asked.back().texts, (SeriesTexts{"0,03", "0,04", "9"}));
}

// 0,58 m is a valve the model cannot finish with, between two it can: its row says why, no box
// interrupts the series, and the runs after it go on.
TEST(Series, AFailingFactorInTheMiddleGivesItsRowAndTheSeriesGoesOn) {
  Station s("motorlab-8");
  s.series({"0,56", "0,6", "3"});
  const Single failing = single_run("motorlab-8", "0,58");
  ASSERT_FALSE(failing.row.message.empty());
  ASSERT_EQ(s.core.journal().size(), 3u);
  EXPECT_EQ(factors_of(s.core.journal()), (std::vector<std::string>{"0,56", "0,58", "0,6"}));
  EXPECT_EQ(s.core.journal()[1].message, failing.row.message);
  EXPECT_EQ(s.core.journal()[1].response, "");
  EXPECT_FALSE(s.core.journal()[0].response.empty());
  EXPECT_FALSE(s.core.journal()[2].response.empty());
  // The runs that end note their valves outside the useful range, as Start does.
  const Single after = single_run("motorlab-8", "0,6");
  ASSERT_FALSE(after.row.message.empty());
  EXPECT_EQ(s.core.journal()[2].message, after.row.message);
  EXPECT_TRUE(s.view.errors.empty());
  EXPECT_EQ(s.core.recent_curves().curves().size(), 2u);
}

// Texts that are no series are reported and asked again as typed; a cancelled dialog runs
// nothing.
TEST(Series, WrongTextsAreAskedAgainAndACancelRunsNothing) {
  Station s("motorlab-8");
  s.view.series_answers = {SeriesTexts{"0,03", "x", "3"}, std::nullopt};
  s.core.start_series();
  ASSERT_EQ(s.view.series_asked.size(), 2u);
  EXPECT_EQ(s.view.series_asked[1].texts, (SeriesTexts{"0,03", "x", "3"}));
  ASSERT_EQ(s.view.errors.size(), 1u);
  EXPECT_EQ(s.view.errors[0].message, "'x' is not a valid floating point value");
  EXPECT_TRUE(s.core.journal().empty());
  EXPECT_EQ(s.view.clears, 0);
  EXPECT_TRUE(s.view.progress.empty());
}

// A cancel keeps the rows done, in factor order, and ends the series long before its end; Start
// and another series wait meanwhile.
TEST(Series, ACancelKeepsTheRowsDone) {
  Station s("motorlab-8");
  s.core.series_jobs = 2;
  bool start_enabled_during = true;
  s.view.during_run = [&] {
    start_enabled_during = s.view.start_enabled;
    s.core.start("0,0368");  // ignored
    s.core.start_series();   // ignored
    if (s.core.journal().size() >= 2) s.core.cancel_series();
  };
  s.series({"0,02", "0,05", "200"});
  const std::vector<JournalRow>& rows = s.core.journal();
  EXPECT_GE(rows.size(), 2u);
  EXPECT_LT(rows.size(), 20u);
  EXPECT_FALSE(start_enabled_during);
  EXPECT_EQ(s.view.series_asked.size(), 1u);
  std::vector<std::string> grid;
  for (real x : series_grid(0.02L, 0.05L, 200))
    grid.push_back(format_real(x, {','}));
  // Each row is one of the grid's, in order; none of a run cut short.
  std::size_t at = 0;
  for (const JournalRow& r : rows) {
    while (at < grid.size() && grid[at] != r.factor)
      ++at;
    ASSERT_LT(at, grid.size()) << r.factor << " out of order";
    ++at;
    EXPECT_TRUE(r.message.empty()) << r.message;
  }
  EXPECT_EQ(s.view.response, rows.back().response);
  EXPECT_TRUE(s.view.start_enabled);
  EXPECT_EQ(s.view.progress.back(), std::nullopt);
}

// A close asked for during a series cancels it, and the window closes once it is over.
TEST(Series, ACloseCancelsTheSeriesThenCloses) {
  Station s("motorlab-8");
  bool may_close = true;
  s.view.during_run = [&] {
    if (!s.core.journal().empty()) may_close = may_close && s.core.may_close();
    EXPECT_EQ(s.view.closes, 0);
  };
  s.series({"0,02", "0,05", "200"});
  EXPECT_FALSE(may_close);
  EXPECT_LT(s.core.journal().size(), 40u);
  EXPECT_EQ(s.view.closes, 1);
  // The rows done are not saved: the close asks first, and "Не сохранять" lets it go.
  s.view.replies.push_back(drop_rows);
  EXPECT_TRUE(s.core.may_close());
  EXPECT_EQ(s.view.questions.size(), 1u);
}

// An exception of the view's own during a series stops it with the runs it started, and says so.
TEST(Series, AnyOtherExceptionEndsItWithItsOwnText) {
  Station s("motorlab-8");
  s.view.during_run = [] { throw 42; };
  s.series({"0,02", "0,05", "50"});
  EXPECT_EQ(s.view.errors,
            (std::vector<ErrorReport>{{"Расчёт прерван непредвиденной ошибкой", ""}}));
  EXPECT_FALSE(s.core.running());
  EXPECT_FALSE(s.core.series_running());
  EXPECT_TRUE(s.view.start_enabled);
  EXPECT_EQ(s.view.progress.back(), std::nullopt);
  EXPECT_LT(s.core.journal().size(), 50u);
}

// --- What a comparison can show -----------------------------------------------------------

TEST(RecentCurves, TheLastFourRunsThatCompletedOldestFirst) {
  Station s("motorlab-8");
  for (std::string_view f : {"0,02", "0,025", "0,03", "1", "0,035", "abc", "0,04"})
    s.core.start(f);
  const auto& curves = s.core.recent_curves().curves();
  ASSERT_EQ(curves.size(), 4u);
  std::vector<std::string> factors;
  for (const RecentCurve& c : curves)
    factors.push_back(c.factor);
  EXPECT_EQ(factors, (std::vector<std::string>{"0,025", "0,03", "0,035", "0,04"}));
  EXPECT_EQ(curves.back().points, s.core.chart_points().points());
  EXPECT_EQ(curves.front().points, single_run("motorlab-8", "0,025").points);
}

std::vector<std::string> labels_of(const ChartComparison& c) {
  std::vector<std::string> l;
  for (const ComparedCurve& e : c.earlier)
    l.push_back(e.label);
  return l;
}

// Off at first: nothing but the latest run. On: up to three earlier curves beside it, on axes
// that span them all, each labelled with its factor; a failed run has no curve of its own.
TEST(Comparison, ShowsTheEarlierRunsBesideTheLatestWhenAskedFor) {
  Station s("motorlab-8");
  for (std::string_view f : {"0,02", "0,03"})
    s.core.start(f);
  EXPECT_FALSE(s.core.comparison());
  EXPECT_EQ(s.view.comparisons_shown, 0);
  const ChartBounds own = s.core.chart_points().bounds();
  EXPECT_EQ(s.view.axes, readable_chart_axes(own));

  s.core.set_comparison(true);
  EXPECT_EQ(labels_of(s.view.comparison), (std::vector<std::string>{"Х = 0,02"}));
  EXPECT_EQ(s.view.comparison.current, "Х = 0,03");
  const RecentCurve& first = s.core.recent_curves().curves().front();
  const ChartBounds both = united(own, first.bounds);
  EXPECT_EQ(s.view.axes, readable_chart_axes(both));
  EXPECT_EQ(s.view.comparison.earlier[0].drawn,
            without_level_runs(drawn_points(first.points, both.min_x, both.max_x, 700)));

  for (std::string_view f : {"0,04", " 0,05", "0,06"})
    s.core.start(f);
  EXPECT_EQ(labels_of(s.view.comparison),
            (std::vector<std::string>{"Х = 0,03", "Х = 0,04", "Х = 0,05"}));
  EXPECT_EQ(s.view.comparison.current, "Х = 0,06");
  s.core.start("abc");
  EXPECT_EQ(labels_of(s.view.comparison),
            (std::vector<std::string>{"Х = 0,04", "Х = 0,05", "Х = 0,06"}));
  EXPECT_EQ(s.view.comparison.current, "");

  // Lighter the older; a saved picture shows them as the chart does.
  EXPECT_EQ(s.view.comparison.earlier[2].colour, (Rgb{255, 128, 128}));
  EXPECT_EQ(s.view.comparison.earlier[0].colour, (Rgb{255, 204, 204}));
  const ChartDrawing picture = s.core.picture_drawing();
  const auto polylines = std::count_if(picture.items.begin(), picture.items.end(), [](auto& item) {
    return std::holds_alternative<Polyline>(item) && !std::get<Polyline>(item).points.empty();
  });
  EXPECT_EQ(polylines, 3);  // the failed run has no curve of its own

  s.core.set_comparison(false);
  EXPECT_EQ(s.view.comparison, ChartComparison{});
  // A series' last runs are compared as Start's are.
  s.core.set_comparison(true);
  s.series({"0,03", "0,04", "5"});
  EXPECT_EQ(labels_of(s.view.comparison),
            (std::vector<std::string>{"Х = 0,0325", "Х = 0,035", "Х = 0,0375"}));
  EXPECT_EQ(s.view.comparison.current, "Х = 0,04");
}

// The run shown stays the first curve, on top and first in the legend; the earlier ones follow,
// newest first.
TEST(Comparison, AddsTheEarlierCurvesUnderTheRunShownWithALegend) {
  ChartDescription chart = station_chart(station("motorlab-8"), {','});
  chart.curves.front().points = {{0, 1}, {1, 2}};
  const ChartDescription alone = chart;
  add_comparison(chart, ChartComparison{});
  EXPECT_EQ(chart.curves.size(), 1u);
  EXPECT_FALSE(chart.legend);

  add_comparison(chart, ChartComparison{{{"Х = 0,02", {{0, 0}}, {255, 204, 204}},
                                         {"Х = 0,03", {{0, 3}}, {255, 128, 128}}},
                                        "Х = 0,04"});
  ASSERT_EQ(chart.curves.size(), 3u);
  EXPECT_TRUE(chart.legend);
  EXPECT_EQ(chart.curves[0].label, "Х = 0,04");
  EXPECT_EQ(chart.curves[0].points, alone.curves[0].points);
  EXPECT_EQ(chart.curves[0].colour, alone.curves[0].colour);
  EXPECT_EQ(chart.curves[1].label, "Х = 0,03");
  EXPECT_EQ(chart.curves[1].colour, (Rgb{255, 128, 128}));
  EXPECT_EQ(chart.curves[2].points, (std::vector<ChartPoint>{{0, 0}}));
}

// --- The journal's Y(X) curve -------------------------------------------------------------

TEST(JournalCurve, SuccessfulRunsOfANumberByXWithTheHighestMarked) {
  const std::vector<JournalRow> rows{
      {"10:00:00", "0,04", "0,5", "", true},
      {"10:00:01", "abc", "", "'abc' is not a valid floating point value", false},
      {"10:00:02", "0,02", "0,3", "", true},
      {"10:00:03", "1", "", "Invalid floating point operation", true},
      {"10:00:04", " 0,03 ", "0,55", "", true},
      {"10:00:05", "0,05", "0,55", "", true},
      {"10:00:06", "0,01", "-1,5e-05", "", true},
      // A factor outside the useful range still ran: its response is a point, note or not.
      {"10:00:07", "0,06", "0,4", "Вне полезного диапазона 0,007…0,052 м", true},
  };
  const JournalCurve c = journal_curve(rows, {','});
  EXPECT_EQ(
      c.points,
      (std::vector<ChartPoint>{
          {0.01, -1.5e-05}, {0.02, 0.3}, {0.03, 0.55}, {0.04, 0.5}, {0.05, 0.55}, {0.06, 0.4}}));
  EXPECT_EQ(c.highest, 2u);  // the first of the two largest
  EXPECT_EQ(c.rows, (std::vector<std::size_t>{6, 2, 4, 0, 5, 7}));

  EXPECT_EQ(journal_curve({}, {','}), JournalCurve{});
  EXPECT_EQ(journal_curve(std::span(rows).subspan(1, 1), {','}).highest, std::nullopt);

  // As the chart draws it: the quantities with their units, every point marked, the highest with
  // its value as the journal shows it, and room above it for that.
  const ChartDescription chart = journal_chart(station("motorlab-8"), rows, {','});
  EXPECT_EQ(chart.title,
            std::vector<std::string>{"Масса свежего заряда (Y) в зависимости от фактора Х"});
  EXPECT_EQ(chart.x_title, "Диаметр тарелки вп. клапана, м");
  EXPECT_EQ(chart.y_title, "Масса свежего заряда, г");
  ASSERT_EQ(chart.curves.size(), 1u);
  EXPECT_EQ(chart.curves[0].points, c.points);
  ASSERT_EQ(chart.marks.size(), 6u);
  EXPECT_EQ(chart.marks.back().at, c.points[2]);
  EXPECT_EQ(chart.marks.back().text, "наибольшее: 0,55 г");
  ASSERT_TRUE(chart.axes.x && chart.axes.y);
  EXPECT_LT(chart.axes.x->low, 0.01);
  EXPECT_GT(chart.axes.x->high, 0.06);
  EXPECT_LT(chart.axes.y->low, -1.5e-05);
  EXPECT_GT(chart.axes.y->high, 0.55 + 0.1 * (0.55 + 1.5e-05));
  EXPECT_EQ(chart.number_format.decimal_separator, ',');

  EXPECT_EQ(journal_points_text(station("motorlab-8"), rows, {','}),
            "Диаметр тарелки вп. клапана, м\tМасса свежего заряда, г\n"
            "0,01\t-1,5e-05\n0,02\t0,3\n0,03\t0,55\n0,04\t0,5\n0,05\t0,55\n0,06\t0,4\n");

  const ChartDescription empty = journal_chart(station("motorlab-8"), {}, {','});
  EXPECT_FALSE(empty.axes.x);
  EXPECT_TRUE(empty.marks.empty());
  EXPECT_EQ(empty.y_title, "Масса свежего заряда, г");
}

// The station copies the journal's points and saves its chart through its one writer, as large as
// a saved chart of a run.
TEST(JournalCurve, CopiedAndSavedThroughTheStation) {
  Station s("motorlab-8");
  std::vector<std::pair<std::string, std::string>> written;
  s.core.write_file = [&](std::string_view path, std::string_view bytes) {
    written.emplace_back(path, bytes);
  };
  s.series({"0,03", "0,04", "3"});
  s.core.copy_journal_points();
  const auto& rows = s.core.journal();
  EXPECT_EQ(s.view.clipboard, "Диаметр тарелки вп. клапана, м\tМасса свежего заряда, г\n0,03\t" +
                                  rows[0].response + "\n0,035\t" + rows[1].response + "\n0,04\t" +
                                  rows[2].response + "\n");
  s.view.answers = {"/lab/yx.svg"};
  s.core.save_journal_chart();
  ASSERT_EQ(s.view.asked.size(), 1u);
  EXPECT_EQ(s.view.asked[0].caption, "Сохранить график журнала");
  EXPECT_TRUE(s.view.asked[0].suggested.ends_with("/motorlab-8-journal.png"));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (std::pair<std::string, std::string>{"/lab/yx.svg", "<svg/>"}));
  ASSERT_EQ(s.view.picture_drawings.size(), 1u);
  const ChartDrawing& d = s.view.picture_drawings[0];
  EXPECT_EQ(d.width, 1600);
  EXPECT_EQ(d.height, 900);
  const JournalCurve curve = journal_curve(rows, {','});
  const std::string highest = "наибольшее: " + rows[curve.rows[*curve.highest]].response + " г";
  EXPECT_TRUE(std::any_of(d.items.begin(), d.items.end(), [&](const DrawItem& item) {
    return std::holds_alternative<Text>(item) && std::get<Text>(item).text == highest;
  }));
}

}  // namespace
}  // namespace motorlab
