// The station window on the offscreen platform: every station shows its catalogue row, and
// "Пуск" runs the same experiment as the run driver without a window, live and with its errors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "run/run_driver.h"
#include "station/useful_range.h"
#include "tests/run/stored_results.h"
#include "tests/support/station_names.h"
#include "tests/window/window_list.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"

namespace motorlab {

// Cases are named by their station.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

namespace {

// The stored default response of motorlab-8 ("0,0368") as a window with `separator` shows it.
QString motorlab_8_response(char separator) {
  return QString::fromStdString(
      testing::with_separator(testing::stored_run("motorlab-8").response, separator));
}

const QLocale comma_locale(QLocale::Russian, QLocale::Russia);
const QLocale point_locale = QLocale::c();

using testing::station;

QString qt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Design pixels (120 per inch) on this screen.
int px(const QWidget& w, int design) {
  return static_cast<int>(std::lround(design * w.logicalDpiY() / 120.0));
}

QColor rgb(Rgb c) {
  return QColor(c.red, c.green, c.blue);
}

// The chart's texts drawn in the chart's window, in the order drawn.
std::vector<Text> drawn_texts(TForm1& form) {
  std::vector<Text> texts;
  for (const DrawItem& item : form.Chart1->drawing().items) {
    if (const Text* t = std::get_if<Text>(&item)) texts.push_back(*t);
  }
  return texts;
}

const Text* drawn_text(const std::vector<Text>& texts, const QString& text) {
  for (const Text& t : texts) {
    if (qt(t.text) == text) return &t;
  }
  return nullptr;
}

// A window whose run errors are collected instead of shown in a box.
struct Station {
  explicit Station(std::string_view name, const QLocale& locale = comma_locale)
      : form(station(name), locale) {
    form.report_error = [this](const QString& message) { errors.push_back(message); };
    form.ask = [](const Question&) -> std::size_t { return drop_rows; };  // closes without a box
    form.show();
  }
  QStringList list_lines() const { return testing::list_lines(form); }
  TForm1 form;
  QStringList errors;
};

// The same experiment without a window.
struct HeadlessRun final : RunWindow {
  void set_start_enabled(bool) override {}
  void clear_results() override {
    points.clear();
    lines.clear();
  }
  void add_chart_point(double x, double y) override { points.append(QPointF(x, y)); }
  void append_response(const std::string& text) override { lines << QString::fromStdString(text); }
  void process_pending_messages() override {}
  QList<QPointF> points;
  QStringList lines;
};

HeadlessRun run_headless(std::string_view name, std::string_view factor, NumberFormat format) {
  HeadlessRun run;
  Model m;
  run_experiment(m, station(name), factor, format, run);
  return run;
}

// --- Every station shows its row -------------------------------------------------------------

class EveryStation : public ::testing::TestWithParam<Variant> {};

TEST_P(EveryStation, ShowsItsRow) {
  const Variant& row = GetParam();
  Station s(row.name);
  const TForm1& f = s.form;
  const auto at = [&](int left, int top, int width, int height) {
    return QRect(px(f, left), px(f, top), px(f, width), px(f, height));
  };

  EXPECT_EQ(f.windowTitle(), qt(row.caption));
  EXPECT_EQ(f.frameGeometry(), at(row.left, row.top, 844, 587));

  // Captions keep their place; a face wider than the design's may widen them, never cut them.
  const struct {
    const QLabel* label;
    std::string_view text;
    int left, top, width;
  } labels[] = {{f.Label1, row.response_caption, 528, 11, row.response_label_width},
                {f.Label2, row.factor_caption, row.factor_label_left, 16, row.factor_label_width}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.text);
    EXPECT_EQ(l.label->text(), qt(l.text));
    EXPECT_EQ(l.label->pos(), QPoint(px(f, l.left), px(f, l.top)));
    EXPECT_GE(l.label->width(), px(f, l.width));
    EXPECT_GE(l.label->height(), px(f, 16));
    EXPECT_LE(l.label->sizeHint().width(), l.label->width());
    EXPECT_LE(l.label->sizeHint().height(), l.label->height());
    EXPECT_DOUBLE_EQ(l.label->font().pointSizeF(), 9.0);  // 15 design pixels
  }

