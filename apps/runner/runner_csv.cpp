#include "apps/runner/runner_csv.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <sstream>

#include "numeric/number_text.h"

namespace motorlab {
namespace {

// The last line of each of the runner's CSVs.
constexpr std::string_view closing_lines[] = {"# response: ", "# run failed: ", "# runs: "};

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr double no_value = std::numeric_limits<double>::quiet_NaN();

std::string numbered(std::size_t line) {
  return "line " + std::to_string(line);
}

bool is_comment(std::string_view line) {
  return line.starts_with("#") || line.starts_with("\"#");
}

// Splits `line` into `fields` in place: the text is moved left over the quotes it drops, so that
// each field is a view of the line and none is copied.
void split_in_place(std::string& line, char separator, std::vector<std::string_view>& fields) {
  fields.clear();
  bool quoted = false;
  std::size_t start = 0, end = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        line[end++] = c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        line[end++] = '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      fields.emplace_back(line.data() + start, end - start);
      start = end;
    } else {
      line[end++] = c;
    }
  }
  if (quoted) throw CsvReadError("a quote is not closed");
  fields.emplace_back(line.data() + start, end - start);
}

// A comment as written, without the quotes a spreadsheet needs around some of them.
std::string comment_text(std::string_view line, char separator) {
  if (!line.starts_with('"')) return std::string(line);
  const std::vector<std::string> fields = split_csv_line(line, separator);
  if (fields.size() != 1) throw CsvReadError("a quoted '#' line holds more than one field");
  return fields.front();
}

bool is_column_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// The lines of a stream one at a time, without their line break (LF or CR LF), numbered from 1.
class Lines {
 public:
  explicit Lines(std::istream& in) : in_(in) {}

  // The next line into `line`, or false at the end.
  bool next(std::string& line) {
    if (!std::getline(in_, line)) {
      if (in_.bad() || !in_.eof()) throw CsvReadError("the file cannot be read");
      if (number_ == 0) throw CsvReadError("the file is empty");
      return false;
    }
    if (in_.eof()) throw CsvReadError("the file is truncated: its last line is incomplete");
    if (number_ == 0 && line.starts_with(byte_order_mark)) line.erase(0, byte_order_mark.size());
    if (line.ends_with('\r')) line.pop_back();
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }

 private:
  std::istream& in_;
  std::size_t number_ = 0;
};

// An empty or truncated file is refused as such before its lines are read, whatever else is
// wrong with them; a stream that cannot seek is checked as its lines come.
void check_whole(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  if (start == std::istream::pos_type(-1) || !in.seekg(0, std::ios::end)) {
    in.clear();
    return;
  }
  const std::istream::pos_type end = in.tellg();
  if (end == start) throw CsvReadError("the file is empty");
  in.seekg(-1, std::ios::end);
  if (in.get() != '\n') throw CsvReadError("the file is truncated: its last line is incomplete");
  in.seekg(start);
}

}  // namespace

std::optional<std::size_t> RunnerCsv::column(std::string_view name) const {
  const auto it = std::find(columns.begin(), columns.end(), name);
  if (it == columns.end()) return std::nullopt;
  return static_cast<std::size_t>(it - columns.begin());
}

std::optional<double> RunnerCsv::value(std::size_t row, std::size_t k) const {
  const double v = values[row * kept.size() + k];
  if (std::isnan(v)) return std::nullopt;
  return v;
}

std::vector<std::string> split_csv_line(std::string_view line, char separator) {
  std::string text(line);
  std::vector<std::string_view> fields;
  split_in_place(text, separator, fields);
  return {fields.begin(), fields.end()};
}

std::string escaped_controls(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
      continue;
    }
    constexpr char hex[] = "0123456789abcdef";
    shown += "\\x";
    shown += hex[byte >> 4];
    shown += hex[byte & 0xf];
  }
  return shown;
}

RunnerCsv read_runner_csv(std::istream& in, const ColumnChoice& keep) {
  check_whole(in);
  Lines lines(in);
  std::string line;
  lines.next(line);

  RunnerCsv csv;
  const std::string not_ours = "not a CSV of the motorlab runner: ";
  // The station line comes first and holds no field separator of either kind.
  constexpr std::string_view station_prefix = "# station: ";
  if (!line.starts_with(station_prefix)) {
    throw CsvReadError(not_ours + "it does not start with '# station:'");
  }
  std::string_view name = std::string_view(line).substr(station_prefix.size());
  name = name.substr(0, name.find(' '));
  csv.station = find_variant(name);
  if (csv.station == nullptr) throw CsvReadError(not_ours + "its station is unknown");

  bool more = lines.next(line);
  while (more && is_comment(line))
    more = lines.next(line);
  if (!more) throw CsvReadError("the file is truncated: it has no header line");
  csv.field_separator = line.find(';') != std::string::npos ? ';' : ',';
  const NumberFormat numbers{csv.field_separator == ';' ? ',' : '.'};
  csv.columns = split_csv_line(line, csv.field_separator);
  if (csv.columns.size() < 2 ||
      !std::all_of(csv.columns.begin(), csv.columns.end(),
                   [](const std::string& c) { return is_column_name(c); })) {
    throw CsvReadError(not_ours + numbered(lines.number()) + " is no header of column names");
  }
  const std::optional<std::size_t> error_column = csv.column("error");  // a sweep's messages
  if (keep) {
    csv.kept = keep(csv.columns);
  } else {
    for (std::size_t c = 0; c < csv.columns.size(); ++c)
      csv.kept.push_back(c);
  }

  // One row's fields and numbers, their storage kept from row to row.
  std::vector<std::string_view> fields;
  std::vector<double> row(csv.columns.size());
  for (more = lines.next(line); more && !is_comment(line); more = lines.next(line)) {
    split_in_place(line, csv.field_separator, fields);
    if (fields.size() != csv.columns.size()) {
      throw CsvReadError(numbered(lines.number()) + " has " + std::to_string(fields.size()) +
                         " fields, the header " + std::to_string(csv.columns.size()));
    }
    for (std::size_t c = 0; c < fields.size(); ++c) {
      row[c] = no_value;
      if (fields[c].empty() || c == error_column) continue;
      const auto where = [&] {
        return numbered(lines.number()) + ", column " + csv.columns[c] + ": '" +
               escaped_controls(fields[c].substr(0, 40)) + "'";
      };
      try {
        row[c] = static_cast<double>(parse_real(fields[c], numbers));
      } catch (const ConversionError&) {
        throw CsvReadError(where() + " is not a number");
      }
      if (!std::isfinite(row[c])) throw CsvReadError(where() + " is out of range");
    }
    for (const std::size_t c : csv.kept)
      csv.values.push_back(row[c]);
    ++csv.rows;
  }
  // Only `#` lines after the rows, the last of them the closing one.
  if (!more) throw CsvReadError("the file is truncated: it has no closing '#' line");
  std::string last;
  for (; more; more = lines.next(line)) {
    if (!is_comment(line)) {
      throw CsvReadError(not_ours + numbered(lines.number()) +
                         " is a row after the '#' lines that end it");
    }
    last.swap(line);
  }
  const std::string closing = comment_text(last, csv.field_separator);
  if (std::none_of(std::begin(closing_lines), std::end(closing_lines),
                   [&](std::string_view p) { return closing.starts_with(p); })) {
    throw CsvReadError("the file is truncated: it has no closing '#' line");
  }
  return csv;
}

RunnerCsv read_runner_csv(std::string_view text, const ColumnChoice& keep) {
  std::istringstream in{std::string(text)};
  return read_runner_csv(in, keep);
}

}  // namespace motorlab
