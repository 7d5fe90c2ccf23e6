// What a station says to its user beyond its catalogue row: its menus, the hints below its
// errors, the captions of its file dialogs and the names it suggests. Each text is here once;
// the views show them as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numeric/number_text.h"
#include "variants/variants.h"

namespace motorlab {

// The actions of the context menus (both offer the journal and About) and of the journal's
// window.
namespace action_text {
inline constexpr std::string_view copy = "Копировать";
inline constexpr std::string_view journal = "Журнал опытов…";
inline constexpr std::string_view about = "О программе";  // also the About box's caption
inline constexpr std::string_view save_chart = "Сохранить график…";
inline constexpr std::string_view save_points = "Сохранить точки…";
inline constexpr std::string_view save_journal = "Сохранить…";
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

}  // namespace motorlab
