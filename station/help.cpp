/*
 * Composes the Russian help of an experiment from its Variant row. station_help builds the
 * sections in reading order, and help_text flattens them into lines. is_station splits the work: a
 * catalogue station is set against its twin, found by twin_of, while an experiment of a file gets
 * the list of its starting inputs. That list comes from starting_inputs, which operating_point
 * also uses, so both name the same inputs in the same order. Numbers are written in the caller's
 * format, and the catalogue's own texts, which use a comma, are converted first.
 */
#include "station/help.h"

#include <string_view>
#include <utility>
#include <vector>

#include "model/func.h"
#include "station/field.h"
#include "station/texts.h"
#include "station/useful_range.h"

namespace motorlab {
namespace {

// The same 15 digits as response_text, so a value in the help reads as it does in the list.
std::string number(real value, NumberFormat format) {
  return format_real(value, format, 15);
}

std::string quoted(std::string_view text) {
  return "«" + std::string(text) + "»";
}

// "motorlab-3b («ДВС 3»)"
std::string named(const Variant& v) {
  return std::string(v.name) + " (" + quoted(v.caption) + ")";
}

// The factor, the response and the plotted quantity as the help's sentences name them: the
// stations' in their own words, the others from the experiment tables.
std::string factor_words(Input input) {
  switch (input) {
    case Input::p_amb:
      return "давление наддува на впуске (оно же давление под поршнем)";
    default:
      return std::string(info(input).russian);
  }
}

// The peaks are taken over the whole run, so their wording leaves out the last completed cycle.
// The default adds that phrase to the table's name, so a new response that is not taken from that
// cycle needs a case of its own.
std::string response_words(Response response) {
  switch (response) {
    case Response::fresh_charge:
      return "масса свежего заряда последнего завершённого цикла";
    case Response::peak_temperature:
      return "наибольшая температура газа в цилиндре за опыт (кельвины минус 273)";
    case Response::peak_pressure:
      return "наибольшее давление в цилиндре за опыт";
    default:
      return std::string(info(response).russian) + " последнего завершённого цикла";
  }
}

std::string chart_words(Plotted plotted) {
  switch (plotted) {
    case Plotted::fresh_charge:
      return "масса свежего заряда, поступившего в цилиндр в текущем цикле";
    case Plotted::temperature:
      return "температура газа в цилиндре";
    case Plotted::pressure:
      return "давление в цилиндре";
  }
  // Reached only by a value that no case covers. Without a default, a compiler that warns about
  // unhandled enumerators can point out a new Plotted value.
  return {};
}

// ", 0,504 г", or nothing for a quantity of no unit.
std::string unit_after(std::string_view unit) {
  return unit.empty() ? std::string() : ", " + std::string(unit);
}

// "Момент нагрузки 20 Н·м": an input with its value as the run starts.
std::string input_value(Input input, real value, NumberFormat format) {
  // The name is taken from the input's caption, while operating_point takes the table's Russian
  // words; the two can differ for the same input.
  const std::string_view unit = russian_unit(info(input).unit);
  return caption_quantity(info(input).caption).name + " " + number(value, format) +
         (unit.empty() ? "" : " " + std::string(unit));
}

// Why the range ends where it does, as it was measured.
std::string range_reasons(const Variant& v, NumberFormat format) {
  // The reasons below are written for the catalogue's stations. An empty result makes station_help
  // leave the sentence out.
  if (!is_station(v)) return {};
  const std::string lowest = number(v.useful_range.lowest, format);
  switch (v.family()) {
    // The sentences carry their units as fixed words (м, МПа, г) and do not ask factor_unit, so a
    // change of a family's unit has to be made here too.
    case Family::valve_diameter:
      // Only the lower bound depends on which valve the factor moves; the geometric upper bound
      // that follows is common to both.
      return (v.model.factor_valve == FactorValve::intake
                  ? "Ниже " + lowest +
                        " м свежего заряда не хватает, чтобы сжечь цикловую порцию топлива, "
                        "а модель сжигает её целиком"
                  : "Ниже " + lowest +
                        " м двигатель почти останавливается, а ещё меньшие "
                        "тарелки останавливают его совсем") +
             ". Верхняя граница — геометрическая: тарелки впускного и выпускного клапанов "
             "вместе не шире цилиндра диаметром " +
             number(bore, format) + " м.";
    case Family::boost:
      return "Ниже " + lowest +
             " МПа свежего заряда не хватает, чтобы сжечь цикловую порцию топлива, а модель "
             "сжигает её целиком; выше верхней границы давление под поршнем скоро останавливает "
             "двигатель.";
    // Both fuel families share one text, because it speaks of the highest value without saying
    // whether that is a temperature or a pressure.
    case Family::fuel_temperature:
    case Family::fuel_pressure:
      return "Ниже " + lowest +
             " г двигатель под нагрузкой останавливается или наибольшее значение ещё то, с "
             "которого начинается расчёт; выше верхней границы воздуха в цилиндре не хватает на "
             "всё топливо (коэффициент избытка воздуха меньше 1), а модель сжигает его целиком, "
             "так что отклик выше, чем может быть в настоящем двигателе.";
  }
  return {};
}

// The inputs a run of `v` is told of: the initial speed and the load torque (unless one is the
// factor), then those the experiment holds at other values, each with its value as the run
// starts.
std::vector<std::pair<Input, real>> starting_inputs(const Variant& v) {
  // The order is that of inputs(), and an input is listed at most once for its row in that table.
  std::vector<std::pair<Input, real>> listed;
  for (const InputInfo& i : inputs()) {
    // The factor has no fixed starting value to show: it is the X the user types.
    if (i.input == v.factor) continue;
    // A held value goes before the model's own. If an experiment holds omega at 300 while
    // model.omega_initial is 380, the list shows 300, and the branch for omega is not reached.
    if (v.held.has(i.input)) {
      listed.emplace_back(i.input, v.held.value(i.input));
    } else if (i.input == Input::omega) {
      listed.emplace_back(i.input, v.model.omega_initial);
    } else if (i.input == Input::load_torque) {
      listed.emplace_back(i.input, v.model.load_torque);
    }
  }
  return listed;
}

// An experiment of a file: the inputs a run starts from, one a line.
std::vector<std::string> held_paragraphs(const Variant& v, NumberFormat format) {
  std::vector<std::string> text;
  for (const auto& [input, value] : starting_inputs(v))
    text.push_back(input_value(input, value, format));
  // Closes the list by saying where the unlisted inputs stand, since starting_inputs leaves out
  // those that are neither held, nor the initial speed or load torque.
  text.push_back(
      "Остальные входы модели — как при её сбросе у станций того же семейства; фактор X "
      "задаётся в поле.");
  return text;
}

// Meant for stations only. twin_of gives nullptr for an experiment of a file as well, and the
// branch without a twin would then print a text about valves that does not concern it.
std::vector<std::string> twin_paragraphs(const Variant& v, NumberFormat format) {
  std::vector<std::string> text{"Рабочая точка: " + operating_point(v, format) + "."};
  if (const Variant* twin = twin_of(v)) {
    std::string p = "Станция-двойник " + named(*twin) +
                    " ставит тот же опыт при начальной частоте вращения " +
                    number(twin->model.omega_initial, format) + " рад/с и моменте нагрузки " +
                    number(twin->model.load_torque, format) + " Н·м" +
                    ", поэтому при одном и том же X её отклик другой.";
    // With equal captions the window titles cannot tell the two stations apart, so the help adds
    // the name of the one it was opened for.
    if (twin->caption == v.caption) {
      p += " Заголовок окна у обеих станций один — " + quoted(v.caption) + "; это " +
           std::string(v.name) + ".";
    }
    text.push_back(p);
  } else {
    // Worded for one particular station, the one that varies the intake valve and has no twin. The
    // names motorlab-9 and motorlab-10 and what is said of their speeds are fixed text, so a
    // change to those rows, or another station without a twin, needs new wording here.
    text.push_back("У этой станции нет двойника. Она меняет впускной клапан при выпускном " +
                   number(fixed_exhaust_plate, format) +
                   " м; motorlab-9 и motorlab-10 меняют выпускной при впускном " +
                   number(fixed_intake_plate, format) +
                   " м. С motorlab-9 у неё общая рабочая точка, motorlab-10 начинает быстрее.");
  }
  return text;
}

}  // namespace

const Variant* twin_of(const Variant& v) {
  if (!is_station(v)) return nullptr;
  for (const Variant& other : catalogue()) {
    // The valve is compared as well as the family, so a station that varies the intake valve is
    // not paired with one that varies the exhaust valve. The first match in catalogue order wins.
    // The relation is mutual while a group has two rows; with three, A finds B, but both B and C
    // find A.
    if (other.name != v.name && other.family() == v.family() &&
        other.model.factor_valve == v.model.factor_valve)
      return &other;
  }
  return nullptr;
}

std::string operating_point(const Variant& v, NumberFormat format) {
  std::string text;
  for (const auto& [input, value] : starting_inputs(v)) {
    // The stations' own word for the initial speed.
    const std::string_view name =
        input == Input::omega ? "начальная частота вращения" : info(input).russian;
    const std::string_view unit = russian_unit(info(input).unit);
    // The comma is written before every item but the first, and an input without a unit ends at
    // its number.
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + number(value, format) +
            (unit.empty() ? "" : " " + std::string(unit));
  }
  return text;
}

std::string help_title(const Variant& v) {
  return "Справка — " + std::string(v.caption);
}

// Gives five sections when the useful range is known and four when it is not. The texts are built
// anew on each call from `v` and `format`, so nothing needs refreshing when the user's separator
// changes.
std::vector<HelpSection> station_help(const Variant& v, NumberFormat format) {
  const std::string x_unit(factor_unit(v)), y_unit(response_unit(v));
  std::vector<HelpSection> help;
  const bool station = is_station(v);
  help.push_back(
      {"Опыт",
       {(station ? "Станция " : "Опыт ") + named(v) +
            ": вычислительный эксперимент на модели одноцилиндрового четырёхтактного двигателя "
            "(диаметр цилиндра " +
            number(bore, format) + " м, ход поршня " + number(stroke, format) + " м).",
        "Фактор X — " + factor_words(v.factor) + unit_after(x_unit) + ". Отклик Y — " +
            response_words(v.response) + unit_after(y_unit) + ".",
        "Введите X в поле слева (десятичный разделитель — " +
            std::string(format.decimal_separator == ',' ? "запятая" : "точка") + ", например " +
            default_factor_text(v, format) +
            ") и нажмите «Пуск». Модель начинает с одного и того же состояния и рассчитывает "
            "семь циклов; график показывает, как меняется " +
            chart_words(v.plotted) + " (" + std::string(v.left_axis_title) +
            ") по времени, а отклик появляется в списке справа."}});
  // Both branches describe the operating point. A station shows it beside its twin's, and an
  // experiment of a file, which has no twin, lists its inputs line by line.
  if (station) {
    help.push_back({"Чем станция отличается", twin_paragraphs(v, format)});
  } else {
    help.push_back({"Рабочая точка", held_paragraphs(v, format)});
  }
  // A row without a known range gets no section at all, as its bounds would mean nothing.
  if (v.useful_range.known()) {
    const std::string reasons = range_reasons(v, format);
    std::vector<std::string> range{
        "X от " + number(v.useful_range.lowest, format) + " до " +
        number(v.useful_range.highest, format) + " " + x_unit +
        ": в нём опыт доходит до конца и отклик значит то, что говорит." +
        (reasons.empty() ? "" : " " + reasons)};
    // The sentence is left without its full stop, because the ending added next depends on the
    // response.
    std::string outside =
        "Значение вне диапазона тоже рассчитывается, а в журнале у такой строки пометка «Вне "
        "полезного диапазона»";
    // Only a fresh charge gets the remark on negative values, so other responses just close the
    // sentence.
    outside += v.response == Response::fresh_charge
                   ? "; отрицательная масса свежего заряда отмечена как физически невозможная."
                   : ".";
    outside +=
        " Далеко за границами модель останавливает двигатель или прерывает расчёт с "
        "сообщением об ошибке.";
    // The catalogue text has a comma whatever the user's format is, so it is parsed with a comma
    // here and converted only for display. The row's default must be a readable number: a
    // ConversionError from parse_real is not caught here.
    if (!v.useful_range.holds(parse_real(v.default_factor_text, NumberFormat{','}))) {
      outside += " Значение в поле при запуске, " + default_factor_text(v, format) + " " + x_unit +
                 ", лежит вне диапазона.";
    }
    range.push_back(outside);
    help.push_back({"Полезный диапазон", range});
  }
  // The names of the actions come from the shared text constants and follow a renaming. The key
  // combinations are typed out, here and again in the section on keys, so a changed shortcut has
  // to be edited in both places.
  help.push_back(
      {"Журнал, серия, сравнение, сохранение",
       {quoted(action_text::journal) +
            " (Ctrl+J, контекстное меню списка или графика) — таблица всех опытов сеанса: X, Y "
            "и сообщение; её можно сортировать, удалять строки, копировать в электронную "
            "таблицу и сохранять в CSV (" +
            quoted(action_text::save_journal) + ").",
        quoted(series_text::action) +
            " (Ctrl+R, контекстное меню) — ряд опытов от X₁ до X₂ с заданным числом точек; "
            "строки ложатся в журнал по возрастанию X, рядом с таблицей журнала строится график "
            "Y(X) с отмеченным наибольшим Y; «Отмена» (Esc) останавливает серию, сделанные "
            "опыты остаются.",
        quoted(comparison_text::action) +
            " (контекстное меню графика) — на графике под кривой последнего опыта остаются "
            "кривые трёх предыдущих, тем светлее, чем старше, с подписями их X.",
        quoted(action_text::save_chart) + " и " + quoted(action_text::save_points) +
            " в контекстном меню графика сохраняют рисунок (PNG или SVG) и точки последнего "
            "опыта (CSV)."}});
  help.push_back({"Клавиши",
                  {"Enter — «Пуск»; F1 — эта справка; Ctrl+J — журнал; Ctrl+R — серия; "
                   "Ctrl+P — печать графика и журнала; Ctrl+C — копировать отклик (в списке) или "
                   "строки (в журнале); "
                   "Tab — к следующему элементу окна."}});
  return help;
}

std::string help_text(const Variant& v, NumberFormat format) {
  std::string text;
  for (const HelpSection& section : station_help(v, format)) {
    // The blank line goes before every section except the first, so the text neither starts nor
    // ends with one.
    if (!text.empty()) text += "\n";
    text += section.title + "\n";
    for (const std::string& p : section.paragraphs)
      text += p + "\n";
  }
  return text;
}

}  // namespace motorlab