  const struct {
    const QWidget* control;
    QRect geometry;
    QString hint;
  } controls[] = {
      {f.Button1, at(64, 488, 81, 33), "Нажмите для запуска программы"},
      {f.Chart1, at(24, 88, 721, 377), ""},
      // The designed hint, then the factor's useful range.
      {f.Edit1, at(136, 48, 65, 24),
       "Поле ввода значения фактора Х\nПолезный диапазон: " +
           qt(useful_range_text(row, NumberFormat{','}))},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.control->metaObject()->className());
    EXPECT_EQ(c.control->geometry(), c.geometry);
    EXPECT_EQ(c.control->toolTip(), c.hint);
  }
  // The list keeps its place and grows to hold the whole response (window_screen_test).
  EXPECT_EQ(f.ListBox1->pos(), QPoint(px(f, 552), px(f, 40)));
  EXPECT_GE(f.ListBox1->width(), px(f, 97));
  EXPECT_GE(f.ListBox1->height(), px(f, 25));
  EXPECT_LE(f.ListBox1->geometry().right(), f.Chart1->geometry().right());
  EXPECT_EQ(f.ListBox1->toolTip(), "Значение функции отклика (Y)");

  // Created (and so stacked) in this order, the status after them; Tab walks the four controls
  // in this order.
  QList<QWidget*> stacking = f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  // Not the context menus, nor the progress of a series, shown only while one runs.
  stacking.removeIf([&](const QWidget* w) {
    return w->isWindow() || w == f.series_progress || w == f.series_cancel;
  });
  EXPECT_EQ(stacking, (QList<QWidget*>{f.Label1, f.Label2, f.Button1, f.ListBox1, f.Chart1, f.Edit1,
                                       f.status_label}));
  EXPECT_TRUE(f.status_label->isHidden());  // until there is something to say
  QList<QWidget*> tab_order{f.Button1};
  for (QWidget* w = f.Button1->nextInFocusChain(); w != f.Button1; w = w->nextInFocusChain()) {
    if (w->focusPolicy() & Qt::TabFocus && w->focusProxy() == nullptr && !w->isHidden())
      tab_order << w;
  }
  EXPECT_EQ(tab_order, (QList<QWidget*>{f.Button1, f.ListBox1, f.Chart1, f.Edit1}));

  EXPECT_EQ(f.Button1->text(), "Пуск");
  EXPECT_TRUE(f.Button1->font().bold());
  EXPECT_TRUE(f.Button1->isEnabled());
  EXPECT_EQ(f.ListBox1->count(), 0);
  EXPECT_EQ(f.Edit1->text(), qt(row.default_factor_text));  // the catalogue's comma

  const ChartDescription& chart = f.Chart1->chart();
  const Rgb blue{0, 0, 255};
  EXPECT_EQ(chart.title, std::vector<std::string>{std::string(row.chart_title)});
  EXPECT_EQ(chart.x_title, "Время, с");
  EXPECT_EQ(chart.y_title, row.left_axis_title);
  EXPECT_FALSE(chart.legend);
  EXPECT_EQ(chart.look.panel, (Rgb{255, 251, 240}));
  EXPECT_EQ(chart.number_format.decimal_separator, ',');
  ASSERT_EQ(chart.curves.size(), 1u);
  EXPECT_EQ(f.Series1->count(), 0);
  EXPECT_EQ(f.Series1->pen().color(), rgb(row.series_colour));
  EXPECT_EQ(f.Series1->pen().widthF(), 2.0);

  // As drawn: the titles blue in Arial at 17 and 15 design pixels, the y title read upwards, the
  // tick labels black at 13 with the locale's comma.
  const double scale = f.logicalDpiY() / 120.0;
  const std::vector<Text> texts = drawn_texts(s.form);
  const struct {
    QString text;
    double height;
    double rotation;
  } titles[] = {
      {qt(row.chart_title), 17, 0}, {"Время, с", 15, 0}, {qt(row.left_axis_title), 15, 90}};
  for (const auto& t : titles) {
    SCOPED_TRACE(t.text.toStdString());
    const Text* drawn = drawn_text(texts, t.text);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->colour, blue);
    EXPECT_EQ(drawn->font.family, "Arial");
    EXPECT_DOUBLE_EQ(drawn->font.pixel_size, t.height * scale);
    EXPECT_EQ(drawn->rotation, t.rotation);
  }
  const Text* label = drawn_text(texts, "0,5");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->colour, (Rgb{0, 0, 0}));
  EXPECT_DOUBLE_EQ(label->font.pixel_size, 13 * scale);
  EXPECT_EQ(chart_qfont(label->font, f.logicalDpiY()).family(), "Arial");
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryStation, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           return testing::test_name_of(info.param.name);
                         });

