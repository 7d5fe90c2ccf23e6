// What a station says to its user beyond its catalogue row: its menus, the hints below its
// errors, the captions of its file dialogs and the names it suggests. Each text is here once;
// the views show them as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

// Whether `v` is one of the nine stations as the catalogue has it, rather than an experiment of
// a file (which may be based on a station and even share its name).
bool is_station(const Variant& v);

// How the window writes a unit of the experiment tables (variants/experiment.h): "N m" is "Н·м",
// "degC" "°C", "1" nothing.
std::string_view russian_unit(std::string_view unit);

// The experiment's name as the start of a file name: what no file name can hold on Linux or
// Windows (separators, control characters, : * ? " < > |, a trailing dot or space, a device name
// such as "CON") is replaced, so that the names suggested and the recovery files' stay in their
// folder. A station's name is kept as it is.
std::string file_stem(const Variant& v);

// The actions of the context menus (both offer the journal, the help and About) and of the
// journal's window.
namespace action_text {
inline constexpr std::string_view copy = "Копировать";
inline constexpr std::string_view journal = "Журнал опытов…";
inline constexpr std::string_view help = "Справка";       // F1
inline constexpr std::string_view about = "О программе";  // also the About box's caption
inline constexpr std::string_view save_chart = "Сохранить график…";
inline constexpr std::string_view save_points = "Сохранить точки…";
inline constexpr std::string_view save_journal = "Сохранить…";
inline constexpr std::string_view sort_journal = "По возрастанию X";  // again: by decreasing X
inline constexpr std::string_view delete_rows = "Удалить строки";
inline constexpr std::string_view clear_journal = "Очистить";
inline constexpr std::string_view print = "Печать…";
}  // namespace action_text

// The window's own texts: Start and the hints of Start, the response list and the factor field
// ("Х" in the field's hint is the Cyrillic Ha, "Y" the Latin letter).
namespace control_text {
inline constexpr std::string_view start = "Пуск";
inline constexpr std::string_view start_hint = "Нажмите для запуска программы";
inline constexpr std::string_view response_hint = "Значение функции отклика (Y)";
inline constexpr std::string_view factor_hint = "Поле ввода значения фактора Х";
}  // namespace control_text

// An error as the user reads it: the message, word for word the station's, and below it what
// to do (may be empty).
struct ErrorReport {
  std::string message;
  std::string hint;
  bool operator==(const ErrorReport&) const = default;
};

// A run that ended with an exception other than the station's own.
inline constexpr std::string_view unexpected_error = "Расчёт прерван непредвиденной ошибкой";

// Below a rejected factor text: the separator to type, with the default as an example.
std::string conversion_hint(const Variant& v, NumberFormat format);

// Below a run the model could not finish: a value nearer the default.
std::string model_error_hint(const Variant& v, NumberFormat format);

// A save that failed; `path` as the system writes file names.
ErrorReport save_failure(std::string_view path, std::string_view reason);

// A question with its answers, the buttons of a box: the first is the default; `cancel` is what
// closing the box (Escape) answers.
struct Question {
  std::string caption;
  std::string text;
  std::vector<std::string> answers;
  std::size_t cancel = 0;
  bool operator==(const Question&) const = default;
};

// Before the journal's unsaved rows would be lost, by closing the window or by "Очистить":
// Сохранить / Не сохранять / Отмена.
enum UnsavedAnswer : std::size_t { save_rows = 0, drop_rows = 1, keep_rows = 2 };
Question unsaved_journal_question(const Variant& v, std::size_t unsaved_rows, bool closing);

// At the start, the runs an earlier window of the station did not save: Восстановить / Не
// восстанавливать; closing the box restores them, which loses nothing.
enum RecoveryAnswer : std::size_t { restore_rows = 0, forget_rows = 1 };
Question recovery_question(const Variant& v, std::size_t rows, std::string_view first_time,
                           std::string_view last_time);

// A recovery file that was not read whole (`path` as the system writes names), kept under it.
ErrorReport recovery_unreadable(std::string_view path, std::string_view problem,
                                std::size_t rows_read);
