// Any bytes as a file given to `motorlab plot`: the reader either gives a table that keeps its
// promises (a known station, named columns, every row as wide as the header, finite numbers) or
// refuses it with a one-line message that holds no control byte; keeping some columns only gives
// their values, as keeping all of them does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_csv.h"
#include "tests/fuzz/fuzz_check.h"

namespace motorlab {
namespace {

using fuzz::require;

void check(std::string_view text) {
  RunnerCsv csv;
  try {
    csv = read_runner_csv(text);
  } catch (const CsvReadError& e) {
    const std::string message = e.what();
    require(!message.empty(), "a refusal says why");
    require(std::none_of(message.begin(), message.end(),
                         [](char c) { return (c >= 0 && c < 0x20) || c == 0x7f; }),
            "in one line, no control byte shown raw");
    return;
  }
  require(csv.station != nullptr && find_variant(csv.station->name) == csv.station,
          "the station is in the catalogue");
  require(csv.field_separator == ',' || csv.field_separator == ';', "one of the two styles");
  require(csv.columns.size() >= 2, "at least two columns");
  for (const std::string& name : csv.columns)
    require(!name.empty(), "every column has a name");
  require(
      csv.kept.size() == csv.columns.size() && csv.values.size() == csv.rows * csv.columns.size(),
      "every row as wide as the header");
  for (const double value : csv.values)
    require(std::isnan(value) || std::isfinite(value), "finite numbers, or none");
  require(!text.empty() && text.back() == '\n', "a whole file ends with a line break");

  // The last column and the first, in that order.
  const std::vector<std::size_t> some = {csv.columns.size() - 1, 0};
  const RunnerCsv part = read_runner_csv(text, [&](const auto&) { return some; });
  require(part.rows == csv.rows && part.values.size() == csv.rows * 2, "the chosen columns only");
  for (std::size_t row = 0; row < csv.rows; ++row) {
    for (std::size_t k = 0; k < some.size(); ++k)
      require(part.value(row, k) == csv.value(row, some[k]), "the same values");
  }
}

}  // namespace
}  // namespace motorlab

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  motorlab::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