// The catalogue writes its defaults with a comma; a station on a point locale must not reject
// its own default.
TEST(Window, DefaultFactorTextUsesTheLocaleSeparator) {
  const struct {
    QLocale locale;
    std::string_view station;
    QString text;
  } cases[] = {
      {comma_locale, "motorlab-8", "0,0368"},
      {point_locale, "motorlab-8", "0.0368"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "motorlab-8", "0.0368"},
      {QLocale(QLocale::German, QLocale::Germany), "motorlab-8", "0,0368"},
      {point_locale, "motorlab-5", "0.1"},
      {point_locale, "motorlab-1", "0.06"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString() + " " + std::string(c.station));
    TForm1 form(station(c.station), c.locale);
    EXPECT_EQ(form.Edit1->text(), c.text);
  }
}

// --- A run -----------------------------------------------------------------------------------

TEST(Window, StartGivesTheRunDriversResponseAndChart) {
  const struct {
    QLocale locale;
    NumberFormat format;
    QString response;
  } cases[] = {
      {comma_locale, {','}, motorlab_8_response(',')},
      {point_locale, {'.'}, motorlab_8_response('.')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    Station s("motorlab-8", c.locale);
    const HeadlessRun headless =
        run_headless("motorlab-8", s.form.Edit1->text().toStdString(), c.format);
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(press);
      s.form.Button1->click();
      EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
      EXPECT_EQ(s.list_lines(), QStringList{c.response});
      EXPECT_EQ(s.list_lines(), headless.lines);
      EXPECT_EQ(s.form.chart_points(), headless.points);
      EXPECT_GT(s.form.Series1->count(), 0);
      EXPECT_LE(s.form.Series1->count(), headless.points.size());
      EXPECT_TRUE(s.form.Button1->isEnabled());
    }

    // The axes follow the data.
    double min_y = headless.points.front().y(), max_y = min_y;
    for (const QPointF& p : headless.points) {
      min_y = std::min(min_y, p.y());
      max_y = std::max(max_y, p.y());
    }
    const ChartAxes& axes = s.form.Chart1->chart().axes;
    ASSERT_TRUE(axes.x && axes.y);
    EXPECT_EQ(*axes.x, *readable_axis_scale(headless.points.front().x(), headless.points.back().x(),
                                            x_axis_intervals, 0));
    EXPECT_EQ(*axes.y, *readable_axis_scale(min_y, max_y, y_axis_intervals, 0.05));

    if (c.locale == comma_locale) {
      QCoreApplication::processEvents();  // let the chart lay itself out for the last batch
      EXPECT_TRUE(s.form.grab().save("motorlab-8-after-run.png"));
    }
    EXPECT_TRUE(s.form.close());  // nothing holds a close once the run is over
  }
}

// An experiment none of the nine stations is shows the texts of its own quantities and runs
// what the run driver runs for it; the grab after its run is kept in this directory.
TEST(Window, TheTenthExperimentShowsItsQuantitiesAndRunsThem) {
  const Variant tenth = testing::tenth_experiment();
  TForm1 form(tenth, comma_locale);
  QStringList errors;
  form.report_error = [&](const QString& message) { errors.push_back(message); };
  form.ask = [](const Question&) -> std::size_t { return drop_rows; };
  form.show();
  EXPECT_EQ(form.windowTitle(), qt(tenth.caption));
  EXPECT_EQ(form.Label2->text(), QStringLiteral("Момент нагрузки, Н·м. (Х)"));
  EXPECT_EQ(form.Label1->text(), QStringLiteral("Ср. индикаторное давление, МПа. (Y)"));
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("20"));
  EXPECT_FALSE(form.Edit1->toolTip().contains(QStringLiteral("Полезный диапазон")));
  form.Button1->click();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  HeadlessRun headless;
  Model m;
  run_experiment(m, tenth, "20", {','}, headless);
  EXPECT_EQ(testing::list_lines(form), headless.lines);
  EXPECT_EQ(form.chart_points(), headless.points);
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.grab().save("tenth-experiment-after-run.png"));
  EXPECT_TRUE(form.close());
}

