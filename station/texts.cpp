/*
 * Turns a catalogue row, a caption, a path or a count into the sentences, questions and file
 * dialogs a station shows. The functions keep no state between calls, so their order is free;
 * errors, questions and dialogs come back as plain structs and showing them is left to the caller.
 * Captions are taken apart by caption_quantity, whose name and unit feed the titles, the run line
 * and the highest mark. The suggested file names start with file_stem, which makes the
 * experiment's name fit for a file.
 */
#include "station/texts.h"

#include <algorithm>

#include "station/field.h"
#include "station/series.h"

namespace motorlab {
namespace {

// ASCII only, whatever the process locale.
constexpr char ascii_lower(char c) {
  // The bytes of a UTF-8 Cyrillic letter lie outside A..Z, so they pass through unchanged.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  // The size test has to come first: for a text shorter than the ending, the start passed to
  // std::equal would lie before the text.
  return text.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - ending.size(),
                    [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

}  // namespace

bool is_station(const Variant& v) {
  const Variant* row = find_variant(v.name);
  // An equal name proves nothing, so the settings are compared too, and one held value is enough
  // to make it no station. The null test stands first because the rest reads through `row`.
  // Captions are not compared.
  return row != nullptr && row->family() == v.family() &&
         row->model.factor_valve == v.model.factor_valve && row->factor == v.factor &&
         row->response == v.response && row->plotted == v.plotted && v.held.empty() &&
         row->model.omega_initial == v.model.omega_initial &&
         row->model.load_torque == v.model.load_torque;
}

std::string_view russian_unit(std::string_view unit) {
  struct Row {
    std::string_view unit, russian;
  };
  // Views of literals, so a result from this table stays valid for the whole program.
  static constexpr Row rows[] = {{"m", "м"},     {"MPa", "МПа"}, {"g", "г"},     {"rad/s", "рад/с"},
                                 {"N m", "Н·м"}, {"K", "К"},     {"degC", "°C"}, {"J", "Дж"},
                                 {"kW", "кВт"},  {"1", ""}};
  for (const Row& r : rows) {
    if (r.unit == unit) return r.russian;
  }
  // An unlisted unit comes back as the caller's own view and lives only as long as the caller's
  // text.
  return unit;
}

std::string file_stem(const Variant& v) {
  std::string stem;
  for (char c : v.name) {
    // Where char is signed, the bytes of a Cyrillic letter are negative and would pass for control
    // characters below 0x20; as unsigned they are 0x80 or more and are kept.
    const auto u = static_cast<unsigned char>(c);
    const bool unsafe =
        u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    stem += unsafe ? '_' : c;
  }
  // Runs at most once, since the underscore it writes ends the loop: "a.." becomes "a._". That is
  // enough, as only the last character matters here.
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' '))
    stem.back() = '_';
  // Only an empty name gets here empty, because bad characters are replaced and never dropped.
  if (stem.empty()) return "experiment";
  // Windows takes these for devices whatever follows their first dot.
  std::string device = stem.substr(0, stem.find('.'));
  for (char& c : device)
    c = ascii_lower(c);
  static constexpr std::string_view devices[] = {"con", "prn", "aux", "nul"};
  // The size test guards device[3] and keeps longer names out: "COM1.x" gives "com1" and matches,
  // "COM10" has five characters and does not.
  const bool numbered = device.size() == 4 &&
                        (device.starts_with("com") || device.starts_with("lpt")) &&
                        device[3] >= '0' && device[3] <= '9';
  // The underscore goes in front because the part before the first dot must change: "CON.a"
  // becomes "_CON.a", while an addition at the end would leave "CON" there.
  if (numbered || std::find(std::begin(devices), std::end(devices), device) != std::end(devices))
    stem.insert(0, "_");
  return stem;
}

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
  // The answers stand in the order of UnsavedAnswer, so an answer's index is its enum value;
  // reordering one means reordering the other. Closing the box gives keep_rows, the index of the
  // third answer.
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
  // With no rows read, the sentence about rows offered for recovery is left out and only the place
  // of the file is told.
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

SaveDialog chart_save_dialog(const Variant& v, std::string_view factor) {
  // What a number is written with; a sign, a separator or an exponent stays, nothing else.
  std::string kept;
  // The factor is text as typed, so it is filtered by a list of allowed characters: " 0,03 м"
  // leaves "0,03", and a slash cannot add a folder to the name. If nothing is left, the underscore
  // goes too.
  for (char c : trimmed(factor)) {
    if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-' || c == '+' || c == 'e' ||
        c == 'E')
      kept += c;
  }
  return SaveDialog{"Сохранить график", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
                    file_stem(v) + (kept.empty() ? "" : "_" + kept) + ".png"};
}

