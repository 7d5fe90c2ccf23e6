// A series of runs in the station window: the window answers while it runs, its rows reach the
// journal in factor order, "Отмена" and a close stop it, and Start waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>
#include <vector>

#include "station/series.h"
#include "tests/support/station_names.h"
#include "tests/window/window_list.h"
#include "window/qt/Unit1.h"

namespace motorlab {
namespace {

const QLocale comma_locale(QLocale::Russian, QLocale::Russia);

// A window whose series dialog answers with `answer` and whose errors are collected.
struct Station {
  explicit Station(SeriesTexts answer) : form(testing::station("motorlab-8"), comma_locale) {
    form.report_error = [this](const QString& message) { errors << message; };
    // A close with the series' rows unsaved asks first; "Не сохранять", with no box.
    form.ask = [this](const Question&) -> std::size_t {
      ++questions;
      return drop_rows;
    };
    form.ask_series = [this, answer](const SeriesDialog& d) -> std::optional<SeriesTexts> {
      asked.push_back(d);
      return answer;
    };
    form.show();
    QApplication::setActiveWindow(&form);
  }
  QStringList journal_factors() const {
    QStringList f;
    for (const JournalEntry& e : form.journal())
      f << e.factor;
    return f;
  }
  TForm1 form;
  QStringList errors;
  std::vector<SeriesDialog> asked;
  int questions = 0;
};

QStringList grid(real from, real to, int count) {
  QStringList f;
  for (real x : series_grid(from, to, count))
    f << QString::fromStdString(format_real(x, {','}));
  return f;
}

// Twenty runs with the window live: a timer of the window's own fires again and again while
// they run, and sees Start disabled and the progress shown.
TEST(Series, TwentyRunsCompleteWithTheWindowAnswering) {
  Station s({"0,03", "0,04", "20"});
  int ticks = 0;
  bool start_enabled = true, progress_shown = false;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!s.form.series_running()) return;
    ++ticks;
    start_enabled = start_enabled && s.form.Button1->isEnabled();
    progress_shown = s.form.series_progress->isVisible() && s.form.series_cancel->isVisible();
    if (const QByteArray shot = qgetenv("MOTORLAB_SHOTS"); !shot.isEmpty() && ticks == 3)
      s.form.grab().save(QString::fromLocal8Bit(shot) + "/series.png");
  });
  timer.start();
  QTest::keyClick(&s.form, Qt::Key_R, Qt::ControlModifier);
  timer.stop();

  ASSERT_EQ(s.asked.size(), 1u);
  EXPECT_TRUE(s.errors.isEmpty());
  EXPECT_GT(ticks, 1);
  EXPECT_FALSE(start_enabled);
  EXPECT_TRUE(progress_shown);
  EXPECT_EQ(s.journal_factors(), grid(0.03L, 0.04L, 20));
  EXPECT_EQ(testing::list_lines(s.form), QStringList{s.form.journal().back().response});
  EXPECT_FALSE(s.form.chart_points().isEmpty());
  EXPECT_TRUE(s.form.Button1->isEnabled());
  EXPECT_FALSE(s.form.series_progress->isVisible());
  EXPECT_FALSE(s.form.series_cancel->isVisible());
}

// The window's own dialog: the factor's caption, the texts it starts with, and what was typed;
// its cancel asks for nothing.
TEST(Series, TheDialogAsksFromToAndHowMany) {
  TForm1 form(testing::station("motorlab-8"), comma_locale);
  form.show();
  const SeriesDialog asked{
      "Серия опытов", "Диаметр тарелки вп. клапана, м. (Х)", {"0,0184", "0,0552", "11"}};
  QStringList shown;
  const auto answer = [&](bool accept) {
    QTimer::singleShot(0, [&, accept] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      shown << dialog->windowTitle();
      const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
      ASSERT_EQ(fields.size(), 3);
      for (const QLineEdit* f : fields)
        shown << f->text();
      for (const QLabel* l : dialog->findChildren<QLabel*>())
        shown << l->text();
      fields[1]->setText("0,06");
      if (const QByteArray shot = qgetenv("MOTORLAB_SHOTS"); !shot.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(shot) + "/series-dialog.png");
      for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == (accept ? "Пуск" : "Отмена")) b->click();
      }
    });
  };
  answer(true);
  EXPECT_EQ(form.ask_series(asked), (SeriesTexts{"0,0184", "0,06", "11"}));
  EXPECT_EQ(shown,
            (QStringList{"Серия опытов", "0,0184", "0,0552", "11",
                         "Диаметр тарелки вп. клапана, м. (Х)", "От:", "До:", "Число опытов:"}));
  answer(false);
  EXPECT_EQ(form.ask_series(asked), std::nullopt);
}

// "Отмена" ends the series soon after it is pressed and keeps the rows done.
TEST(Series, CancelKeepsTheRowsDone) {
  Station s({"0,02", "0,05", "500"});
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (s.form.journal().size() >= 3 && s.form.series_cancel->isVisible())
      QTest::mouseClick(s.form.series_cancel, Qt::LeftButton);
  });
  timer.start();
  s.form.start_series();
  timer.stop();
  const QStringList rows = s.journal_factors();
  EXPECT_GE(rows.size(), 3);
  EXPECT_LT(rows.size(), 100);
  const QStringList all = grid(0.02L, 0.05L, 500);
  qsizetype at = 0;
  for (const QString& f : rows) {
    at = all.indexOf(f, at);
    ASSERT_GE(at, 0) << f.toStdString() << " out of order";
  }
  EXPECT_TRUE(s.form.Button1->isEnabled());
  EXPECT_FALSE(s.form.series_running());
}

// A close during a series stops it, and the window closes once it is over.
TEST(Series, ACloseStopsItAndThenCloses) {
  Station s({"0,02", "0,05", "500"});
  bool visible_after_close = false;
  QTimer::singleShot(20, &s.form, [&] {
    s.form.close();
    visible_after_close = s.form.isVisible();
  });
  s.form.start_series();
  EXPECT_TRUE(visible_after_close);
  EXPECT_FALSE(s.form.isVisible());
  EXPECT_LT(s.form.journal().size(), 500);
}

}  // namespace
}  // namespace motorlab
