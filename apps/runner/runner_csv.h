// Reading back the runner's own CSV files (trace, states, cycles, sweep), for its pictures.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "variants/variants.h"

namespace motorlab {

struct RunnerCsv {
  const Variant* station = nullptr;  // from its first line, "# station: NAME (...)"
  char field_separator = ',';        // ',' with '.' in numbers, or ';' with ','
  std::vector<std::string> columns;  // the header's names, with their units
  // One value per column and row; empty where the field is (a value the row does not have, or
  // the text of the sweep's error column).
  std::vector<std::vector<std::optional<double>>> rows;

  // The index of a column, or nullopt.
  std::optional<std::size_t> column(std::string_view name) const;
};

// What is wrong with a file that is not a whole CSV of the runner: one line.
class CsvReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a file's text. A CSV of the runner starts with its station line, has `#` lines, one
// header line of column names, rows of as many fields (numbers, or empty) and ends with its
// closing `#` line (the response, the failure or the sweep's count) and a line break; anything
// else (another program's CSV, an empty or truncated file) throws CsvReadError.
RunnerCsv read_runner_csv(std::string_view text);

// The fields of one CSV line, quotes removed; throws CsvReadError for an unclosed quote.
std::vector<std::string> split_csv_line(std::string_view line, char separator);

}  // namespace motorlab
