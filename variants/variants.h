// The catalogue of the nine stations: for each, the model options of its family and every text,
// position, width and colour of its window. Nothing else in the code tests a station's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/data.h"
#include "variants/experiment.h"

namespace motorlab {

struct Rgb {
  std::uint8_t red, green, blue;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

inline constexpr Rgb cl_red{255, 0, 0};
inline constexpr Rgb cl_purple{128, 0, 128};

// The values of a factor in which its runs complete and its response means what it says, in the
// factor's unit as typed (m, MPa, g), both ends included; measured on the model (docs/stations.md,
// Useful range). A factor outside it still runs.
struct UsefulRange {
  real lowest, highest;
  // The largest value the engine's geometry allows (a valve plate beside the other in the bore),
  // 0 where the factor has none; `highest` does not pass it.
  real geometric_limit = 0;
  // An experiment nobody has measured one for has {0, 0}: every factor holds.
  constexpr bool known() const { return lowest < highest; }
  constexpr bool holds(real factor) const {
    return !known() || (factor >= lowest && factor <= highest);
  }
};

// The plate diameters of the valves that are not a station's factor, m.
inline constexpr real fixed_intake_plate = 0.0368L, fixed_exhaust_plate = 0.033L;

// One station. Texts are UTF-8 exactly as the window shows them; positions and widths are
// design pixels at 120 pixels per inch.
struct Variant {
  std::string_view name;  // program name, "motorlab-8"
  ModelOptions model;     // family, factor valve, initial omega, load torque, diameter default

  std::string_view caption;  // Form1
  int left, top;             // Form1 on the screen

  std::string_view factor_caption;  // Label2
  int factor_label_left, factor_label_width;
  std::string_view default_factor_text;  // Edit1, with a comma: "0,0368"

  std::string_view response_caption;  // Label1
  int response_label_width;

  std::string_view chart_title;      // Chart1
  std::string_view left_axis_title;  // Chart1's y axis
  Rgb series_colour;                 // Series1

  UsefulRange useful_range;  // of the factor

  // The experiment: which input the factor sets, what the run answers, what the chart plots, and
  // the inputs held at other values than the reset's (none at the nine stations). The catalogue
  // fills the first three from the family.
  Input factor = Input::d_valve_in;
  Response response = Response::fresh_charge;
  Plotted plotted = Plotted::fresh_charge;
  InputSettings held{};

  constexpr Family family() const { return model.family; }
};

// The nine rows, in the order motorlab-1, -2, -3, -3b, -5, -6, -8, -9, -10.
std::span<const Variant> catalogue();

// The row of a station, or nullptr.
const Variant* find_variant(std::string_view name);

// Plain descriptions for the runner (Russian is the window's; these are for scripts and logs).
struct QuantityInfo {
  std::string_view name;  // "intake valve diameter"
  std::string_view unit;  // "m"
};
QuantityInfo factor_info(const Variant& v);    // what the factor sets
QuantityInfo response_info(const Variant& v);  // what the response is
QuantityInfo chart_info(const Variant& v);     // what the chart plots against run time

// How the desktop menu and the manual name a station: "ДВС 3b", from the program's name (the
// window caption of motorlab-3b is "ДВС 3" like its sibling's).
std::string desktop_name(const Variant& v);
// What a station varies and what it measures, in Russian: "давление наддува → масса свежего
// заряда".
std::string experiment_summary(const Variant& v);

}  // namespace motorlab
