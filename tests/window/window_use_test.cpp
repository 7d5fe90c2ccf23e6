// What a student does with a station beyond "Пуск": Enter, the context menus, the journal of
// runs, saving the chart and its points, a larger window, the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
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
#include "window/qt/journal_chart.h"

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
    form.ask = [this](const Question& q) -> std::size_t {
      questions.push_back(q);
      return replies.isEmpty() ? drop_rows : replies.takeFirst();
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
  std::vector<Question> questions;
  QList<std::size_t> replies;  // none left: "Не сохранять"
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

TEST(ContextMenus, OfferCopyJournalSeriesSaveHelpAndAbout) {
  Station s("motorlab-8");
  const auto texts = [](const QMenu* menu) {
    QStringList t;
    for (const QAction* a : menu->actions()) {
      if (!a->isSeparator()) t << a->text();
    }
    return t;
  };
  EXPECT_EQ(texts(s.form.response_menu),
            (QStringList{"Копировать", "Журнал опытов…", "Серия…", "Справка", "О программе"}));
  EXPECT_EQ(texts(s.form.chart_menu),
            (QStringList{"Сохранить график…", "Сохранить точки…", "Журнал опытов…", "Серия…",
                         "Сравнить с прошлыми опытами", "Справка", "О программе"}));
  EXPECT_TRUE(s.form.comparison_action->isCheckable());
  EXPECT_FALSE(s.form.comparison_action->isChecked());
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

  // 1 m lies outside the useful range: the journal says so after the station's message.
  const QString fault = QStringLiteral(
      "Invalid floating point operation — Вне полезного диапазона 0,007…0,052 м: тарелки двух "
      "клапанов не помещаются в цилиндре диаметром 0,085 м");
  const QList<JournalEntry>& rows = s.form.journal();
  ASSERT_EQ(rows.size(), 3);
  const struct {
    QString factor, response, message;
  } expected[] = {{"0,0368", reference_response, ""},
                  {"abc", "", "'abc' is not a valid floating point value"},
                  {"1", "", fault}};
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
  EXPECT_EQ(journal->table->item(2, 2)->text(), fault);

  const QString header = "Диаметр тарелки вп. клапана, м\tМасса свежего заряда, г\tСообщение\n";
  journal->copy_button->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            header + "0,0368\t" + reference_response +
                "\n"
                "abc\t\t'abc' is not a valid floating point value\n"
                "1\t\t" +
                fault + "\n");

  // A run while it is open lands in its last row; a selection copies only itself.
  s.press("0,0368");
  ASSERT_EQ(journal->table->rowCount(), 4);
  EXPECT_EQ(journal->table->item(3, 1)->text(), reference_response);
  journal->table->selectRow(3);
  journal->copy_rows();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), header + "0,0368\t" + reference_response + "\n");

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

// Beside the table, the rows' Y(X): it follows the journal as rows come, copies its points and
// saves as a picture.
TEST(Journal, HoldsTheYOfXChartOfItsRows) {
  Station s("motorlab-8");
  s.form.ask_series = [](const SeriesDialog&) {
    return std::optional<SeriesTexts>(SeriesTexts{"0,02", "0,05", "7"});
  };
  s.form.show_journal();
  JournalWindow* journal = s.form.journal_window();
  ASSERT_NE(journal, nullptr);
  ASSERT_NE(journal->chart, nullptr);
  EXPECT_TRUE(journal->chart->isVisible());
  EXPECT_TRUE(journal->chart->chart().curves.front().points.empty());
  EXPECT_EQ(journal->chart->chart().x_title, "Диаметр тарелки вп. клапана, м");
  EXPECT_EQ(journal->chart->chart().y_title, "Масса свежего заряда, г");

  s.press("0,0368");
  EXPECT_EQ(journal->chart->chart().curves.front().points.size(), 1u);
  s.form.start_series();
  s.press("abc");
  s.errors.clear();
  const ChartDescription& yx = journal->chart->chart();
  ASSERT_EQ(yx.curves.front().points.size(), 8u);  // the failed run has none
  EXPECT_TRUE(std::is_sorted(yx.curves.front().points.begin(), yx.curves.front().points.end(),
                             [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; }));
  EXPECT_TRUE(yx.marks.back().text.starts_with("наибольшее: "));

  journal->chart->menu->actions()[1]->trigger();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(
      "Диаметр тарелки вп. клапана, м\tМасса свежего заряда, г\n0,02\t"));

  const QTemporaryDir dir;
  s.answers << dir.filePath("yx.png");
  journal->chart->menu->actions()[0]->trigger();
  EXPECT_TRUE(s.errors.isEmpty());
  const QImage saved(dir.filePath("yx.png"));
  EXPECT_EQ(saved.size(), QSize(1600, 900));
  if (const QByteArray shot = qgetenv("MOTORLAB_SHOTS"); !shot.isEmpty()) {
    journal->grab().save(QString::fromLocal8Bit(shot) + "/journal.png");
    saved.save(QString::fromLocal8Bit(shot) + "/journal-chart.png");
  }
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
    EXPECT_EQ(journal_clipboard_text(station("motorlab-8"), s.form.journal()).section('\n', 1),
              c.expected);
  }
}

