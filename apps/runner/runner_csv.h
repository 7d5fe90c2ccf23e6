// Reading back the runner's own CSV files (trace, states, cycles, sweep), for its pictures.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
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
  std::size_t rows = 0;
  // The columns whose values were kept (indices into `columns`, as chosen), and their values
  // row by row: values[row * kept.size() + k] for kept[k]; NaN where the field is empty (a value
  // the row does not have, or the text of the sweep's error column), every other one finite. In
  // blocks, so that a long file never needs a second copy of them to grow.
  std::vector<std::size_t> kept;
  std::deque<double> values;

  // The index of a column, or nullopt.
  std::optional<std::size_t> column(std::string_view name) const;
  // The value of kept column `k` in a row, nullopt where the field is empty.
  std::optional<double> value(std::size_t row, std::size_t k) const;
};

// What is wrong with a file that is not a whole CSV of the runner: one line, its control bytes
// shown as \xNN.
class CsvReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The columns to keep the values of, chosen from the header's names once they are read; every
// column is checked all the same. No choice keeps them all.
using ColumnChoice = std::function<std::vector<std::size_t>(const std::vector<std::string>&)>;

// Reads a file's bytes as they come, keeping only the numbers of the chosen columns. A CSV of
// the runner may start with a UTF-8 byte-order mark, then its station line, has `#` lines, one
// header line of column names, rows of as many fields (numbers, or empty) and ends with its
// closing `#` line (the response, the failure or the sweep's count) and a line break; lines may
// end in CR LF. Anything else (another program's CSV, an empty or truncated file) throws
// CsvReadError; a stream that fails to read throws it too.
RunnerCsv read_runner_csv(std::istream& in, const ColumnChoice& keep = {});
RunnerCsv read_runner_csv(std::string_view text, const ColumnChoice& keep = {});

// The fields of one CSV line, quotes removed; throws CsvReadError for an unclosed quote.
std::vector<std::string> split_csv_line(std::string_view line, char separator);

// A text for a message, its control bytes (C0 and DEL) as \xNN: a file's bytes shown on a
// terminal cannot drive it.
std::string escaped_controls(std::string_view text);

}  // namespace motorlab