// The chart grows while the run goes on, Start stays disabled, and the window is serviced
// between batches; a close asked for meanwhile waits for the end of the run.
TEST(Window, DuringARunTheChartGrowsAndACloseWaits) {
  Station s("motorlab-8");
  s.form.chart_refresh_ms = 0;  // every servicing, however fast the machine
  struct Seen {
    bool start_enabled = true;
    qsizetype points = -1;
    bool series_shows_every_point = false;  // all but those inside level stretches
    int lines = -1;
    bool visible_after_close = false;
  };
  std::vector<Seen> seen;
  QTimer first_pass;  // fires at the first servicing of the window, then once more
  first_pass.setInterval(0);
  QObject::connect(&first_pass, &QTimer::timeout, [&] {
    seen.push_back({s.form.Button1->isEnabled(), s.form.chart_points().size(),
                    s.form.Series1->points() == without_level_runs(s.form.chart_points()),
                    s.form.ListBox1->count(), false});
    if (seen.size() == 1) {
      s.form.close();
      seen.back().visible_after_close = s.form.isVisible();
    } else {
      first_pass.stop();
    }
  });
  first_pass.start();
  s.form.Button1->click();

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].start_enabled);
  EXPECT_EQ(seen[0].points, 500);  // every point so far, each batch on the chart
  EXPECT_TRUE(seen[0].series_shows_every_point);
  EXPECT_EQ(seen[0].lines, 0);
  EXPECT_TRUE(seen[0].visible_after_close);
  EXPECT_EQ(seen[1].points, 1000);
  EXPECT_TRUE(seen[1].series_shows_every_point);

  EXPECT_EQ(s.list_lines(), QStringList{motorlab_8_response(',')});  // the run completed
  EXPECT_FALSE(s.form.isVisible());                                  // and then the window closed
  EXPECT_FALSE(s.form.running());
}

// Clearing repaints the chart on the screen at once: while the new run goes on, before any of
// its points reach the chart, no pixel of the last run's curve is left in the window's picture.
TEST(Window, TheEmptyChartIsOnTheScreenBeforeTheRunsFirstPoint) {
  Station s("motorlab-8");
  const QRgb curve_colour = s.form.Series1->pen().color().rgb();
  const auto curve_pixels_on_screen = [&] {
    const QImage shot = s.form.screen()->grabWindow(s.form.winId()).toImage();
    const double dpr = shot.devicePixelRatio();
    const QRect chart = s.form.Chart1->geometry();
    int n = 0;
    for (int y = static_cast<int>(chart.top() * dpr); y < (chart.bottom() + 1) * dpr; ++y)
      for (int x = static_cast<int>(chart.left() * dpr); x < (chart.right() + 1) * dpr; ++x)
        n += (shot.pixel(x, y) | 0xff000000u) == (curve_colour | 0xff000000u);
    return n;
  };
  s.form.Button1->click();
  QCoreApplication::processEvents();
  ASSERT_GT(curve_pixels_on_screen(), 1000);  // the curve to be cleared
  s.form.ClearResults();
  EXPECT_EQ(curve_pixels_on_screen(), 0);  // repainted there and then, not at the next servicing

  s.form.chart_refresh_ms = 60 * 60 * 1000;
  int at_first_servicing = -1;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (s.form.running() && at_first_servicing < 0) at_first_servicing = curve_pixels_on_screen();
  });
  probe.start();
  s.form.Button1->click();
  EXPECT_EQ(at_first_servicing, 0);
  QCoreApplication::processEvents();
  EXPECT_GT(curve_pixels_on_screen(), 1000);  // and the new run's curve when it has ended
}

// The response is on the screen with the run's end: one pass of the event loop after Start
// paints its line, as it clears it when the next run starts. The text's dark pixels inside the
// list tell.
TEST(Window, TheResponseIsOnTheScreenWhenTheRunEnds) {
  Station s("motorlab-8");
  const auto dark_pixels_in_list = [&] {
    const QImage shot = s.form.screen()->grabWindow(s.form.winId()).toImage();
    const double dpr = shot.devicePixelRatio();
    const QRect list = s.form.ListBox1->geometry().adjusted(3, 3, -3, -3);
    int n = 0;
    for (int y = static_cast<int>(list.top() * dpr); y < (list.bottom() + 1) * dpr; ++y)
      for (int x = static_cast<int>(list.left() * dpr); x < (list.right() + 1) * dpr; ++x)
        n += qGray(shot.pixel(x, y)) < 100;
    return n;
  };
  QCoreApplication::processEvents();
  ASSERT_EQ(dark_pixels_in_list(), 0);
  for (int run = 0; run < 2; ++run) {
    s.form.Button1->click();
    QCoreApplication::processEvents();
    EXPECT_GT(dark_pixels_in_list(), 20) << "run " << run;
    ASSERT_EQ(s.list_lines(), QStringList{motorlab_8_response(',')});
  }
}

