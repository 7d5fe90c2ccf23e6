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

SaveDialog chart_save_dialog(const Variant& v, std::string_view factor) {
  // What a number is written with; a sign, a separator or an exponent stays, nothing else.
  std::string kept;
  for (char c : trimmed(factor)) {
    if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-' || c == '+' || c == 'e' ||
        c == 'E')
      kept += c;
  }
  return SaveDialog{"Сохранить график", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
                    std::string(v.name) + (kept.empty() ? "" : "_" + kept) + ".png"};
}

std::string saved_status(std::string_view path) {
  return "Файл сохранён: " + std::string(path);
}

CaptionQuantity caption_quantity(std::string_view caption) {
  std::string_view text = trimmed(caption);
  if (const std::size_t mark = text.rfind(" ("); mark != std::string_view::npos)
    text = text.substr(0, mark);
  const std::size_t comma = text.rfind(", ");
  if (comma == std::string_view::npos) return {std::string(text), {}};
  std::string_view unit = text.substr(comma + 2);
  if (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
  return {std::string(text.substr(0, comma)), std::string(unit)};
}

namespace {

// The name with its first letter small, as it reads inside a sentence (Cyrillic capitals in
// UTF-8 and ASCII ones).
std::string in_sentence(std::string name) {
  if (name.size() >= 2 && static_cast<unsigned char>(name[0]) == 0xD0) {
    const auto second = static_cast<unsigned char>(name[1]);
    if (second >= 0x90 && second <= 0x9F) {  // А..П -> а..п
      name[1] = static_cast<char>(second + 0x20);
    } else if (second >= 0xA0 && second <= 0xAF) {  // Р..Я -> р..я
      name[0] = static_cast<char>(0xD1);
      name[1] = static_cast<char>(second - 0x20);
    }
  } else if (!name.empty()) {
    name[0] = ascii_lower(name[0]);
  }
  return name;
}

std::string with_unit(std::string_view value, const std::string& unit) {
  return unit.empty() ? std::string(value) : std::string(value) + " " + unit;
}

}  // namespace

std::string run_title(const Variant& v, std::string_view factor, std::string_view response) {
  const CaptionQuantity x = caption_quantity(v.factor_caption);
  const CaptionQuantity y = caption_quantity(v.response_caption);
  std::string line = desktop_name(v) + ": " + in_sentence(x.name) + " " +
                     with_unit(trimmed(factor), x.unit) + " → ";
  line += response.empty() ? "расчёт не завершён"
                           : in_sentence(y.name) + " " + with_unit(response, y.unit);
  return line;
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
