// What an experiment is made of besides its window: the inputs of the operating point that a
// run's start sets (any of which may be held at another value or be the factor), the responses a
// run can give, and the quantities its chart can plot. The nine stations are nine choices of
// these; an experiment file (experiment_file.h) makes others.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "numeric/real.h"

namespace motorlab {

// The operating point, by the model's own names. Each is typed in the unit of its row in
// `inputs()`, which is the unit the stations type their factors in.
enum class Input : std::uint8_t {
  omega,        // initial crankshaft speed, rad/s
  load_torque,  // N m
  p_amb,        // MPa: the air the engine breathes, intake and under the piston (the boost)
  p_exhaust,    // MPa: what the exhaust discharges against
  t_intake,     // K: the intake air (the ambient temperature)
  t_exhaust,    // K: the exhaust reservoir
  fuel_mass,    // g per cycle
  d_valve_in,   // m, intake valve plate
  d_valve_exh,  // m, exhaust valve plate
};
inline constexpr std::size_t input_count = 9;

struct InputInfo {
  Input input;
  std::string_view name;         // the model's name, as files and command lines spell it
  std::string_view unit;         // as the user types it: "m", "MPa", "g", "rad/s", "N m", "K"
  std::string_view description;  // for scripts and logs: "intake valve plate diameter"
  std::string_view caption;  // the window's factor label: "Момент нагрузки, Н·м. (Х)"
  std::string_view russian;  // in a sentence: "момент нагрузки"
};
std::span<const InputInfo> inputs();  // in the order of Input
const InputInfo& info(Input input);
const InputInfo* find_input(std::string_view name);

// Values given to some inputs, each in its unit as typed; the others keep what the reset gives.
struct InputSettings {
  std::array<real, input_count> values{};
  std::uint32_t given = 0;  // bit i: values[i] holds

  constexpr bool has(Input i) const { return (given >> static_cast<unsigned>(i)) & 1U; }
  constexpr real value(Input i) const { return values[static_cast<std::size_t>(i)]; }
  constexpr void set(Input i, real v) {
    values[static_cast<std::size_t>(i)] = v;
    given |= 1U << static_cast<unsigned>(i);
  }
  constexpr void clear(Input i) { given &= ~(1U << static_cast<unsigned>(i)); }
  constexpr bool empty() const { return given == 0; }
};

// What a run answers. The first three are the stations'; the others are the cycle report's, of
// the last complete cycle of the run.
enum class Response : std::uint8_t {
  fresh_charge,           // g, net intake mass of the last cycle booked
  peak_temperature,       // degrees Celsius (K - 273), highest gas temperature of the run
  peak_pressure,          // MPa, highest cylinder pressure of the run
  imep,                   // MPa, indicated mean effective pressure
  indicated_work,         // J
  indicated_efficiency,   // 1
  volumetric_efficiency,  // 1
  indicated_power,        // kW
};
inline constexpr std::size_t response_count = 8;

constexpr bool is_cycle_quantity(Response r) {
  return r != Response::fresh_charge && r != Response::peak_temperature &&
         r != Response::peak_pressure;
}

struct ResponseInfo {
  Response response;
  std::string_view name;         // "imep"
  std::string_view unit;         // "MPa"
  std::string_view description;  // "indicated mean effective pressure of the last complete cycle"
  std::string_view caption;  // the window's response label: "Ср. индик. давление, МПа. (Y)"
  std::string_view russian;  // in a sentence: "среднее индикаторное давление"
};
std::span<const ResponseInfo> responses();  // in the order of Response
const ResponseInfo& info(Response response);
const ResponseInfo* find_response(std::string_view name);

// What the chart plots against the run time.
enum class Plotted : std::uint8_t {
  fresh_charge,  // g, net intake mass of the current cycle
  temperature,   // degrees Celsius, gas in the cylinder
  pressure,      // MPa, in the cylinder
};
inline constexpr std::size_t plotted_count = 3;

struct PlottedInfo {
  Plotted plotted;
  std::string_view name;         // "pressure"
  std::string_view unit;         // "MPa"
  std::string_view description;  // "cylinder pressure"
  std::string_view chart_title;  // the window's: "Изменение давления рабочего тела в цилиндре..."
  std::string_view axis_title;   // "Р_цил, МПа"
};
std::span<const PlottedInfo> plotted_quantities();  // in the order of Plotted
const PlottedInfo& info(Plotted plotted);
const PlottedInfo* find_plotted(std::string_view name);

}  // namespace motorlab
