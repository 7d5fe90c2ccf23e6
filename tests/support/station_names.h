// Stations by name in the tests: the catalogue row of a name, and a name as a test name.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "variants/variants.h"

namespace motorlab::testing {

// The catalogue row of a station the test names; a name that is no station ends the test.
inline const Variant& station(std::string_view name) {
  const Variant* v = find_variant(name);
  if (v == nullptr) throw std::invalid_argument("no station " + std::string(name));
  return *v;
}

// An experiment none of the nine stations is: motorlab-8's row with the load torque as the factor,
// the indicated mean effective pressure as the response and the cylinder pressure on the chart,
// its texts from the experiment tables, no useful range measured, and a name (as a file's stem
// would give it) that no file name can hold as it is.
inline Variant tenth_experiment() {
  Variant v = station("motorlab-8");
  v.name = "нагрузка: ИСД";
  v.caption = "Момент нагрузки и среднее индикаторное давление";
  v.factor = Input::load_torque;
  v.response = Response::imep;
  v.plotted = Plotted::pressure;
  v.factor_caption = info(v.factor).caption;
  v.default_factor_text = "20";
  v.response_caption = info(v.response).caption;
  v.chart_title = info(v.plotted).chart_title;
  v.left_axis_title = info(v.plotted).axis_title;
  v.useful_range = {};
  return v;
}

// gtest allows letters, digits and '_' only.
inline std::string test_name_of(std::string_view station) {
  std::string name(station);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

}  // namespace motorlab::testing
