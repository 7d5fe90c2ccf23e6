#include "station/texts.h"

#include <algorithm>

#include "station/field.h"
#include "station/series.h"

namespace motorlab {
namespace {

// ASCII only, whatever the process locale.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - ending.size(),
                    [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

}  // namespace

std::string conversion_hint(const Variant& v, NumberFormat format) {
  const std::string_view separator = format.decimal_separator == ',' ? "запятая" : "точка";
  return "Введите число; десятичный разделитель — " + std::string(separator) + ", например " +
         default_factor_text(v, format) + ".";
}

std::string model_error_hint(const Variant& v, NumberFormat format) {
  return "Модель не смогла досчитать опыт с этим значением фактора. Попробуйте значение ближе к " +
         default_factor_text(v, format) + ".";
}

ErrorReport save_failure(std::string_view path, std::string_view reason) {
  return ErrorReport{"Файл «" + std::string(path) + "» не сохранён: " + std::string(reason),
                     "Выберите другую папку или другое имя файла."};
}

SaveDialog chart_save_dialog(const Variant& v) {
  return SaveDialog{"Сохранить график", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
                    std::string(v.name) + ".png"};
}

SaveDialog points_save_dialog(const Variant& v) {
  return SaveDialog{"Сохранить точки графика", "Таблица CSV (*.csv)",
                    std::string(v.name) + "-points.csv"};
}

SaveDialog journal_save_dialog(const Variant& v) {
  return SaveDialog{"Сохранить журнал опытов", "CSV (*.csv)", std::string(v.name) + "-journal.csv"};
}

std::optional<PictureFormat> picture_format_of(std::string_view file_name) {
  if (ends_with_ignoring_case(file_name, ".svg")) return PictureFormat::svg;
  if (ends_with_ignoring_case(file_name, ".png")) return PictureFormat::png;
  return std::nullopt;
}

std::string comparison_label(std::string_view factor) {
  return "Х = " + std::string(trimmed(factor));  // the Cyrillic letter, as in the captions
}

std::string series_count_error(std::string_view text) {
  return "Число опытов «" + std::string(trimmed(text)) + "» — не целое число от " +
         std::to_string(series_count_min) + " до " + std::to_string(series_count_max);
}

std::string series_count_hint() {
  return "Введите, сколько опытов сделать: от " + std::to_string(series_count_min) + " до " +
         std::to_string(series_count_max) + ", например 11.";
}

std::string series_progress_text(std::size_t done, std::size_t count) {
  return "Серия: " + std::to_string(done) + " из " + std::to_string(count);
}

}  // namespace motorlab
