// What a student does with a station beyond "Пуск": Enter, the context menus, the journal of
// runs, saving the chart and its points, a larger window, the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/run_driver.h"
#include "run/trace_csv.h"
#include "tests/run/stored_results.h"
#include "tests/support/station_names.h"
#include "tests/window/window_list.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"
#include "window/qt/journal.h"

namespace motorlab {
namespace {

const QLocale comma_locale(QLocale::Russian, QLocale::Russia);
// motorlab-8 at "0,0368", stored with '.' and shown with ','.
const std::string reference_text(testing::stored_run("motorlab-8").response);
const QString reference_response =
    QString::fromStdString(testing::with_separator(reference_text, ','));

using testing::station;

// A window whose errors (with their hints) are collected and whose file chooser answers with
// the next name of `answers` (an empty one is a cancel).
struct Station {
  explicit Station(std::string_view name, const QLocale& locale = comma_locale)
      : form(station(name), locale) {
    form.report_error = [this](const QString& message) {
      errors << message;
      hints << form.error_hint();
    };
    form.choose_file_to_save = [this](const QString& caption, const QString& filters,
                                      const QString& suggested) {
      asked << caption + " | " + filters + " | " + suggested;
      return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    form.show();
    QApplication::setActiveWindow(&form);
  }
  void press(const QString& text) {
    form.Edit1->setText(text);
    form.Button1->click();
  }
  QStringList list_lines() const { return testing::list_lines(form); }
  QAction* action(QMenu* menu, const QString& text) const {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    ADD_FAILURE() << "no action " << text.toStdString();
    return nullptr;
  }

  TForm1 form;
  QStringList errors, hints, asked, answers;
};

QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- Enter -----------------------------------------------------------------------------------

TEST(Enter, InTheFieldAndOnStartRunsAsStartDoesAndDuringARunNothing) {
  Station s("motorlab-8");
  QTest::keyClick(s.form.Edit1, Qt::Key_Return);
  EXPECT_EQ(s.list_lines(), QStringList{reference_response});
  s.form.Button1->setFocus();
  QTest::keyClick(s.form.Button1, Qt::Key_Enter);  // the keypad's
  QTest::keyClick(s.form.Button1, Qt::Key_Return);
  EXPECT_EQ(s.form.journal().size(), 3);
  EXPECT_TRUE(s.form.Button1->hasFocus());  // given back after the run: Enter again runs again

  // Enter while the run goes on, in the field and on Start: no second run, inside or after.
  int presses = 0;
  QTimer during;
  during.setInterval(0);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!s.form.running() || presses > 0) return;
    ++presses;
    QTest::keyClick(s.form.Edit1, Qt::Key_Return);
    QTest::keyClick(s.form.Button1, Qt::Key_Return);
  });
  during.start();
  s.form.Button1->click();
  during.stop();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(s.form.journal().size(), 4);
  EXPECT_EQ(s.list_lines(), QStringList{reference_response});
  EXPECT_TRUE(s.errors.isEmpty());
}

// --- Context menus ---------------------------------------------------------------------------

TEST(ContextMenus, OfferCopyJournalSaveAndAbout) {
  Station s("motorlab-8");
  const auto texts = [](const QMenu* menu) {
    QStringList t;
    for (const QAction* a : menu->actions()) {
      if (!a->isSeparator()) t << a->text();
    }
    return t;
  };
  EXPECT_EQ(texts(s.form.response_menu),
            (QStringList{"Копировать", "Журнал опытов…", "О программе"}));
  EXPECT_EQ(texts(s.form.chart_menu), (QStringList{"Сохранить график…", "Сохранить точки…",
                                                   "Журнал опытов…", "О программе"}));
}

TEST(ContextMenus, CopyAndCtrlCGiveTheWholeResponse) {
  Station s("motorlab-8");
  s.press("0,0368");
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  s.action(s.form.response_menu, "Копировать")->trigger();
  EXPECT_EQ(clipboard->text(), reference_response);

  clipboard->clear();
  s.form.ListBox1->setFocus();
  QTest::keyClick(s.form.ListBox1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), reference_response);
}

// --- The journal -----------------------------------------------------------------------------

