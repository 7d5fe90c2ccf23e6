// Any bytes as a file given to `motorlab plot`: the reader either gives a table that keeps its
// promises (a known station, named columns, every row as wide as the header, finite numbers) or
// refuses it with a one-line message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    require(message.find('\n') == std::string::npos, "in one line");
    return;
  }
  require(csv.station != nullptr && find_variant(csv.station->name) == csv.station,
          "the station is in the catalogue");
  require(csv.field_separator == ',' || csv.field_separator == ';', "one of the two styles");
  require(csv.columns.size() >= 2, "at least two columns");
  for (const std::string& name : csv.columns)
    require(!name.empty(), "every column has a name");
  for (const auto& row : csv.rows) {
    require(row.size() == csv.columns.size(), "every row as wide as the header");
    for (const auto& value : row)
      require(!value || std::isfinite(*value), "finite numbers");
  }
  require(!text.empty() && text.back() == '\n', "a whole file ends with a line break");
}

}  // namespace
}  // namespace motorlab

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  motorlab::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
