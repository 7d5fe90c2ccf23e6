/*
 * Turns journal rows into a line-based text and back, and collects such files from processes that
 * are gone. Writing and reading mirror each other: a header of three lines, escaped cells between
 * tabs, and an end line with the row count by which a cut file is known. take_over_left_behind()
 * finds files by the process id in their names, renames each to a name of this process, and only
 * then reads it. Problems travel as text beside the rows that could still be read.
 */
#include "station/recovery.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "station/os.h"
#include "station/texts.h"

namespace motorlab {
namespace {

constexpr std::string_view format_line = "motorlab journal recovery ";
constexpr std::string_view format_version = "1";
constexpr std::string_view ending = ".journal";

// Larger than any session's rows could make it: such a file is not one of ours.
constexpr std::uintmax_t largest_file = 64u << 20;

// After this a cell holds no raw tab or line break, so splitting on them finds the true borders.
// The backslash must be escaped too, or a typed "\t" would come back as a tab.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end has lost its second half, so the cell is damaged. An unknown
    // letter after a backslash is refused below in the same way.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// Empty parts count: "a", two tabs and "b" give three parts, and an empty text gives one. The
// parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t next = text.find(at);
    parts.push_back(text.substr(0, next));
    if (next == std::string_view::npos) return parts;
    text.remove_prefix(next + 1);
  }
}

