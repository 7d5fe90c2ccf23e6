/*
 * Keeps one constant table each for the inputs, the responses and the plotted quantities, and
 * finds their rows in two ways. An enumerator indexes its table directly, while a name is searched
 * for from the first row on. The index works only while every row stands at the position of its
 * enumerator's value, so a new enumerator needs its row at the same place. The rows have static
 * storage, so the pointers, references and spans handed out stay valid for the whole run of the
 * program.
 */
#include "variants/experiment.h"

namespace motorlab {
namespace {

// The letters of "(Х)" and of "Т_цил, С" are Cyrillic, as the stations' own labels have them.
constexpr std::array<InputInfo, input_count> input_rows{{
    {Input::omega, "omega", "rad/s", "initial crankshaft speed",
     "Начальная угловая скорость, рад/с. (Х)", "начальная угловая скорость коленчатого вала"},
    {Input::load_torque, "load_torque", "N m", "load torque", "Момент нагрузки, Н·м. (Х)",
     "момент нагрузки"},
    {Input::p_amb, "p_amb", "MPa", "boost pressure", "Давление наддува, МПа. (Х)",
     "давление наддува"},
    {Input::p_exhaust, "p_exhaust", "MPa", "exhaust back pressure", "Давление на выпуске, МПа. (Х)",
     "давление на выпуске"},
    {Input::t_intake, "t_intake", "K", "intake air temperature", "Температура на впуске, К. (Х)",
     "температура воздуха на впуске"},
    {Input::t_exhaust, "t_exhaust", "K", "exhaust reservoir temperature",
     "Температура на выпуске, К. (Х)", "температура на выпуске"},
    {Input::fuel_mass, "fuel_mass", "g", "cycle fuel mass", "Цикловая масса топлива, г. (Х)",
     "цикловая масса топлива"},
    {Input::d_valve_in, "d_valve_in", "m", "intake valve plate diameter",
     "Диаметр тарелки вп. клапана, м. (Х)", "диаметр тарелки впускного клапана"},
    {Input::d_valve_exh, "d_valve_exh", "m", "exhaust valve plate diameter",
     "Диаметр тарелки вып. клапана, м. (Х)", "диаметр тарелки выпускного клапана"},
}};

// Unit "1" marks a ratio without a dimension. The order is that of Response: imep has the value 3
// and is the fourth row.
constexpr std::array<ResponseInfo, response_count> response_rows{{
    {Response::fresh_charge, "fresh_charge", "g", "fresh-charge mass of the last cycle",
     "Масса свежего заряда, г. (Y)", "масса свежего заряда"},
    {Response::peak_temperature, "peak_temperature", "degC", "highest gas temperature",
     "Макс. температура, С. (Y)", "максимальная температура газа"},
    {Response::peak_pressure, "peak_pressure", "MPa", "highest cylinder pressure",
     "Макс. давление, МПа. (Y)", "максимальное давление в цилиндре"},
    {Response::imep, "imep", "MPa", "indicated mean effective pressure of the last complete cycle",
     "Ср. индикаторное давление, МПа. (Y)", "среднее индикаторное давление"},
    {Response::indicated_work, "indicated_work", "J", "indicated work of the last complete cycle",
     "Индикаторная работа, Дж. (Y)", "индикаторная работа цикла"},
    {Response::indicated_efficiency, "indicated_efficiency", "1",
     "indicated efficiency of the last complete cycle", "Индикаторный КПД. (Y)",
     "индикаторный КПД"},
    {Response::volumetric_efficiency, "volumetric_efficiency", "1",
     "volumetric efficiency of the last complete cycle", "Коэффициент наполнения. (Y)",
     "коэффициент наполнения"},
    {Response::indicated_power, "indicated_power", "kW",
     "indicated power of the last complete cycle", "Индикаторная мощность, кВт. (Y)",
     "индикаторная мощность"},
}};

// The name fresh_charge is in the response table too, with another meaning: there the last cycle's
// mass, here the current cycle's. Each table therefore has its own search.
constexpr std::array<PlottedInfo, plotted_count> plotted_rows{{
    {Plotted::fresh_charge, "fresh_charge", "g", "net intake mass of the current cycle",
     "Изменение массы свежего заряда в цилиндре двигателя", "m_цил, г"},
    {Plotted::temperature, "temperature", "degC", "gas temperature",
     "Изменение температуры рабочего тела в цилиндре двигателя", "Т_цил, С"},
    {Plotted::pressure, "pressure", "MPa", "cylinder pressure",
     "Изменение давления рабочего тела в цилиндре двигателя", "Р_цил, МПа"},
}};

// The comparison is exact, so case and underscores count, and an unknown or empty name gives
// nullptr. The pointer leads into the table itself, not into the span passed by value, so it
// outlives the call.
template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view name) {
  for (const Row& row : rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const InputInfo> inputs() {
  return input_rows;
}
// The argument must be one of the enumerators, since its value is used as the index as it is:
// load_torque is 1 and gets input_rows[1].
const InputInfo& info(Input input) {
  return input_rows[static_cast<std::size_t>(input)];
}
const InputInfo* find_input(std::string_view name) {
  return find_row(inputs(), name);
}

std::span<const ResponseInfo> responses() {
  return response_rows;
}
const ResponseInfo& info(Response response) {
  return response_rows[static_cast<std::size_t>(response)];
}
const ResponseInfo* find_response(std::string_view name) {
  return find_row(responses(), name);
}

std::span<const PlottedInfo> plotted_quantities() {
  return plotted_rows;
}
const PlottedInfo& info(Plotted plotted) {
  return plotted_rows[static_cast<std::size_t>(plotted)];
}
const PlottedInfo* find_plotted(std::string_view name) {
  return find_row(plotted_quantities(), name);
}

}  // namespace motorlab