TEST(Journal, RowsAndCopiedTextAfterASuccessAConversionErrorAndAFault) {
  Station s("motorlab-8");
  s.press("0,0368");
  s.press("abc");
  s.press("1");
  ASSERT_EQ(s.errors, (QStringList{"'abc' is not a valid floating point value",
                                   "Invalid floating point operation"}));
  // The station's message stays the box's text; the hint below says what to type.
  EXPECT_TRUE(s.hints[0].contains("0,0368")) << s.hints[0].toStdString();
  EXPECT_TRUE(s.hints[1].contains("0,0368")) << s.hints[1].toStdString();
  EXPECT_EQ(s.list_lines(), QStringList{});  // the window shows the latest run only

  const QList<JournalEntry>& rows = s.form.journal();
  ASSERT_EQ(rows.size(), 3);
  const struct {
    QString factor, response, message;
  } expected[] = {{"0,0368", reference_response, ""},
                  {"abc", "", "'abc' is not a valid floating point value"},
                  {"1", "", "Invalid floating point operation"}};
  const QRegularExpression time_of_day("^\\d\\d:\\d\\d:\\d\\d$");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].factor, expected[i].factor);
    EXPECT_EQ(rows[i].response, expected[i].response);
    EXPECT_EQ(rows[i].message, expected[i].message);
    EXPECT_TRUE(time_of_day.match(rows[i].time).hasMatch()) << rows[i].time.toStdString();
  }

  // Ctrl+J opens it, captioned after the station, newest last.
  EXPECT_EQ(s.form.journal_window(), nullptr);
  QTest::keyClick(&s.form, Qt::Key_J, Qt::ControlModifier);
  JournalWindow* journal = s.form.journal_window();
  ASSERT_NE(journal, nullptr);
  EXPECT_TRUE(journal->isVisible());
  EXPECT_EQ(journal->windowTitle(), "Журнал опытов — ДВС 8");
  ASSERT_EQ(journal->table->rowCount(), 3);
  EXPECT_EQ(journal->table->item(0, 0)->text(), "0,0368");
  EXPECT_EQ(journal->table->item(0, 1)->text(), reference_response);
  EXPECT_EQ(journal->table->item(2, 2)->text(), "Invalid floating point operation");

  journal->copy_button->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "0,0368\t" + reference_response +
                "\n"
                "abc\t\t'abc' is not a valid floating point value\n"
                "1\t\tInvalid floating point operation\n");

  // A run while it is open lands in its last row; a selection copies only itself.
  s.press("0,0368");
  ASSERT_EQ(journal->table->rowCount(), 4);
  EXPECT_EQ(journal->table->item(3, 1)->text(), reference_response);
  journal->table->selectRow(3);
  journal->copy_rows();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "0,0368\t" + reference_response + "\n");

  // Both context menus open it too, and closing the station closes it.
  journal->close();
  s.action(s.form.chart_menu, "Журнал опытов…")->trigger();
  EXPECT_TRUE(journal->isVisible());
  journal->close();
  s.action(s.form.response_menu, "Журнал опытов…")->trigger();
  EXPECT_TRUE(journal->isVisible());
  s.form.close();
  EXPECT_FALSE(journal->isVisible());
}

// Pasted into a spreadsheet of the user's locale, X and Y are two numeric columns.
TEST(Journal, CopiesWithTheUsersSeparator) {
  const struct {
    QLocale locale;
    QString factor, expected;
  } cases[] = {
      {comma_locale, "0,0368", "0,0368\t" + reference_response + "\n"},
      {QLocale::c(), "0.0368", "0.0368\t" + QString::fromStdString(reference_text) + "\n"},
      {comma_locale, " 0,0368\t", "0,0368\t" + reference_response + "\n"},  // blanks ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor.toStdString());
    Station s("motorlab-8", c.locale);
    s.press(c.factor);
    EXPECT_EQ(journal_clipboard_text(s.form.journal()), c.expected);
  }
}

// --- Saving ----------------------------------------------------------------------------------