std::optional<long> whole_number(std::string_view text) {
  long n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Comparing `end` refuses a tail, as in "12x"; from_chars itself refuses blanks and a plus sign
  // in front.
  if (error != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

std::string line_problem(std::size_t line) {
  return "повреждён в строке " + std::to_string(line);
}

// A number text written with `from` as the user's `to` writes it.
std::string with_separator(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// The process id in a recovery file's name "<station>.<pid>.journal" (or "<pid>-<k>", a file
// taken over), if the name is one.
std::optional<long> owner_of(const std::string& file_name, const Variant& v) {
  const std::string start = file_stem(v) + '.';
  if (!file_name.starts_with(start) || !file_name.ends_with(ending)) return std::nullopt;
  std::string_view middle(file_name);
  middle = middle.substr(start.size(), middle.size() - start.size() - ending.size());
  const std::size_t dash = middle.find('-');
  // "<station>.4120.journal" and "<station>.4120-2.journal" both give 4120, while "4120-x" in the
  // middle is no recovery name at all.
  if (dash != std::string_view::npos && !whole_number(middle.substr(dash + 1))) return std::nullopt;
  return whole_number(middle.substr(0, dash));
}

std::optional<std::string> read_all(const std::filesystem::path& path, std::string& problem) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    problem = "не открывается: " + ec.message();
    return std::nullopt;
  }
  // Checked before reading, so that a huge file is not loaded into memory.
  if (size > largest_file) {
    problem = "слишком велик для журнала (" + std::to_string(size) + " байт)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) {
    problem = "не читается";
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::string recovery_text(const Variant& v, std::span<const JournalRow> rows, NumberFormat user) {
  std::string text = std::string(format_line) + std::string(format_version) + '\n';
  text += "station " + escaped(v.name) + '\n';
  // The numbers are written as they stand, so their separator is recorded for a reader whose
  // settings differ.
  text += std::string("decimal ") + user.decimal_separator + '\n';
  for (const JournalRow& r : rows) {
    text += "row\t" + escaped(r.time) + '\t' + (r.factor_is_number ? '1' : '0') + '\t' +
            escaped(r.factor) + '\t' + escaped(r.response) + '\t' + escaped(r.message) + '\n';
  }
  text += "end " + std::to_string(rows.size()) + '\n';
  return text;
}

// Stops at the first damage and sets `problem`, but keeps the rows read before it, so a caller
// must look at both. An empty `problem` means the whole file was read.
RecoveryRead read_recovery(std::string_view text, const Variant& v, NumberFormat user) {
  RecoveryRead read;
  std::vector<std::string_view> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the last line's break
  if (lines.empty() || !lines[0].starts_with(format_line)) {
    read.problem = "это не файл журнала станции";
    return read;
  }
  // Comes before the other header lines, whose meaning depends on the format.
  if (lines[0].substr(format_line.size()) != format_version) {
    read.problem = "записан другой версией программы (формат «" +
                   std::string(lines[0].substr(format_line.size())) + "», эта читает «" +
                   std::string(format_version) + "»)";
    return read;
  }
  if (lines.size() < 3 || lines[1] != "station " + escaped(v.name)) {
    read.problem = lines.size() < 2 ? line_problem(2) : "записан не этой станцией";
    return read;
  }
  if (lines[2] != "decimal ." && lines[2] != "decimal ,") {
    read.problem = line_problem(3);
    return read;
  }
  const char separator = lines[2].back();
  for (std::size_t i = 3; i < lines.size(); ++i) {
    if (lines[i].starts_with("end ")) {
      // After three rows only "end 3" passes, and only as the last line. An unreadable count is an
      // empty optional, which equals no number, so it fails here too.
      if (whole_number(lines[i].substr(4)) != static_cast<long>(read.rows.size()) ||
          i + 1 != lines.size()) {
        read.problem = line_problem(i + 1);
      } else if (!text.ends_with('\n')) {  // the end line itself may be cut short
        read.problem = "оборван после " + std::to_string(read.rows.size()) + "-й строки журнала";
      }
      return read;
    }
    const std::vector<std::string_view> cells = split(lines[i], '\t');
    // Each row has exactly six cells: the word "row", the time, the flag, the factor, the response
    // and the message.
    if (cells.size() != 6 || cells[0] != "row" || (cells[2] != "0" && cells[2] != "1")) {
      read.problem = line_problem(i + 1);
      return read;
    }
    JournalRow row;
    row.factor_is_number = cells[2] == "1";
    const std::optional<std::string> time = unescaped(cells[1]), factor = unescaped(cells[3]),
                                     response = unescaped(cells[4]), message = unescaped(cells[5]);
    if (!time || !factor || !response || !message) {
      read.problem = line_problem(i + 1);
      return read;
    }
    row.time = *time;
    row.factor =
        row.factor_is_number ? with_separator(*factor, separator, user.decimal_separator) : *factor;
    row.response = with_separator(*response, separator, user.decimal_separator);
    row.message = *message;
    read.rows.push_back(std::move(row));
  }
  // Reached only when no end line came, so the text was cut even if each row looked right.
  read.problem = "оборван после " + std::to_string(read.rows.size()) + "-й строки журнала";
  return read;
}

std::filesystem::path own_recovery_file(const std::filesystem::path& folder, const Variant& v) {
  return folder / os::path_from_utf8(file_stem(v) + '.' + std::to_string(os::process_id()) +
                                     std::string(ending));
}

// Gathers the names first and renames afterwards: a file renamed during the walk could turn up in
// it again under its new name. To be called before this process writes its own recovery file,
// since files with its id are taken as well.
std::vector<LeftBehind> take_over_left_behind(const std::filesystem::path& folder, const Variant& v,
                                              NumberFormat user) {
  struct Found {
    std::filesystem::file_time_type written;
    std::filesystem::path path;
  };
  std::vector<Found> found;
  std::error_code ec;
  const long own = os::process_id();
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    const std::optional<long> owner = owner_of(os::utf8_of(path.filename()), v);
    if (!owner) continue;
    // This process has written nothing yet: a file with its id is an earlier process's.
    if (*owner != own && !os::is_abandoned(path, static_cast<int>(*owner))) continue;
    std::error_code time_ec;
    // If the time cannot be read, the call gives the smallest time, so the file sorts as the
    // oldest.
    found.push_back({std::filesystem::last_write_time(path, time_ec), path});
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.written < b.written; });

  std::vector<LeftBehind> taken;
  int k = 0;
  for (const Found& f : found) {
    std::filesystem::path mine;
    do {
      mine = folder / os::path_from_utf8(file_stem(v) + '.' + std::to_string(own) + '-' +
                                         std::to_string(++k) + std::string(ending));
    } while (std::filesystem::exists(mine, ec));
    std::filesystem::rename(f.path, mine, ec);
    if (ec) continue;  // another station took it first
    LeftBehind left{mine, {}};
    // A file that cannot be read still joins the result, without rows and with its problem set.
    if (const std::optional<std::string> text = read_all(mine, left.read.problem))
      left.read = read_recovery(*text, v, user);
    taken.push_back(std::move(left));
  }
  return taken;
}

}  // namespace motorlab
