#include "apps/runner/runner_csv.h"

#include <algorithm>
#include <cmath>

#include "numeric/number_text.h"

namespace motorlab {
namespace {

// The last line of each of the runner's CSVs.
constexpr std::string_view closing_lines[] = {"# response: ", "# run failed: ", "# runs: "};

std::string numbered(std::size_t line) {
  return "line " + std::to_string(line);
}

bool is_comment(std::string_view line) {
  return line.starts_with("#") || line.starts_with("\"#");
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

}  // namespace

std::optional<std::size_t> RunnerCsv::column(std::string_view name) const {
  const auto it = std::find(columns.begin(), columns.end(), name);
  if (it == columns.end()) return std::nullopt;
  return static_cast<std::size_t>(it - columns.begin());
}

std::vector<std::string> split_csv_line(std::string_view line, char separator) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  if (quoted) throw CsvReadError("a quote is not closed");
  return fields;
}

RunnerCsv read_runner_csv(std::string_view text) {
  if (text.empty()) throw CsvReadError("the file is empty");
  if (text.back() != '\n') throw CsvReadError("the file is truncated: its last line is incomplete");
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    rest.remove_prefix(end + 1);
  }

  RunnerCsv csv;
  const std::string not_ours = "not a CSV of the motorlab runner: ";
  // The station line comes first and holds no field separator of either kind.
  const std::string_view first = lines.front();
  constexpr std::string_view station_prefix = "# station: ";
  if (!first.starts_with(station_prefix)) {
    throw CsvReadError(not_ours + "it does not start with '# station:'");
  }
  std::string_view name = first.substr(station_prefix.size());
  name = name.substr(0, name.find(' '));
  csv.station = find_variant(name);
  if (csv.station == nullptr) throw CsvReadError(not_ours + "its station is unknown");

  std::size_t i = 1;
  while (i < lines.size() && is_comment(lines[i]))
    ++i;
  if (i == lines.size()) throw CsvReadError("the file is truncated: it has no header line");
  const std::string_view header = lines[i];
  csv.field_separator = header.find(';') != std::string_view::npos ? ';' : ',';
  const NumberFormat numbers{csv.field_separator == ';' ? ',' : '.'};
  csv.columns = split_csv_line(header, csv.field_separator);
  if (csv.columns.size() < 2 ||
      !std::all_of(csv.columns.begin(), csv.columns.end(),
                   [](const std::string& c) { return is_column_name(c); })) {
    throw CsvReadError(not_ours + numbered(i + 1) + " is no header of column names");
  }
  const std::optional<std::size_t> error_column = csv.column("error");  // a sweep's messages

  for (++i; i < lines.size() && !is_comment(lines[i]); ++i) {
    const std::vector<std::string> fields = split_csv_line(lines[i], csv.field_separator);
    if (fields.size() != csv.columns.size()) {
      throw CsvReadError(numbered(i + 1) + " has " + std::to_string(fields.size()) +
                         " fields, the header " + std::to_string(csv.columns.size()));
    }
    std::vector<std::optional<double>>& row = csv.rows.emplace_back();
    for (std::size_t c = 0; c < fields.size(); ++c) {
      if (fields[c].empty() || c == error_column) {
        row.emplace_back();
        continue;
      }
      const std::string where =
          numbered(i + 1) + ", column " + csv.columns[c] + ": '" + fields[c].substr(0, 40) + "'";
      double value = 0;
      try {
        value = static_cast<double>(parse_real(fields[c], numbers));
      } catch (const ConversionError&) {
        throw CsvReadError(where + " is not a number");
      }
      if (!std::isfinite(value)) throw CsvReadError(where + " is out of range");
      row.emplace_back(value);
    }
  }
  // Only `#` lines after the rows, the last of them the closing one.
  for (std::size_t j = i; j < lines.size(); ++j) {
    if (!is_comment(lines[j])) {
      throw CsvReadError(not_ours + numbered(j + 1) + " is a row after the '#' lines that end it");
    }
  }
  const bool closed =
      i < lines.size() &&
      std::any_of(std::begin(closing_lines), std::end(closing_lines), [&](std::string_view p) {
        return comment_text(lines.back(), csv.field_separator).starts_with(p);
      });
  if (!closed) throw CsvReadError("the file is truncated: it has no closing '#' line");
  return csv;
}

}  // namespace motorlab