// The journal's rows could not be kept for recovery (said once a session).
ErrorReport recovery_not_kept(std::string_view reason);
// A print that failed.
ErrorReport print_failure(std::string_view reason);

// What a file dialog for a save shows: its caption, its filters ("Рисунок PNG (*.png);;Рисунок
// SVG (*.svg)": a name and its pattern, ";;" between them) and the file name it suggests.
struct SaveDialog {
  std::string caption;
  std::string filters;
  std::string suggested;
  bool operator==(const SaveDialog&) const = default;
};

// "<station>_<factor>.png" for the factor of the run shown ("motorlab-8_0,03.png"), with the
// characters a file name cannot hold left out; "<station>.png" without one.
SaveDialog chart_save_dialog(const Variant& v, std::string_view factor = {});
SaveDialog points_save_dialog(const Variant& v);   // "<station>-points.csv"
SaveDialog journal_save_dialog(const Variant& v);  // "<station>-journal.csv"

// What the window's status says after a save; `path` as the system writes file names.
std::string saved_status(std::string_view path);

// A caption's quantity and unit without the "(Х)"/"(Y)" mark: "Диаметр тарелки вп. клапана, м.
// (Х)" is {"Диаметр тарелки вп. клапана", "м"}.
struct CaptionQuantity {
  std::string name, unit;
  bool operator==(const CaptionQuantity&) const = default;
};
CaptionQuantity caption_quantity(std::string_view caption);

// The line under a saved chart's title that says which run it shows: "ДВС 8: диаметр тарелки вп.
// клапана 0,0368 м → масса свежего заряда 0,504521639001234 г". Without a response the run did
// not finish: "... → расчёт не завершён".
std::string run_title(const Variant& v, std::string_view factor, std::string_view response);

// The picture a file name asks for by its ending (either case).
enum class PictureFormat { png, svg };
std::optional<PictureFormat> picture_format_of(std::string_view file_name);
inline constexpr std::string_view picture_name_error =
    "the picture's name must end in .svg or .png";

// The series of runs: its menu item (Ctrl+R), its dialog, its progress and its errors.
namespace series_text {
inline constexpr std::string_view action = "Серия…";
inline constexpr std::string_view caption = "Серия опытов";
inline constexpr std::string_view from = "От:";
inline constexpr std::string_view to = "До:";
inline constexpr std::string_view count = "Число опытов:";
inline constexpr std::string_view run = "Пуск";
inline constexpr std::string_view cancel = "Отмена";
inline constexpr std::string_view cancel_hint =
    "Остановить серию; сделанные опыты остаются в журнале";
}  // namespace series_text

// Comparison of the last runs on the chart: its checkable menu item and the legend of a curve.
namespace comparison_text {
inline constexpr std::string_view action = "Сравнить с прошлыми опытами";
}  // namespace comparison_text

// What a chart too small for its plot says in its place.
inline constexpr std::string_view chart_too_small = "Мало места для графика";
std::string comparison_label(std::string_view factor);  // "Х = 0,03", the factor as typed

// The journal's Y(X) chart: its menu, its title, the text at its highest point, the file it
// is saved to.
namespace journal_chart_text {
inline constexpr std::string_view copy_points = "Копировать точки";
}  // namespace journal_chart_text
// "Масса свежего заряда (Y) в зависимости от фактора Х".
std::string journal_chart_title(const Variant& v);
// An axis' title: a caption's quantity with its unit, "Диаметр тарелки вп. клапана, м".
std::string quantity_title(std::string_view caption);
// "наибольшее: 0,504521639001234 г".
std::string highest_mark_text(const Variant& v, std::string_view response);
SaveDialog journal_chart_save_dialog(const Variant& v);  // "<station>-journal.png"

// A number of runs a series cannot have, and what to type instead.
std::string series_count_error(std::string_view text);
std::string series_count_hint();

// What the progress of a series says: "Серия: 3 из 20".
std::string series_progress_text(std::size_t done, std::size_t count);

}  // namespace motorlab
