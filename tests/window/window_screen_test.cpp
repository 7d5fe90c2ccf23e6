// The window on the screens it meets: the whole response in the list at 100 to 200 %, the
// list's frame whole at fractional scales, the window inside the screen's free area; the chart's
// texts measured alike however they are asked for.
//
// Laptop cases run on a 1366 by 768 screen at 100, 125, 150 and 200 %, SmallScreen ones on one of
// 640 by 520, the rest on a desktop screen (window_tests.cmake).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "numeric/number_text.h"
#include "run/run_driver.h"
#include "tests/support/station_names.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"
#include "window/qt/chart_widget.h"
#include "window/qt/journal.h"

namespace motorlab {

void PrintTo(const Variant& v, std::ostream* os);  // by its name (window_test.cpp)

namespace {

const QLocale comma_locale(QLocale::Russian, QLocale::Russia);

int px(int design) {
  return static_cast<int>(
      std::lround(design * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 120.0));
}

QRect designed_frame(const Variant& v) {
  return QRect(px(v.left), px(v.top), px(844), px(587));
}

std::string name_of(const ::testing::TestParamInfo<Variant>& info) {
  return testing::test_name_of(info.param.name);
}

TEST(PlaceInside, MovesAWindowJustEnoughAndKeepsItsCornerOnAScreenTooSmall) {
  const QRect screen(0, 0, 1000, 600);
  const QRect right_panel(48, 0, 952, 570);  // a panel on the left, one at the bottom
  const struct {
    const char* what;
    QRect frame, available;
    QPoint expected;
  } cases[] = {
      {"fits", {100, 50, 600, 400}, screen, {100, 50}},
      {"touches the bottom right corner", {400, 200, 600, 400}, screen, {400, 200}},
      {"past the right edge", {500, 50, 600, 400}, screen, {400, 50}},
      {"past the bottom", {100, 300, 600, 400}, screen, {100, 200}},
      {"past both", {900, 500, 600, 400}, screen, {400, 200}},
      {"left of the free area", {10, 50, 600, 400}, right_panel, {48, 50}},
      {"into the bottom panel", {100, 300, 600, 400}, right_panel, {100, 170}},
      {"wider than the screen", {100, 50, 1200, 400}, screen, {0, 50}},
      {"larger both ways", {100, 300, 1200, 700}, right_panel, {48, 0}},
      {"above the screen", {100, -30, 600, 400}, screen, {100, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(place_inside(c.frame, c.available), c.expected);
  }
}

// The chart gets what its pixel columns can show: per column its first, lowest, highest and
// last point, in order; nothing where the points are few.
TEST(DrawnPoints, KeepEveryColumnsExtremesInOrder) {
  QList<QPointF> points;
  for (int i = 0; i < 10000; ++i)
    points.append(QPointF(i * 1e-4, std::sin(i * 0.05) + (i % 7 == 0 ? 0.5 : 0.0)));
  const int columns = 100;
  const QList<QPointF> drawn = drawn_points(points, 0.0, points.back().x(), columns);
  EXPECT_LE(drawn.size(), 4 * columns + 4);

  // In order, each one of the points.
  qsizetype at = 0;
  for (const QPointF& p : drawn) {
    while (at < points.size() && points[at] != p)
      ++at;
    ASSERT_LT(at, points.size()) << "not a point, or out of order: " << p.x();
  }
  // Per column the same first, last, lowest and highest.
  const auto column_of = [&](double x) {
    return static_cast<int>(std::floor(x * columns / points.back().x()));
  };
  const auto summary = [&](const QList<QPointF>& list) {
    struct Column {
      double first = NAN, last = NAN, low = INFINITY, high = -INFINITY;
    };
    std::vector<Column> c(columns + 1);
    for (const QPointF& p : list) {
      Column& k = c[column_of(p.x())];
      if (std::isnan(k.first)) k.first = p.y();
      k.last = p.y();
      k.low = std::min(k.low, p.y());
      k.high = std::max(k.high, p.y());
    }
    return c;
  };
  const auto all = summary(points), kept = summary(drawn);
  for (int i = 0; i <= columns; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept[i].first, all[i].first);
    EXPECT_EQ(kept[i].last, all[i].last);
    EXPECT_EQ(kept[i].low, all[i].low);
    EXPECT_EQ(kept[i].high, all[i].high);
  }

  const QList<QPointF> few = points.mid(0, 300);
  EXPECT_EQ(drawn_points(few, 0.0, few.back().x(), columns), few);
  EXPECT_EQ(drawn_points(points, 1.0, 1.0, columns), points);  // no width to divide
}

// Only a point level with both its neighbours goes: the ends of a level stretch, a point level
// with one neighbour only, and the first and last points stay.
TEST(WithoutLevelRuns, DropsOnlyPointsLevelWithBothNeighbours) {
  const struct {
    const char* what;
    QList<QPointF> points, kept;
  } cases[] = {
      {"none", {}, {}},
      {"one", {{0, 1}}, {{0, 1}}},
      {"two level", {{0, 1}, {1, 1}}, {{0, 1}, {1, 1}}},
      {"a level stretch", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {{0, 1}, {3, 1}}},
      {"level between slopes",
       {{0, 0}, {1, 2}, {2, 2}, {3, 2}, {4, 5}},
       {{0, 0}, {1, 2}, {3, 2}, {4, 5}}},
      {"a peak level with one side only",
       {{0, 0}, {1, 3}, {2, 3}, {3, 0}},
       {{0, 0}, {1, 3}, {2, 3}, {3, 0}}},
      {"two stretches",
       {{0, 1}, {1, 1}, {2, 1}, {3, 4}, {4, 4}, {5, 4}},
       {{0, 1}, {2, 1}, {3, 4}, {5, 4}}},
      {"nowhere level", {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(without_level_runs(c.points), c.kept);
  }
}

// A chart's texts measured in turn in several faces, and again once the cache has moved, as each
// measures alone; the laid out text is the one asked for.
TEST(ChartTextCache, TextsInTurnInSeveralFacesMeasureAsAlone) {
  const ChartFont title{"Arial", 17, false}, label{"Arial", 13, false}, bold{"Arial", 13, true};
  const struct {
    const ChartFont* font;
    std::string text;
  } texts[] = {{&title, "Давление в цилиндре"},
               {&label, "0,25"},
               {&bold, "0,25"},
               {&label, "0,5"},
               {&title, "0,25"},
               {&bold, "Время, с"}};
  ChartTextCache cache(96);
  const auto expect_as_alone = [](ChartTextCache& c, const ChartFont& font, const std::string& t) {
    SCOPED_TRACE(t + (font.bold ? " bold" : "") + " " + std::to_string(font.pixel_size));
    const TextMetrics m = c.measure(font, t), alone = measure_chart_text(font, t, 96);
    EXPECT_EQ(m.width, alone.width);
    EXPECT_EQ(m.ascent, alone.ascent);
    EXPECT_EQ(m.descent, alone.descent);
    EXPECT_EQ(c.text(font, t).text(), QString::fromStdString(t));
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& t : texts)
      expect_as_alone(cache, *t.font, t.text);
  }
  ChartTextCache moved = std::move(cache);
  for (const auto& t : texts)
    expect_as_alone(moved, *t.font, t.text);
}

// --- A laptop screen at 100, 125, 150 and 200 % ----------------------------------------------

class Laptop : public ::testing::TestWithParam<Variant> {};

// Responses of every shape the general format gives with 15 digits: negative, small, with an
// exponent, temperatures with four digits before the separator.
const double widest_values[] = {-0.000123456789012345, -1.23456789012345e-05, -0.987654321098765,
                                0.504521639001234,     2345.67890123456,      -987.654321098765,
                                14.7123456789012,      123.456789012345,      -12345678901234.5};

TEST_P(Laptop, TheListShowsTheWholeResponse) {
  const Variant& v = GetParam();
  TForm1 form(v, comma_locale);
  form.report_error = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
  form.show();
  form.Button1->click();  // the station's own response first
  ASSERT_EQ(form.ListBox1->count(), 1);

  QStringList texts{form.ListBox1->item(0)->text()};
  for (double value : widest_values)
    texts << QString::fromStdString(format_real(value, NumberFormat{','}));
  const int margin =
      form.ListBox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, form.ListBox1) + 1;
  const int room = form.ListBox1->viewport()->width() - 2 * margin;
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    form.ListBox1->item(0)->setText(text);
    const QFontMetrics metrics(form.ListBox1->font());
    EXPECT_LE(metrics.horizontalAdvance(text), room);
    const QRect line = form.ListBox1->visualItemRect(form.ListBox1->item(0));
    EXPECT_LE(line.bottom(), form.ListBox1->viewport()->rect().bottom());  // the whole line
  }
  // Still at its place (give or take the pixels that put its frame on whole device pixels),
  // still left of the chart's right edge.
  EXPECT_LE((form.ListBox1->pos() - QPoint(px(552), px(40))).manhattanLength(), 6);
  EXPECT_LE(form.ListBox1->geometry().right(), form.Chart1->geometry().right());
}

// The line of a later run, whose size the window gives the list, lies where the list's delegate
// would put it and looks the same, at every scale and after the list's face has changed.
TEST_P(Laptop, ALaterResponsesLineIsWhereTheListWouldLayItOut) {
  TForm1 form(GetParam(), comma_locale);
  form.report_error = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
  form.show();
  QListWidget* list = form.ListBox1;
  const auto expect_as_laid_out = [&] {
    ASSERT_EQ(list->count(), 1);
    QListWidgetItem* line = list->item(0);
    QApplication::processEvents();
    const QRect given = list->visualItemRect(line);
    const QImage shown = list->grab().toImage();
    line->setData(Qt::SizeHintRole, QVariant());  // measured by the delegate instead
    list->doItemsLayout();
    QApplication::processEvents();
    EXPECT_EQ(list->visualItemRect(line), given);
    EXPECT_TRUE(list->grab().toImage() == shown);
  };
  form.Button1->click();  // measured by the delegate
  form.Button1->click();
  expect_as_laid_out();
  QFont larger = list->font();
  larger.setPointSizeF(larger.pointSizeF() * 1.5);
  list->setFont(larger);
  form.Button1->click();
  expect_as_laid_out();
  form.Button1->click();
  expect_as_laid_out();
}

// A chart repainted only where a new curve changed it shows what a repaint of the whole chart
// shows, pixel for pixel, at every scale: new axes with labels of other widths (the plot moves),
// other decimals and signs, a curve moved on the same axes, the curve taken away, and back.
TEST_P(Laptop, ARepaintOfWhatChangedShowsWhatAWholeOneShows) {
  const Variant& v = GetParam();
  const double scale = QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 120.0;
  ChartWidget chart(station_chart(v, NumberFormat{','}), scale);
  chart.resize(px(721), px(377));
  chart.show();
  QApplication::processEvents();
  const auto on_screen = [&] { return chart.screen()->grabWindow(chart.winId()).toImage(); };
  const auto curve = [](double duration, double low, double high, double phase) {
    std::vector<ChartPoint> points;
    for (int i = 0; i <= 600; ++i) {
      const double t = duration * i / 600;
      points.push_back({t, low + (high - low) * (0.5 + 0.5 * std::sin(40 * t / duration + phase))});
    }
    return points;
  };
  const struct {
    const char* what;
    std::vector<ChartPoint> points;
  } steps[] = {
      {"a curve", curve(0.14, 0, 4300, 0)},
      {"narrower labels", curve(0.14, 0, 430, 0)},
      {"signs and decimals", curve(0.3, -1, 1, 0)},
      {"moved on the same axes", curve(0.3, -1, 1, 0.3)},
      {"taken away", {}},
      {"back", curve(0.14, 0, 4300, 0)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ChartBounds b{0, 1, 0, 1};
    if (!step.points.empty()) {
      b = ChartBounds{step.points.front().x, step.points.back().x, step.points.front().y,
                      step.points.front().y};
      for (const ChartPoint& q : step.points) {
        b.min_y = std::min(b.min_y, q.y);
        b.max_y = std::max(b.max_y, q.y);
      }
    }
    chart.set_curve(step.points, readable_chart_axes(b));
    QApplication::processEvents();
    const QImage shown = on_screen();
    chart.repaint();
    EXPECT_TRUE(on_screen() == shown);
  }
}

// In the picture of the window, each of the list's four borders has frame-dark pixels where the
// list ends: at 150 % its right and bottom lines were painted over by the white inside.
TEST_P(Laptop, TheListsFrameIsWhole) {
  TForm1 form(GetParam(), comma_locale);
  form.show();
  form.ListBox1->addItem("0,504521639001234");
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  const double dpr = picture.devicePixelRatio();
  const QRect list = form.ListBox1->geometry();
  const int left = static_cast<int>(std::floor(list.left() * dpr));
  const int top = static_cast<int>(std::floor(list.top() * dpr));
  const int right = static_cast<int>(std::ceil((list.right() + 1) * dpr)) - 1;
  const int bottom = static_cast<int>(std::ceil((list.bottom() + 1) * dpr)) - 1;
  const auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 180; };
  const auto edge_is_dark = [&](bool vertical, int from, int to, int along) {
    for (int k = from; k <= to; ++k) {
      if (vertical ? dark(k, along) : dark(along, k)) return true;
    }
    return false;
  };
  const int mid_y = (top + bottom) / 2, mid_x = (left + right) / 2;
  EXPECT_TRUE(edge_is_dark(true, left, left + 2, mid_y)) << "left";
  EXPECT_TRUE(edge_is_dark(true, right - 2, right, mid_y)) << "right";
  EXPECT_TRUE(edge_is_dark(false, top, top + 2, mid_x)) << "top";
  EXPECT_TRUE(edge_is_dark(false, bottom - 2, bottom, mid_x)) << "bottom";
}

// The designed place where it fits, moved just enough where it does not; Start within reach.
TEST_P(Laptop, TheWindowIsOnTheScreen) {
  const Variant& v = GetParam();
  TForm1 form(v, comma_locale);
  form.show();
  QApplication::processEvents();
  const QRect available = form.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(form.frameGeometry()))
      << form.frameGeometry().x() << "," << form.frameGeometry().y() << " in " << available.width()
      << "x" << available.height();
  EXPECT_EQ(form.frameGeometry().topLeft(), place_inside(designed_frame(v), available));
  EXPECT_EQ(form.frameGeometry().size(), designed_frame(v).size());  // moved, not resized
  EXPECT_TRUE(form.rect().contains(form.Button1->geometry()));
}

// The points inside level stretches (most of a fuel station's cycle) add nothing to the chart's
// picture at any scale: it is the same, pixel for pixel, with them and without them.
TEST_P(Laptop, TheChartLooksTheSameWithoutItsLevelPoints) {
  TForm1 form(GetParam(), comma_locale);
  form.report_error = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
  form.show();
  form.Button1->click();
  QApplication::processEvents();
  const QList<QPointF>& points = form.chart_points();
  ASSERT_FALSE(points.empty());
  // Many columns, so that the picture has to cover many level points.
  const int columns = static_cast<int>(form.Chart1->width() * form.Chart1->devicePixelRatioF());
  const QList<QPointF> every = drawn_points(points, points.front().x(), points.back().x(), columns);
  const auto picture = [&](const QList<QPointF>& drawn) {
    form.Series1->replace(drawn);
    QApplication::processEvents();
    return form.Chart1->grab().toImage();
  };
  const QImage with_level = picture(every);
  const QImage without_level = picture(without_level_runs(every));
  ASSERT_EQ(with_level.size(), without_level.size());
  int differing = 0;
  for (int y = 0; y < with_level.height(); ++y)
    for (int x = 0; x < with_level.width(); ++x)
      differing += with_level.pixel(x, y) != without_level.pixel(x, y);
  EXPECT_EQ(differing, 0) << "of " << every.size() << " points, "
                          << without_level_runs(every).size() << " kept";
}

// Made as small as the user can, the window still shows every control whole: its minimum size,
// which the designed window is not smaller than.
TEST_P(Laptop, AtItsMinimumSizeEveryControlIsWhole) {
  TForm1 form(GetParam(), comma_locale);
  form.show();
  QApplication::processEvents();
  const QSize designed = form.size();
  form.resize(450, 320);
  QApplication::processEvents();
  EXPECT_EQ(form.size(), form.minimumSize());
  EXPECT_LE(form.minimumWidth(), designed.width());
  EXPECT_LE(form.minimumHeight(), designed.height());
  const QWidget* controls[] = {form.Button1, form.ListBox1, form.Chart1,
                               form.Label1,  form.Label2,   form.Edit1};
  for (const QWidget* control : controls) {
    EXPECT_TRUE(form.rect().contains(control->geometry()))
        << control->metaObject()->className() << " " << control->geometry().right() << ","
        << control->geometry().bottom() << " in " << form.width() << "x" << form.height();
  }
}

// The journal opens beside the station, both inside the screen, neither over the other; where
// the screen has no room beside the station at its place (150 %), the station makes it.
TEST_P(Laptop, TheJournalOpensBesideTheStation) {
  TForm1 form(GetParam(), comma_locale);
  form.show();
  QApplication::processEvents();
  form.show_journal();
  QApplication::processEvents();
  const JournalWindow* journal = form.journal_window();
  ASSERT_NE(journal, nullptr);
  const QRect available = form.screen()->availableGeometry();
  const QRect station = form.frameGeometry(), beside = journal->frameGeometry();
  EXPECT_TRUE(available.contains(station)) << station.x() << "," << station.y();
  EXPECT_TRUE(available.contains(beside))
      << beside.x() << "," << beside.y() << " " << beside.width() << "x" << beside.height()
      << " in " << available.width() << "x" << available.height();
  EXPECT_FALSE(station.intersects(beside))
      << "station " << station.x() << "," << station.y() << " " << station.width() << "x"
      << station.height() << ", journal " << beside.x() << "," << beside.y() << " "
      << beside.width() << "x" << beside.height();
  EXPECT_GE(journal->width(), journal->minimumSizeHint().width());
  EXPECT_GE(journal->height(), journal->minimumSizeHint().height());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Laptop, ::testing::ValuesIn(catalogue()), name_of);

// --- A screen smaller than the window --------------------------------------------------------

class SmallScreen : public ::testing::TestWithParam<Variant> {};

TEST_P(SmallScreen, TheWindowKeepsItsTopLeftCornerVisible) {
  const Variant& v = GetParam();
  TForm1 form(v, comma_locale);
  form.show();
  QApplication::processEvents();
  const QRect available = form.screen()->availableGeometry();
  ASSERT_GT(form.frameGeometry().width(), available.width());  // as the screen is meant
  ASSERT_LE(form.frameGeometry().height(), available.height());
  // Wider than the screen: at its left edge. As high as it: moved up only as far as needed.
  EXPECT_EQ(form.frameGeometry().topLeft(),
            QPoint(available.left(),
                   std::min(px(v.top), available.bottom() + 1 - form.frameGeometry().height())));
  EXPECT_EQ(form.frameGeometry().size(), designed_frame(v).size());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SmallScreen, ::testing::ValuesIn(catalogue()), name_of);

}  // namespace
}  // namespace motorlab