std::string saved_status(std::string_view path) {
  return "Файл сохранён: " + std::string(path);
}

CaptionQuantity caption_quantity(std::string_view caption) {
  std::string_view text = trimmed(caption);
  // Cuts from the last " (" to the end, whatever the brackets hold: "Диаметр, м. (Х)" becomes
  // "Диаметр, м.".
  if (const std::size_t mark = text.rfind(" ("); mark != std::string_view::npos)
    text = text.substr(0, mark);
  // The last comma parts name and unit, so a name may itself contain commas. Without a comma
  // followed by a space the whole text is the name and the unit is empty.
  const std::size_t comma = text.rfind(", ");
  if (comma == std::string_view::npos) return {std::string(text), {}};
  std::string_view unit = text.substr(comma + 2);
  // Drops one dot that closes the caption, so "м." gives "м".
  if (!unit.empty() && unit.back() == '.') unit.remove_suffix(1);
  return {std::string(text.substr(0, comma)), std::string(unit)};
}

namespace {

// The name with its first letter small, as it reads inside a sentence (Cyrillic capitals in
// UTF-8 and ASCII ones).
std::string in_sentence(std::string name) {
  // In UTF-8 the capitals А..Я are two bytes with the lead byte 0xD0. A name that starts with a
  // small letter, or with Ё (0xD0 0x81), fits neither range below and stays as it is.
  if (name.size() >= 2 && static_cast<unsigned char>(name[0]) == 0xD0) {
    const auto second = static_cast<unsigned char>(name[1]);
    if (second >= 0x90 && second <= 0x9F) {  // А..П -> а..п
      // The lead byte stays: А is 0xD0 0x90 and а is 0xD0 0xB0.
      name[1] = static_cast<char>(second + 0x20);
    } else if (second >= 0xA0 && second <= 0xAF) {  // Р..Я -> р..я
      // The small letters from р on have the lead byte 0xD1, so both bytes change: Р, 0xD0 0xA0,
      // becomes р, 0xD1 0x80.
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
  // desktop_name is used for true catalogue stations only; an experiment that merely shares a
  // station's name is shown under its plain name.
  std::string line = (is_station(v) ? desktop_name(v) : std::string(v.name)) + ": " +
                     in_sentence(x.name) + " " + with_unit(trimmed(factor), x.unit) + " → ";
  // An empty response is the sign of a run that did not finish, so callers must not pass one for a
  // finished run.
  line += response.empty() ? "расчёт не завершён"
                           : in_sentence(y.name) + " " + with_unit(response, y.unit);
  return line;
}

SaveDialog points_save_dialog(const Variant& v) {
  return SaveDialog{"Сохранить точки графика", "Таблица CSV (*.csv)", file_stem(v) + "-points.csv"};
}

SaveDialog journal_save_dialog(const Variant& v) {
  return SaveDialog{"Сохранить журнал опытов", "CSV (*.csv)", file_stem(v) + "-journal.csv"};
}

std::optional<PictureFormat> picture_format_of(std::string_view file_name) {
  // The dot is part of the ending: "chart.PNG" is a png, "chartpng" is nothing. The empty result
  // must be handled by the caller; save_journal_chart throws picture_name_error on it.
  if (ends_with_ignoring_case(file_name, ".svg")) return PictureFormat::svg;
  if (ends_with_ignoring_case(file_name, ".png")) return PictureFormat::png;
  return std::nullopt;
}

std::string journal_chart_title(const Variant& v) {
  return caption_quantity(v.response_caption).name + " (Y) в зависимости от фактора Х";
}

std::string quantity_title(std::string_view caption) {
  const CaptionQuantity q = caption_quantity(caption);
  return q.unit.empty() ? q.name : q.name + ", " + q.unit;
}

std::string highest_mark_text(const Variant& v, std::string_view response) {
  const std::string unit = caption_quantity(v.response_caption).unit;
  return "наибольшее: " + std::string(response) + (unit.empty() ? "" : " " + unit);
}

SaveDialog journal_chart_save_dialog(const Variant& v) {
  return SaveDialog{"Сохранить график журнала", "Рисунок PNG (*.png);;Рисунок SVG (*.svg)",
                    file_stem(v) + "-journal.png"};
}

std::string comparison_label(std::string_view factor) {
  return "Х = " + std::string(trimmed(factor));  // the Cyrillic letter, as in the captions
}

std::string series_count_error(std::string_view text) {
  // The limits are written from the same constants as in series_count_hint, so both texts follow a
  // change of the limits.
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
