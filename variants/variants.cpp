/*
 * Holds the station table as compile-time constants and answers lookups and text queries on it.
 * The rows are first written without their experiment; a second compile-time pass copies each one,
 * derives factor, response and plotted quantity from its family, and stores it in the array that
 * the lookups hand out. Spans and pointers from those lookups refer to this static array, so they
 * stay valid for the whole run and no caller frees them. The describing functions read just the
 * Variant they are given, so it need not come from the table.
 */
#include "variants/variants.h"

#include <array>

#include "model/func.h"

namespace motorlab {
namespace {

// Texts shared by several rows. In "(Х)" the letter is the Cyrillic Ha, in "(Y)" the Latin Y;
// in "Т_цил, С" and "Р_цил, МПа" the Т, Р and С are Cyrillic, in "m_цил, г" the m is Latin.
constexpr std::string_view fuel_caption = "Цикловая масса топлива, г. (Х)";
constexpr std::string_view boost_caption = "Давление наддува, МПа. (Х)";
constexpr std::string_view temperature_response = "Макс. температура, С. (Y)";
constexpr std::string_view pressure_response = "Макс. давление, МПа. (Y)";
constexpr std::string_view fresh_charge_response = "Масса свежего заряда, г. (Y)";
constexpr std::string_view temperature_title =
    "Изменение температуры рабочего тела в цилиндре двигателя";
constexpr std::string_view pressure_title = "Изменение давления рабочего тела в цилиндре двигателя";
constexpr std::string_view fresh_charge_title =
    "Изменение массы свежего заряда в цилиндре двигателя";
constexpr std::string_view temperature_axis = "Т_цил, С";
constexpr std::string_view pressure_axis = "Р_цил, МПа";
constexpr std::string_view fresh_charge_axis = "m_цил, г";

// The useful ranges below are measured with the runner's sweeps (docs/stations.md, Useful range).
constexpr UsefulRange range(real lowest, real highest) {
  // geometric_limit keeps its default of 0, which marks a factor without one.
  return UsefulRange{lowest, highest};
}

// Both plates lie side by side in the bore: the factor's plate is at most the bore less the fixed
// plate of the other valve.
constexpr UsefulRange valve_range(real lowest, real other_plate) {
  // One value serves as both the upper end and the limit, so the two cannot drift apart.
  // motorlab-8 varies the intake plate and passes the fixed exhaust plate, which gives bore -
  // 0.033 m.
  return UsefulRange{lowest, bore - other_plate, bore - other_plate};
}

// Rows whose factor is not a valve plate leave out the last two arguments; their valve then reads
// intake, though no valve is varied.
constexpr ModelOptions options(Family family, real omega_initial, real load_torque,
                               FactorValve valve = FactorValve::intake,
                               real diameter_default = 0.0L) {
  return ModelOptions{family, valve, omega_initial, load_torque, diameter_default};
}

// The values are positional and must follow the member order of Variant. The experiment's members
// are left out and hold the header's defaults, an intake valve experiment even in the fuel rows,
// so read this table through rows.
constexpr std::array<Variant, 9> station_rows{{
    {"motorlab-1", options(Family::fuel_temperature, 380.0L, 17.1L), "ДВС 1", 161, 29, fuel_caption,
     80, 197, "0,06", temperature_response, 164, temperature_title, temperature_axis, cl_red,
     range(0.01L, 0.033L)},
    {"motorlab-2", options(Family::fuel_temperature, 300.0L, 20.1L), "ДВС 2", 74, 162, fuel_caption,
     80, 197, "0,06", temperature_response, 164, temperature_title, temperature_axis, cl_red,
     range(0.015L, 0.033L)},
    {"motorlab-3", options(Family::fuel_pressure, 300.0L, 15.1L), "ДВС 3", 187, 119, fuel_caption,
     80, 197, "0,06", pressure_response, 161, pressure_title, pressure_axis, cl_purple,
     range(0.012L, 0.033L)},
    {"motorlab-3b", options(Family::fuel_pressure, 380.0L, 17.1L), "ДВС 3", 170, 268, fuel_caption,
     80, 197, "0,06", pressure_response, 161, pressure_title, pressure_axis, cl_purple,
     range(0.01L, 0.033L)},
    {"motorlab-5", options(Family::boost, 380.0L, 17.1L), "ДВС 5", 123, 228, boost_caption, 80, 181,
     "0,1", fresh_charge_response, 183, fresh_charge_title, fresh_charge_axis, cl_red,
     range(0.05L, 0.4L)},
    {"motorlab-6", options(Family::boost, 300.0L, 17.1L), "ДВС 6", 240, 124, boost_caption, 80, 181,
     "0,1", fresh_charge_response, 183, fresh_charge_title, fresh_charge_axis, cl_red,
     range(0.05L, 0.22L)},
    {"motorlab-8", options(Family::valve_diameter, 300.0L, 17.1L, FactorValve::intake, 0.0368L),
     "ДВС 8", 158, 106, "Диаметр тарелки вп. клапана, м. (Х)", 64, 231, "0,0368",
     fresh_charge_response, 183, fresh_charge_title, fresh_charge_axis, cl_red,
     valve_range(0.007L, fixed_exhaust_plate)},
    {"motorlab-9", options(Family::valve_diameter, 300.0L, 17.1L, FactorValve::exhaust, 0.033L),
     "ДВС 9", 158, 106, "Диаметр тарелки вып. клапана, м. (Х)", 64, 240, "0,03",
     fresh_charge_response, 183, fresh_charge_title, fresh_charge_axis, cl_red,
     valve_range(0.01L, fixed_intake_plate)},
    {"motorlab-10", options(Family::valve_diameter, 330.0L, 17.1L, FactorValve::exhaust, 0.033L),
     "ДВС 10", 158, 106, "Диаметр тарелки вып. клапана, м. (Х)", 64, 240, "0,03",
     fresh_charge_response, 183, fresh_charge_title, fresh_charge_axis, cl_red,
     valve_range(0.01L, fixed_intake_plate)},
}};

// A station's experiment follows from its family: the factor is the input its family varies,
// the response and the chart the family's quantity.
constexpr Variant with_experiment(Variant v) {
  const Family family = v.family();
  if (is_fresh_charge(family)) {
    // Boost has to be tested first: its rows carry the default intake valve, and motorlab-5 would
    // otherwise get d_valve_in instead of p_amb.
    v.factor = family == Family::boost                       ? Input::p_amb
               : v.model.factor_valve == FactorValve::intake ? Input::d_valve_in
                                                             : Input::d_valve_exh;
    v.response = Response::fresh_charge;
    v.plotted = Plotted::fresh_charge;
  } else {
    // Every remaining family other than fuel_temperature is taken as a pressure one, so a new
    // family needs its own case here. motorlab-3 gets fuel_mass, peak_pressure and pressure.
    const bool temperature = family == Family::fuel_temperature;
    v.factor = Input::fuel_mass;
    v.response = temperature ? Response::peak_temperature : Response::peak_pressure;
    v.plotted = temperature ? Plotted::temperature : Plotted::pressure;
  }
  return v;
}

// The size is stated here and at station_rows, and both must change together. A larger one here
// would index past station_rows, which does not compile in a constant expression.
constexpr std::array<Variant, 9> rows = [] {
  std::array<Variant, 9> filled{};
  for (std::size_t i = 0; i < filled.size(); ++i)
    filled[i] = with_experiment(station_rows[i]);
  return filled;
}();

}  // namespace

std::span<const Variant> catalogue() {
  return rows;
}

const Variant* find_variant(std::string_view name) {
  // The whole name must match, case included, so "motorlab-3" does not find "motorlab-3b".
  for (const Variant& v : rows) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

QuantityInfo factor_info(const Variant& v) {
  return {info(v.factor).description, info(v.factor).unit};
}

QuantityInfo response_info(const Variant& v) {
  return {info(v.response).description, info(v.response).unit};
}

QuantityInfo chart_info(const Variant& v) {
  return {info(v.plotted).description, info(v.plotted).unit};
}

std::string desktop_name(const Variant& v) {
  constexpr std::string_view program = "motorlab-";
  std::string_view number = v.name;
  // A name without the prefix is kept whole: "motorlab-3b" becomes "ДВС 3b", while "load" becomes
  // "ДВС load".
  if (number.starts_with(program)) number.remove_prefix(program.size());
  return "ДВС " + std::string(number);
}

std::string experiment_summary(const Variant& v) {
  return std::string(info(v.factor).russian) + " → " + std::string(info(v.response).russian);
}

}  // namespace motorlab
