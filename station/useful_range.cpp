/*
 * Words a factor's useful range for the factor field's hint and for the note on a run whose factor
 * or response is out of bounds. Units come from the quantity's table entry through russian_unit,
 * not from the captions. An empty note means there is nothing to say, and with_note then leaves
 * the message as it is.
 */
#include "station/useful_range.h"

#include "model/func.h"
#include "station/texts.h"

namespace motorlab {
namespace {

std::string number(real value, NumberFormat format) {
  return format_real(value, format, 15);
}

}  // namespace

std::string_view factor_unit(const Variant& v) {
  return russian_unit(info(v.factor).unit);
}

std::string_view response_unit(const Variant& v) {
  return russian_unit(info(v.response).unit);
}

std::string useful_range_text(const Variant& v, NumberFormat format) {
  return number(v.useful_range.lowest, format) + "…" + number(v.useful_range.highest, format) +
         " " + std::string(factor_unit(v));
}

std::string factor_hint(const Variant& v, NumberFormat format) {
  // Without a known range the hint is the plain one, with no second line.
  if (!v.useful_range.known()) return std::string(control_text::factor_hint);
  return std::string(control_text::factor_hint) +
         "\nПолезный диапазон: " + useful_range_text(v, format);
}

std::string range_note(const Variant& v, std::optional<real> factor, std::optional<real> response,
                       NumberFormat format) {
  // No factor means no note at all, even when a response is given.
  if (!factor) return {};
  std::string note;
  if (!v.useful_range.holds(*factor)) {
    note = "Вне полезного диапазона " + useful_range_text(v, format);
    const real limit = v.useful_range.geometric_limit;
    const bool plate = v.factor == Input::d_valve_in || v.factor == Input::d_valve_exh;
    // Tested only for a factor already outside the range, and only for a valve diameter; a limit
    // of zero or less switches the remark off.
    if (plate && limit > 0 && *factor > limit) {
      note += ": тарелки двух клапанов не помещаются в цилиндре диаметром " + number(bore, format) +
              " м";
    }
  }
  // Independent of the range check. After a range note it continues the same sentence, hence the
  // semicolon and the small letter.
  if (response && v.response == Response::fresh_charge && *response < 0) {
    note += note.empty() ? "Отрицательная" : "; отрицательная";
    note += " масса свежего заряда физически невозможна";
  }
  return note;
}

std::string with_note(std::string_view message, std::string_view note) {
  if (note.empty()) return std::string(message);
  if (message.empty()) return std::string(note);
  return std::string(message) + " — " + std::string(note);
}

}  // namespace motorlab
