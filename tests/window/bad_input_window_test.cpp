// Bad factor texts typed into a station window: each press ends with the station's message or
// a response, Start enabled again, and the press after it with the default text shows exactly
// what a fresh window shows: the same line, the same points, the same axes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <string_view>

#include "run/run_driver.h"
#include "tests/support/station_names.h"
#include "tests/window/window_list.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"

namespace motorlab {
namespace {

const QLocale comma_locale(QLocale::Russian, QLocale::Russia);

struct Station {
  explicit Station(const Variant& v) : form(v, comma_locale) {
    form.report_error = [this](const QString& message) { errors << message; };
    form.show();
  }
  void press(const QString& text) {
    errors.clear();
    form.Edit1->setText(text);
    form.Button1->click();
  }
  QStringList list_lines() const { return testing::list_lines(form); }
  const ChartAxes& axes() const { return form.Chart1->chart().axes; }

  TForm1 form;
  QStringList errors;
};

// The run driver's word on a text, without a window.
struct Headless final : RunWindow {
  void set_start_enabled(bool) override {}
  void clear_results() override {}
  void add_chart_point(double, double) override {}
  void append_response(const std::string& text) override { line = QString::fromStdString(text); }
  void process_pending_messages() override {}
  QString line, error;
};

Headless run_headless(const Variant& v, std::string_view text) {
  Headless run;
  Model m;
  try {
    run_experiment(m, v, text, NumberFormat{','}, run);
  } catch (const std::exception& e) {
    run.error = QString::fromUtf8(e.what());
  }
  return run;
}

// One station of each family, and the texts of each kind: rejected, a division by zero, an
// invalid operation, an overflow, a stall, and each side of the stall threshold.
struct Row {
  std::string_view station;
  std::string_view texts[9];
};
const Row rows[] = {
    {"motorlab-1", {"", "0.06", "1 000,5", "nan", "1e5000", "0", "-1", "0,00835", "0,0084"}},
    {"motorlab-3", {"   ", "abc", "0,0,3", "inf", "-0", "1e300", "1e4000", "0,00978", "0,00979"}},
    {"motorlab-5", {"", "0.1", "1 000", "nan", "0", "-0,03", "1e300", "0,4325", "0,433"}},
    {"motorlab-8",
     {"x", "0.0368", "1.000,5", "-inf", "1e-300", "1e300", "1", "0,000295", "0,000297"}},
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.station;
}

class BadInputInTheWindow : public ::testing::TestWithParam<Row> {};

TEST_P(BadInputInTheWindow, EachPressEndsAndTheNextShowsTheDefaultRun) {
  const Variant& v = *find_variant(GetParam().station);
  const QString default_text = QString::fromUtf8(
      v.default_factor_text.data(), static_cast<qsizetype>(v.default_factor_text.size()));
  Station reference(v);
  reference.press(default_text);
  ASSERT_TRUE(reference.errors.isEmpty());

  Station s(v);
  for (std::string_view text : GetParam().texts) {
    const QString typed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    SCOPED_TRACE(typed.toStdString());
    const Headless expected = run_headless(v, text);
    s.press(typed);
    if (expected.error.isEmpty()) {
      EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
      EXPECT_EQ(s.list_lines(), QStringList{expected.line});
    } else {
      EXPECT_EQ(s.errors, QStringList{expected.error});
      EXPECT_EQ(s.form.ListBox1->count(), 0);
    }
    EXPECT_TRUE(s.form.Button1->isEnabled());
    EXPECT_FALSE(s.form.running());

    s.press(default_text);
    EXPECT_TRUE(s.errors.isEmpty()) << s.errors.join('\n').toStdString();
    EXPECT_EQ(s.list_lines(), reference.list_lines());
    EXPECT_EQ(s.form.Series1->points(), reference.form.Series1->points());
    EXPECT_EQ(s.axes(), reference.axes());
    EXPECT_TRUE(s.form.Button1->isEnabled());
  }
}

INSTANTIATE_TEST_SUITE_P(OneStationOfEachFamily, BadInputInTheWindow, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return testing::test_name_of(info.param.station);
                         });

}  // namespace
}  // namespace motorlab