// Between refreshes the window is still serviced, but the chart waits; the run's end always
// brings every point.
TEST(Window, TheChartTakesPointsAtMostEveryRefreshInterval) {
  Station s("motorlab-8");
  s.form.chart_refresh_ms = 60 * 60 * 1000;
  int servicings = 0;
  int points_while_running = -1;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!s.form.running()) return;
    ++servicings;
    points_while_running = std::max(points_while_running, s.form.Series1->count());
  });
  probe.start();
  s.form.Button1->click();
  EXPECT_GT(servicings, 5);
  EXPECT_EQ(points_while_running, 0);
  EXPECT_EQ(s.form.chart_points().size(), 5554);
  EXPECT_GT(s.form.Series1->count(), 0);
}

// --- Errors ----------------------------------------------------------------------------------

// A text that is not a number under the window's locale: reported, nothing shown, Start again.
TEST(Window, ARejectedFactorTextIsReportedAndLeavesTheResultsEmpty) {
  const struct {
    QLocale locale;
    QString text;
  } cases[] = {
      {comma_locale, "0.0368"}, {point_locale, "0,0368"}, {comma_locale, ""},
      {comma_locale, "abc"},    {comma_locale, "1 000"},  {comma_locale, "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Station s("motorlab-8", c.locale);
    // Results of an earlier run, which the press must clear.
    s.form.Series1->append(0.001, 0.25);
    s.form.ListBox1->addItem("0,5");
    s.form.Edit1->setText(c.text);
    s.form.Button1->click();
    EXPECT_EQ(s.errors, QStringList{"'" + c.text + "' is not a valid floating point value"});
    EXPECT_EQ(s.form.Series1->count(), 0);
    EXPECT_EQ(s.form.ListBox1->count(), 0);
    EXPECT_TRUE(s.form.Button1->isEnabled());
  }
}

// A run that fails on its way: its message, the points up to the failure stay on the chart
// (those of the last stretch too, which no servicing of the window has shown yet), no response.
TEST(Window, ARunThatFailsKeepsItsPointsSoFar) {
  const struct {
    std::string_view station;
    std::string_view text;
    QString message;
  } cases[] = {
      {"motorlab-8", "1", "Invalid floating point operation"},  // before the first servicing
      {"motorlab-8", "0", "Двигатель остановился: коленчатый вал не вращается, расчёт прерван"},
      {"motorlab-3", "1", "Invalid floating point operation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.station) + " " + std::string(c.text));
    HeadlessRun headless;
    Model m;
    EXPECT_THROW(run_experiment(m, station(c.station), c.text, {','}, headless), std::exception);

    Station s(c.station);
    s.form.Edit1->setText(qt(c.text));
    s.form.Button1->click();
    EXPECT_EQ(s.errors, QStringList{c.message});
    EXPECT_GT(s.form.Series1->count(), 0);
    EXPECT_EQ(s.form.chart_points(), headless.points);
    EXPECT_EQ(s.form.ListBox1->count(), 0);
    EXPECT_TRUE(s.form.Button1->isEnabled());
  }
}

// Unless replaced, an error reaches the user in a message box with a stop icon.
TEST(Window, TheErrorReportIsAStopBox) {
  TForm1 form(station("motorlab-8"), comma_locale);
  form.show();
  form.Edit1->setText("x");
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text, hint;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      icon = box->icon();
      text = box->text();
      hint = box->informativeText();
      box->accept();
    }
  });
  form.Button1->click();
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(text, "'x' is not a valid floating point value");  // the station's own, word for word
  EXPECT_TRUE(hint.contains("запятая")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("0,0368")) << hint.toStdString();
  EXPECT_TRUE(form.Button1->isEnabled());
}

}  // namespace
}  // namespace motorlab
