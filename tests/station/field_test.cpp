// The field's and the response's texts in the user's separator, the trimming of what was
// typed, and the names and captions of the saves.
#include "station/field.h"

#include <gtest/gtest.h>

#include <string>

#include "station/texts.h"
#include "tests/support/station_names.h"

namespace motorlab {
namespace {

using testing::station;

TEST(Field, TheSeparatorIsTheCommaOnlyWhereTheLocaleWritesOne) {
  const struct {
    std::string_view decimal_point;
    char separator;
  } cases[] = {{",", ','}, {".", '.'}, {"٫", '.'}, {"", '.'}, {",,", '.'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimal_point);
    EXPECT_EQ(number_format_of_decimal_point(c.decimal_point).decimal_separator, c.separator);
  }
}

TEST(Field, DefaultAndResponseInTheUsersSeparator) {
  EXPECT_EQ(default_factor_text(station("motorlab-8"), {','}), "0,0368");
  EXPECT_EQ(default_factor_text(station("motorlab-8"), {'.'}), "0.0368");
  EXPECT_EQ(default_factor_text(station("motorlab-5"), {'.'}), "0.1");
  EXPECT_EQ(response_text(0.504521639001234L, {','}), "0,504521639001234");
  EXPECT_EQ(response_text(-1.23456789012345e-05L, {'.'}), "-1.23456789012345e-05");
  for (const std::string& t : widest_responses({'.'}))
    EXPECT_EQ(t.find(','), std::string::npos) << t;
  EXPECT_EQ(widest_responses({','}).front(), "-0,000888888888888888");
}

// As the toolkit trims a field's text: ASCII blanks and controls from tab to carriage return,
// and the Unicode spaces (no-break, en, ideographic, ...), at both ends only.
TEST(Field, TrimmedTakesWhiteSpaceOffBothEnds) {
  const struct {
    std::string_view text, trimmed;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {" 0,0368\t", "0,0368"},
      {"1 000", "1 000"},
      {"\u00a00,5\u00a0", "0,5"},
      {"\u3000\u2003abc\u202f\u2028", "abc"},
      {"\u0085x", "x"},
      {"\u200bx", "\u200bx"},      // a zero-width space is no white space
      {"\xa0x\xc2", "\xa0x\xc2"},  // bytes that are no UTF-8 stay
      {"ё ", "ё"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimmed(c.text), c.trimmed);
  }
  EXPECT_EQ(with_point(" 0,0368 ", {','}), "0.0368");
  EXPECT_EQ(with_point("0.0368", {'.'}), "0.0368");
}

// The hints below the errors name the separator and give the default as the example.
TEST(Texts, HintsSayWhatToType) {
  EXPECT_EQ(conversion_hint(station("motorlab-1"), {','}),
            "Введите число; десятичный разделитель — запятая, например 0,06.");
  EXPECT_EQ(conversion_hint(station("motorlab-5"), {'.'}),
            "Введите число; десятичный разделитель — точка, например 0.1.");
  EXPECT_EQ(model_error_hint(station("motorlab-3"), {','}),
            "Модель не смогла досчитать опыт с этим значением фактора. Попробуйте значение "
            "ближе к 0,06.");
  EXPECT_EQ(save_failure("C:\\Мои\\a.png", "Permission denied"),
            (ErrorReport{"Файл «C:\\Мои\\a.png» не сохранён: Permission denied",
                         "Выберите другую папку или другое имя файла."}));
}

TEST(Texts, SavesSuggestTheStationsName) {
  const Variant& v = station("motorlab-3b");
  EXPECT_EQ(chart_save_dialog(v),
            (SaveDialog{"Сохранить график", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
                        "motorlab-3b.png"}));
  EXPECT_EQ(points_save_dialog(v), (SaveDialog{"Сохранить точки графика", "Таблица CSV (*.csv)",
                                               "motorlab-3b-points.csv"}));
  EXPECT_EQ(journal_save_dialog(v),
            (SaveDialog{"Сохранить журнал опытов", "CSV (*.csv)", "motorlab-3b-journal.csv"}));
  // A chart's name holds the factor of its run as typed, without what a file name cannot hold.
  const struct {
    std::string_view factor, name;
  } charts[] = {{"0,03", "motorlab-3b_0,03.png"},
                {" 1.5e-2 ", "motorlab-3b_1.5e-2.png"},
                {"0,03/../x", "motorlab-3b_0,03...png"},
                {"", "motorlab-3b.png"}};
  for (const auto& c : charts)
    EXPECT_EQ(chart_save_dialog(v, c.factor).suggested, c.name) << c.factor;
}

TEST(Texts, ASavedChartSaysWhichRunItShows) {
  EXPECT_EQ(caption_quantity("Диаметр тарелки вп. клапана, м. (Х)"),
            (CaptionQuantity{"Диаметр тарелки вп. клапана", "м"}));
  EXPECT_EQ(caption_quantity("Т_цил, С"), (CaptionQuantity{"Т_цил", "С"}));
  EXPECT_EQ(caption_quantity("Время"), (CaptionQuantity{"Время", ""}));
  EXPECT_EQ(run_title(station("motorlab-8"), "0,0368", "0,504521639001234"),
            "ДВС 8: диаметр тарелки вп. клапана 0,0368 м → масса свежего заряда "
            "0,504521639001234 г");
  EXPECT_EQ(run_title(station("motorlab-3b"), " 0,06", "6,5"),
            "ДВС 3b: цикловая масса топлива 0,06 г → макс. давление 6,5 МПа");
  EXPECT_EQ(run_title(station("motorlab-1"), "0", ""),
            "ДВС 1: цикловая масса топлива 0 г → расчёт не завершён");
  EXPECT_EQ(saved_status("/home/a/b.png"), "Файл сохранён: /home/a/b.png");
}

TEST(Texts, APictureIsPngOrSvgByItsEndingInEitherCase) {
  const struct {
    std::string_view name;
    std::optional<PictureFormat> format;
  } cases[] = {
      {"a.png", PictureFormat::png}, {"График.PNG", PictureFormat::png},
      {"a.Svg", PictureFormat::svg}, {"a.svg.png", PictureFormat::png},
      {"a.bmp", std::nullopt},       {"png", std::nullopt},
      {"a.png ", std::nullopt},      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(picture_format_of(c.name), c.format);
  }
}

}  // namespace
}  // namespace motorlab