// The report table: columns titled with the quantities and units, sorted by a click on X's
// title, rows removed by Delete, Очистить asking while rows are unsaved.
TEST(Journal, IsAReportTableThatSortsAndLosesRowsOnlyWhenAsked) {
  Station s("motorlab-8");
  for (const char* text : {"1,5", "abc", "-2"})
    s.press(text);
  s.form.show_journal();
  JournalWindow* journal = s.form.journal_window();
  QTableWidget* table = journal->table;
  const QStringList titles{"Диаметр тарелки вп. клапана, м", "Масса свежего заряда, г",
                           "Сообщение"};
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(table->horizontalHeaderItem(c)->text().replace('\n', ' '), titles[c]);
  EXPECT_EQ(journal->splitter->widget(0), table);  // room beside it for other views
  const auto column = [table](int c) {
    QStringList cells;
    for (int r = 0; r < table->rowCount(); ++r)
      cells << table->item(r, c)->text();
    return cells;
  };
  const QPoint x_title(table->horizontalHeader()->sectionViewportPosition(0) + 5, 5);
  QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, x_title);
  EXPECT_EQ(column(0), (QStringList{"-2", "1,5", "abc"}));
  QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, x_title);
  EXPECT_EQ(column(0), (QStringList{"1,5", "-2", "abc"}));

  QApplication::setActiveWindow(journal);
  table->setFocus();
  table->selectRow(1);
  QTest::keyClick(table, Qt::Key_Delete);
  EXPECT_EQ(column(0), (QStringList{"1,5", "abc"}));
  EXPECT_TRUE(s.questions.empty());

  s.replies = {keep_rows};
  journal->clear_button->click();
  EXPECT_EQ(table->rowCount(), 2);
  journal->clear_button->click();  // "Не сохранять"
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_FALSE(journal->clear_button->isEnabled());
  ASSERT_EQ(s.questions.size(), 2u);
  EXPECT_EQ(s.questions[0].caption, "Журнал опытов — ДВС 8");
}

// Closing with unsaved rows asks; "Отмена" keeps the window open, "Сохранить" saves and closes.
TEST(Journal, ClosingWithUnsavedRowsAsks) {
  QTemporaryDir dir;
  Station s("motorlab-8");
  s.press("abc");
  s.replies = {keep_rows, save_rows};
  EXPECT_FALSE(s.form.close());
  EXPECT_TRUE(s.form.isVisible());
  s.answers = {dir.filePath("journal.csv")};
  EXPECT_TRUE(s.form.close());
  ASSERT_EQ(s.questions.size(), 2u);
  EXPECT_EQ(s.questions[0].answers,
            (std::vector<std::string>{"Сохранить", "Не сохранять", "Отмена"}));
  EXPECT_TRUE(QFile::exists(dir.filePath("journal.csv")));
}