// The mouse over the chart shows the time and value of the curve's nearest point, in the
// tooltip; off the plot, nothing.
TEST(Chart, TheMouseShowsTheNearestPointsTimeAndValue) {
  Station s("motorlab-8");
  EXPECT_EQ(s.form.Chart1->point_text_at(QPointF(300, 150)), "");  // no curve yet
  s.press("0,0368");
  const PixelRect plot = s.form.Chart1->drawing().mapping.plot;
  const QPointF middle(plot.x + plot.width / 2, plot.y + plot.height / 2);
  const QString text = s.form.Chart1->point_text_at(middle);
  static const QRegularExpression shape(
      QStringLiteral("^Время: 0,1[0-9]* с\nm_цил: -?[0-9](,[0-9]+)? г$"));
  EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
  EXPECT_EQ(s.form.Chart1->point_text_at(QPointF(2, 2)), "");
  QTest::mouseMove(s.form.Chart1, middle.toPoint());
  QMouseEvent move(QEvent::MouseMove, middle, s.form.Chart1->mapToGlobal(middle), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(s.form.Chart1, &move);
  EXPECT_EQ(QToolTip::text(), text);
}

TEST(Saving, ChartAsPngAndSvgPointsAsTheRunnersTraceAndTheJournalAsCsv) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Station s("motorlab-8");
  s.press("0,0368");

  s.answers = {dir.filePath("chart.png"), dir.filePath("chart.SVG"), dir.filePath("points.csv"),
               dir.filePath("journal.csv")};
  s.action(s.form.chart_menu, "Сохранить график…")->trigger();
  s.action(s.form.chart_menu, "Сохранить график…")->trigger();
  s.action(s.form.chart_menu, "Сохранить точки…")->trigger();
  s.form.show_journal();
  s.form.journal_window()->save_button->click();
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
  ASSERT_EQ(s.asked.size(), 4);
  EXPECT_TRUE(s.asked[0].contains("(*.png)")) << s.asked[0].toStdString();
  EXPECT_TRUE(s.asked[0].contains("(*.svg)"));
  EXPECT_TRUE(s.asked[0].endsWith("motorlab-8_0,0368.png"));
  EXPECT_TRUE(s.asked[2].endsWith("motorlab-8-points.csv"));
  EXPECT_TRUE(s.asked[3].endsWith("motorlab-8-journal.csv"));
  EXPECT_TRUE(s.asked[1].contains(dir.path())) << "the folder of the last save is offered";

  // At least 1600 x 900, titled with the run; the SVG is the same drawing.
  const QImage png(dir.filePath("chart.png"));
  EXPECT_EQ(png.size(), QSize(std::max(1600, 2 * s.form.Chart1->width()),
                              std::max(900, 2 * s.form.Chart1->height())));
  const QString svg = QString::fromUtf8(read_all(dir.filePath("chart.SVG")));
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("ДВС 8: диаметр тарелки вп. клапана 0,0368 м → масса свежего заряда " +
                           reference_response + " г"))
      << svg.left(2000).toStdString();
  // The window says where the last file went, beside Start.
  EXPECT_TRUE(s.form.status_label->isVisible());
  EXPECT_TRUE(s.form.status_label->toolTip().endsWith("journal.csv"));

  // The points are every point of the run, as `motorlab run motorlab-8 0.0368 --trace` writes.
  std::vector<std::pair<double, double>> points;
  for (const QPointF& p : s.form.chart_points())
    points.emplace_back(p.x(), p.y());
  ASSERT_EQ(points.size(), 5554u);
  std::ostringstream trace;
  write_trace(trace, station("motorlab-8"), "0.0368", points, 15);
  write_outcome(trace, std::nullopt, response_info(station("motorlab-8")), reference_text);
  EXPECT_EQ(read_all(dir.filePath("points.csv")).toStdString(), trace.str());

  const QStringList journal =
      QString::fromUtf8(read_all(dir.filePath("journal.csv"))).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(journal.size(), 4);
  EXPECT_EQ(journal[0], "# station: motorlab-8 (ДВС 8)");
  EXPECT_EQ(journal[2],
            "time,intake_valve_plate_diameter_m,fresh-charge_mass_of_the_last_cycle_g,message");
  EXPECT_TRUE(journal[3].endsWith(QString::fromStdString(",0.0368," + reference_text + ",")))
      << journal[3].toStdString();
}

