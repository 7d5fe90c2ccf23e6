#include "station/texts.h"

#include <algorithm>

#include "station/field.h"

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

Question unsaved_journal_question(const Variant& v, std::size_t unsaved_rows, bool closing) {
  return Question{
      "Журнал опытов — " + std::string(v.caption),
      std::string(closing ? "Окно закрывается, а в журнале есть опыты, не сохранённые в файл"
                          : "Журнал будет очищен, а в нём есть опыты, не сохранённые в файл") +
          " (строк: " + std::to_string(unsaved_rows) + "). Сохранить журнал?",
      {"Сохранить", "Не сохранять", "Отмена"},
      keep_rows};
}

Question recovery_question(const Variant& v, std::size_t rows, std::string_view first_time,
                           std::string_view last_time) {
  return Question{"Журнал опытов — " + std::string(v.caption),
                  "Прошлый сеанс станции закончился, а его журнал не был сохранён (строк: " +
                      std::to_string(rows) + ", опыты с " + std::string(first_time) + " по " +
                      std::string(last_time) + "). Восстановить эти опыты в журнал?",
                  {"Восстановить", "Не восстанавливать"},
                  restore_rows};
}

ErrorReport recovery_unreadable(std::string_view path, std::string_view problem,
                                std::size_t rows_read) {
  return ErrorReport{
      "Файл восстановления журнала прочитан не весь: он " + std::string(problem) + ".",
      (rows_read > 0
           ? "Прочитанные строки (" + std::to_string(rows_read) + ") предложены к восстановлению. "
           : std::string()) +
          "Файл оставлен как «" + std::string(path) + "»."};
}

ErrorReport recovery_not_kept(std::string_view reason) {
  return ErrorReport{"Журнал не удаётся сохранять для восстановления: " + std::string(reason),
                     "Если окно закроется аварийно, несохранённые опыты пропадут. Сохраните "
                     "журнал в файл сами (Журнал опытов, «Сохранить…»)."};
}

ErrorReport print_failure(std::string_view reason) {
  return ErrorReport{"Печать не удалась: " + std::string(reason),
                     "Проверьте принтер или выберите печать в файл PDF."};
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

}  // namespace motorlab