// Ctrl+P prints the chart and the journal; here to a PDF file, with no dialog.
TEST(Printing, CtrlPPrintsTheChartAndTheJournalToAPdf) {
  QTemporaryDir dir;
  Station s("motorlab-8");
  s.press("0,0368");
  s.press("abc");
  s.errors.clear();
  const QString pdf = dir.filePath("journal.pdf");
  int asked = 0;
  s.form.choose_printer = [&](QPrinter& printer) {
    ++asked;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  };
  QTest::keyClick(&s.form, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
  const QByteArray bytes = read_all(pdf);
  EXPECT_TRUE(bytes.startsWith("%PDF-")) << bytes.left(16).toStdString();
  EXPECT_GT(bytes.size(), 5000);

  s.form.choose_printer = [](QPrinter&) { return false; };  // cancelled: nothing at all
  s.form.print();
  EXPECT_TRUE(s.errors.isEmpty());
}

// A 100,000-character paste: the box quotes its start and fits on the screen.
TEST(ErrorBox, AnOverlongFactorTextGivesABoxThatFitsTheScreen) {
  Station s("motorlab-8");
  s.form.report_error = nullptr;
  TForm1& form = s.form;
  form.report_error = [&form](const QString& message) {
    QMessageBox box(QMessageBox::Critical, form.windowTitle(), message, QMessageBox::Ok, &form);
    box.setInformativeText(form.error_hint());
    box.show();
    QApplication::processEvents();
    const QRect screen = form.screen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().width(), screen.width());
    EXPECT_LE(box.frameGeometry().height(), screen.height());
    EXPECT_TRUE(message.endsWith("…' is not a valid floating point value")) << message.size();
  };
  s.press(QString(100000, '7') + "x");
  // The field holds what a line edit can (32767 characters), the journal all of it.
  EXPECT_EQ(s.form.Edit1->text().size(), s.form.Edit1->maxLength());
  EXPECT_EQ(s.form.journal().back().message,
            "'" + s.form.Edit1->text() + "' is not a valid floating point value");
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
  EXPECT_EQ(journal[0], "# журнал опытов станции motorlab-8 (ДВС 8)");
  EXPECT_EQ(journal[2], "Время;Диаметр тарелки вп. клапана, м;Масса свежего заряда, г;Сообщение");
  EXPECT_TRUE(journal[3].endsWith(";0,0368;" + reference_response + ";"))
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

// Off at first the chart holds the latest run alone; checked, the runs before it stay under it,
// lighter, with a legend of their factors; unchecked, they go again.
TEST(Chart, ComparisonKeepsTheLastRunsWhenChecked) {
  Station s("motorlab-8");
  s.press("0,03");
  s.press("0,0368");
  EXPECT_EQ(s.form.Chart1->chart().curves.size(), 1u);
  EXPECT_FALSE(s.form.Chart1->chart().legend);
  const QImage alone = s.form.Chart1->grab().toImage();

  s.form.comparison_action->trigger();
  s.press("0,04");
  const ChartDescription& compared = s.form.Chart1->chart();
  ASSERT_EQ(compared.curves.size(), 3u);
  EXPECT_TRUE(compared.legend);
  EXPECT_EQ(compared.curves[0].label, "Х = 0,04");
  EXPECT_EQ(compared.curves[1].label, "Х = 0,0368");
  EXPECT_EQ(compared.curves[2].label, "Х = 0,03");
  EXPECT_EQ(compared.curves[0].colour, station("motorlab-8").series_colour);
  EXPECT_NE(compared.curves[1].colour, compared.curves[0].colour);

  if (const QByteArray shot = qgetenv("MOTORLAB_SHOTS"); !shot.isEmpty())
    s.form.grab().save(QString::fromLocal8Bit(shot) + "/comparison.png");

  s.form.comparison_action->trigger();
  EXPECT_EQ(s.form.Chart1->chart().curves.size(), 1u);
  EXPECT_FALSE(s.form.Chart1->chart().legend);
  s.press("0,0368");
  EXPECT_EQ(s.form.Chart1->grab().toImage(), alone);  // as the designed chart shows it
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