TEST(Saving, PointsOfAFailedRunSayItFailed) {
  QTemporaryDir dir;
  Station s("motorlab-8");
  s.press("1");
  s.answers = {dir.filePath("points.csv")};
  s.form.save_points();
  const QStringList rows =
      QString::fromUtf8(read_all(dir.filePath("points.csv"))).split('\n', Qt::SkipEmptyParts);
  ASSERT_GT(rows.size(), 5);
  EXPECT_EQ(rows[1], "# factor: intake valve plate diameter = 1 m");
  EXPECT_EQ(rows.back(), "# run failed: Invalid floating point operation");
  EXPECT_EQ(rows.size() - 5, s.form.chart_points().size());
}

// A file that cannot be written: a box with the reason, nothing written, nothing lost.
TEST(Saving, AFailingSaveIsReportedAndTheWindowKeepsItsResults) {
  QTemporaryDir dir;
  Station s("motorlab-8");
  s.press("0,0368");
  const QList<QPointF> points = s.form.chart_points();
  const QString missing = dir.filePath("no-such-folder/chart.png");
  s.answers = {missing, dir.filePath("chart.bmp"), dir.filePath("no-such-folder/points.csv"), ""};
  s.form.save_chart();
  s.form.save_chart();
  s.form.save_points();
  s.form.save_points();  // cancelled: nothing at all
  ASSERT_EQ(s.errors.size(), 3);
  EXPECT_TRUE(s.errors[0].startsWith("Файл «" + missing + "» не сохранён: "))
      << s.errors[0].toStdString();
  EXPECT_TRUE(s.errors[1].contains(".svg or .png")) << s.errors[1].toStdString();
  EXPECT_FALSE(s.hints[2].isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  EXPECT_EQ(s.list_lines(), QStringList{reference_response});
  EXPECT_EQ(s.form.chart_points(), points);
  EXPECT_EQ(s.form.journal().size(), 1);
}

// --- The chart -------------------------------------------------------------------------------

// A point at every step: the highest point the fuel stations draw is their response.
TEST(Chart, TheFuelStationsHighestPointIsTheResponse) {
  for (const char* name : {"motorlab-1", "motorlab-2", "motorlab-3", "motorlab-3b"}) {
    SCOPED_TRACE(name);
    NoWindow none;
    Model m;
    const real response = run_experiment(m, station(name), "0,06", {','}, none);
    Station s(name);
    s.press("0,06");
    ASSERT_TRUE(s.errors.isEmpty());
    const QList<QPointF> drawn = s.form.Series1->points();
    ASSERT_FALSE(drawn.isEmpty());
    const double highest =
        std::max_element(drawn.begin(), drawn.end(), [](const QPointF& a, const QPointF& b) {
          return a.y() < b.y();
        })->y();
    EXPECT_EQ(highest, static_cast<double>(response));
    EXPECT_EQ(s.list_lines(), QStringList{QString::fromStdString(format_real(response, {','}))});
  }
}

TEST(Chart, GrowsWithTheWindowWhileTheOtherControlsKeepTheirPlaces) {
  Station s("motorlab-8");
  s.press("0,0368");
  const QList<QWidget*> others{s.form.Label1, s.form.Label2, s.form.Button1, s.form.ListBox1,
                               s.form.Edit1};
  QList<QRect> places;
  for (const QWidget* w : others)
    places << w->geometry();
  const QRect chart = s.form.Chart1->geometry();
  const QSize designed = s.form.size();

  s.form.resize(designed + QSize(300, 200));
  EXPECT_EQ(s.form.Chart1->geometry(), chart.adjusted(0, 0, 300, 200));
  for (int i = 0; i < others.size(); ++i)
    EXPECT_EQ(others[i]->geometry(), places[i]) << others[i]->metaObject()->className();
  EXPECT_EQ(s.form.chart_points().size(), 5554);  // the points are all still there

  s.form.resize(designed);
  EXPECT_EQ(s.form.Chart1->geometry(), chart);
}

// --- About -----------------------------------------------------------------------------------

TEST(About, NamesTheStationTheProgramAndItsVersion) {
  QCoreApplication::setApplicationVersion("1.2.3");
  Station s("motorlab-3");
  QString title, text;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  s.action(s.form.chart_menu, "О программе")->trigger();
  EXPECT_EQ(title, "О программе");
  EXPECT_TRUE(text.contains("ДВС 3")) << text.toStdString();
  EXPECT_TRUE(text.contains("motorlab")) << text.toStdString();
  EXPECT_TRUE(text.contains("1.2.3")) << text.toStdString();
}

}  // namespace
}  // namespace motorlab
