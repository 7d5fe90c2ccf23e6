/*
 * Reads an experiment from TOML text into a Variant and writes a Variant back as such text.
 * Reading starts from a copy of a catalogue station and overwrites only what the file states, so a
 * short file is a complete experiment. The Reader checks the kind, range and unit of each entry
 * and turns a bad one into an ExperimentFileError with its line and key. The finished Variant
 * views texts that are kept beside it in a Holder, and the shared pointer given out owns both.
 * Writing finds the station again by its model options and spells numbers so that they read back
 * to the same bits.
 */
#include "variants/experiment_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>

#include "numeric/number_text.h"

// Errors come back as values, so that a bad file is one more return path and the library needs
// nothing of the build's exception settings; the library is used header-only in this one file.
#define TOML_EXCEPTIONS 0
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

namespace motorlab {
namespace {

// Numbers in an experiment file have a decimal point, whatever a station's field shows; both
// reading and writing use this format.
constexpr NumberFormat file_format{'.'};
constexpr NumberFormat catalogue_format{','};

// Larger files are not experiments; the limit keeps a device or a huge file from being read whole.
constexpr std::size_t file_size_limit = 1 << 20;

// Window positions and widths are design pixels; beyond these the window system cannot place them.
constexpr std::int64_t position_limit = 32767;

// These lists are both the check and the text of the "unknown key" message. A new key must be
// added here as well as where it is read, or the file is refused before the key is looked at.
constexpr std::string_view root_keys[] = {"station",  "inputs", "factor",
                                          "response", "chart",  "window"};
constexpr std::string_view factor_keys[] = {"input", "default", "lowest", "highest", "limit"};
constexpr std::string_view quantity_keys[] = {"quantity"};
constexpr std::string_view window_keys[] = {"caption",
                                            "left",
                                            "top",
                                            "factor_caption",
                                            "factor_label_left",
                                            "factor_label_width",
                                            "response_caption",
                                            "response_label_width",
                                            "chart_title",
                                            "left_axis_title",
                                            "colour"};

// The experiment's texts, which its Variant views.
struct Holder {
  // The variant's string views may point at the strings below, so a Holder must not be copied or
  // moved once they are set: the views would still point into the old object. It is created in
  // place by make_shared for that reason.
  Variant variant;
  std::string name, caption, factor_caption, default_factor_text, response_caption, chart_title,
      left_axis_title;
};

template <class Names>
std::string listed(const Names& names) {
  std::string s;
  for (const auto& n : names) {
    if (!s.empty()) s += ", ";
    s.append(n);
  }
  return s;
}

// A line feed becomes \x0A. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable;
// without the cast to unsigned they could be negative as char and count as control characters.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      constexpr char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Stricter than ==: +0 and -0 compare equal as numbers but differ here in the sign bit.
bool same_bits(real a, real b) {
  return std::memcmp(&a, &b, 10) == 0;  // the 80 bits; the padding is not the value's
}

// The shortest text that reads back to `value`, without an exponent where more digits spare it
// ("10", not "1e+01").
std::string exact_text(real value) {
  // For 10, one digit gives "1e+01", which reads back and is remembered; two digits give "10",
  // which has no exponent and is returned. For 0.12 the first try, "0.1", reads back to another
  // value and is skipped. 1e+30 would need 31 digits to lose its exponent, so the remembered text
  // is the result. The value must be finite, because parse_real throws on the spelling of an
  // infinity or a NaN.
  std::string shortest;
  for (int digits = 1; digits <= 21; ++digits) {
    std::string text = format_real(value, file_format, digits);
    if (!same_bits(parse_real(text, file_format), value)) continue;
    if (shortest.empty()) shortest = text;
    if (text.find('e') == std::string::npos) return text;
  }
  return shortest;
}

// The name must be that of an input, as the result of the search is dereferenced unchecked.
// read_experiment calls this only for keys that only_known has let through.
const InputInfo& input_named(std::string_view name) {
  return *find_input(name);
}

// Typed access to the parsed file. An absent entry comes back as nullptr or an empty optional, so
// the caller decides whether it is required; an entry of the wrong kind throws. Only a view of the
// origin is kept, so its text must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view origin) : origin_(origin) {}

  // The message is one line: a control character the file has in a key or a text is shown as
  // its escape.
  [[noreturn]] void fail(int line, const std::string& key, const std::string& what) const {
    std::string message(origin_);
    if (line > 0) message += ":" + std::to_string(line);
    message += ": ";
    if (!key.empty()) message += key + ": ";
    throw ExperimentFileError(printable(message + what), line, printable(key));
  }
  [[noreturn]] void fail(const toml::node& at, const std::string& key,
                         const std::string& what) const {
    fail(line_of(at), key, what);
  }

  static int line_of(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

  // Every key of `table` is one of `known`.
  template <class Names>
  void only_known(const toml::table& table, const std::string& prefix, const Names& known,
                  std::string_view whose) const {
    // The error carries the line of the key itself, not of its value. toml++ keeps a table sorted
    // by key, so with several unknown keys the first in that order is reported, not the first in
    // the file.
    for (const auto& [key, value] : table) {
      if (std::find(std::begin(known), std::end(known), key.str()) == std::end(known)) {
        fail(static_cast<int>(key.source().begin.line), prefix + std::string(key.str()),
             "unknown key; " + std::string(whose) + " has " + listed(known));
      }
    }
  }

  // A missing section is no error, but a key of that name with another kind of value, like factor
  // = 1, is.
  const toml::table* table(const toml::table& root, std::string_view name) const {
    const toml::node* n = root.get(name);
    if (n == nullptr) return nullptr;
    if (!n->is_table()) fail(*n, std::string(name), "wants a table, [" + std::string(name) + "]");
    return n->as_table();
  }

  const std::string* text(const toml::table* t, std::string_view section, std::string_view name,
                          std::string_view example) const {
    // A null table counts as an absent key, so callers can pass an optional section without
    // testing it first. The pointer returned leads into the parsed tree and is good only as long
    // as that tree.
    if (t == nullptr) return nullptr;
    const toml::node* n = t->get(name);
    if (n == nullptr) return nullptr;
    const std::string key = dotted(section, name);
    if (!n->is_string()) fail(*n, key, "wants a text in quotes, like " + std::string(example));
    const std::string& s = n->as_string()->get();
    // One line, as every text of the window is; a control character would show as nothing.
    for (unsigned char c : s) {
      // Tabs are refused too, being below 0x20. The loop variable is unsigned so that the bytes of
      // Cyrillic letters are not taken for control characters.
      if (c < 0x20 || c == 0x7f) fail(*n, key, "a text of one line, without control characters");
    }
    return &s;
  }

  // The limits must fit an int, as they do for window positions, since the value is narrowed at
  // the end. A TOML float such as 10.0 is refused even though its value is whole.
  std::optional<int> whole(const toml::table* t, std::string_view section, std::string_view name,
                           std::int64_t lowest, std::int64_t highest) const {
    if (t == nullptr) return std::nullopt;
    const toml::node* n = t->get(name);
    if (n == nullptr) return std::nullopt;
    const std::string key = dotted(section, name);
    const std::string range = " from " + std::to_string(lowest) + " to " + std::to_string(highest);
    if (!n->is_integer()) fail(*n, key, "wants a whole number" + range);
    const std::int64_t v = n->as_integer()->get();
    if (v < lowest || v > highest) {
      fail(*n, key, std::to_string(v) + " is out of range: a whole number" + range);
    }
    return static_cast<int>(v);
  }

  // A number with its unit, "0.12 MPa"; returns the number's text, in the file's format.
  std::string number_text(const toml::node& n, const std::string& key,
                          std::string_view unit) const {
    // The text is cut at its first blank, so "5 N m" gives the number "5" and the unit "N m", with
    // the blank inside the unit kept. "0.12MPa" has no blank, leaves the unit empty and is
    // reported as having none. The unit must match exactly; nothing is converted.
    const std::string example = "\"1 " + std::string(unit) + "\"";
    if (!n.is_string()) {
      fail(n, key,
           "wants a number and its unit in quotes, like " + example +
               " (the number is read from its text, to the last bit)");
    }
    std::string_view s = n.as_string()->get();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
      s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
      s.remove_suffix(1);
    std::size_t space = 0;
    while (space < s.size() && !blank(s[space]))
      ++space;
    const std::string_view number = s.substr(0, space);
    std::string_view given = s.substr(space);
    while (!given.empty() && blank(given.front()))
      given.remove_prefix(1);
    if (given.empty())
      fail(n, key, "has no unit: write it in " + std::string(unit) + ", " + example);
    if (given != unit) {
      fail(n, key,
           "the unit " + in_quotes(given) + " is not this quantity's: write it in " +
               std::string(unit) + ", " + example);
    }
    // The value is dropped here: this is only the check that the text is a number, so that the
    // error gets the file's line and key. The text itself is returned because the factor's default
    // keeps the spelling the user gave it.
    try {
      parse_real(number, file_format);
    } catch (const ConversionError& e) {
      fail(n, key, e.what());
    }
    return std::string(number);
  }

  // Parses the text a second time, which cannot fail since number_text has already parsed the same
  // text in the same format.
  real number(const toml::node& n, const std::string& key, std::string_view unit) const {
    return parse_real(number_text(n, key, unit), file_format);
  }

  // Keys at the top of the file have an empty section and get no dot: "station", but
  // "factor.input".
  static std::string dotted(std::string_view section, std::string_view name) {
    return section.empty() ? std::string(name) : std::string(section) + "." + std::string(name);
  }

 private:
  std::string_view origin_;
};

// "runs/a.b.toml" gives "a.b": only the last extension goes. A leading dot is not taken for an
// extension, so ".toml" stays whole. The result views the origin, so the caller copies it.
std::string_view stem(std::string_view origin) {
  const std::size_t slash = origin.find_last_of("/\\");
  if (slash != std::string_view::npos) origin.remove_prefix(slash + 1);
  const std::size_t dot = origin.rfind('.');
  if (dot != std::string_view::npos && dot > 0) origin = origin.substr(0, dot);
  return origin;
}

// The stations that an error message offers when the fresh charge is asked for on a base that does
// not count it.
std::string fresh_charge_bases() {
  std::string s;
  for (const Variant& v : catalogue()) {
    if (!is_fresh_charge(v.family())) continue;
    if (!s.empty()) s += ", ";
    s.append(v.name);
  }
  return s;
}

// "#FF8000" is read in pairs at offsets 1, 3 and 5: FF is 15 * 16 + 15 = 255, 80 is 128 and 00 is
// 0. Two hexadecimal digits never exceed 255, so the narrowing loses nothing.
std::optional<Rgb> colour_of(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  std::array<std::uint8_t, 3> parts{};
  for (std::size_t i = 0; i < 3; ++i) {
    int v = 0;
    for (char c : s.substr(1 + 2 * i, 2)) {
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      v = v * 16 + digit;
    }
    parts[i] = static_cast<std::uint8_t>(v);
  }
  return Rgb{parts[0], parts[1], parts[2]};
}

// The station whose model options these are: the base of an experiment.
const Variant* base_of(const Variant& v) {
  // read_experiment changes the window, factor and held inputs but never the model options, so
  // those still identify the station. The numbers are compared bit for bit, and the first matching
  // row wins. A new station that agrees with an earlier one in all these fields would be written
  // under the earlier one's name.
  for (const Variant& row : catalogue()) {
    const ModelOptions& a = row.model;
    const ModelOptions& b = v.model;
    if (a.family == b.family && a.factor_valve == b.factor_valve &&
        same_bits(a.omega_initial, b.omega_initial) && same_bits(a.load_torque, b.load_torque) &&
        same_bits(a.diameter_default, b.diameter_default)) {
      return &row;
    }
  }
  return nullptr;
}

std::string toml_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      constexpr char hex[] = "0123456789ABCDEF";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string with_unit(std::string_view number, std::string_view unit) {
  return toml_string(std::string(number) + " " + std::string(unit));
}

}  // namespace

// The order of the steps matters. The station comes first, as it fills every field; the factor
// follows, since its unit governs the range and the held inputs may not include it. Response and
// chart are settled before the window, whose standard captions depend on them and whose own texts
// then replace those. The first error ends the reading with an exception, so no half-read
// experiment is returned.
std::shared_ptr<const Variant> read_experiment(std::string_view text, std::string_view origin) {
  const Reader r(origin);
  // This result owns the tree that all node, table and text pointers below lead into, so it has to
  // live until the function returns.
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    r.fail(static_cast<int>(e.source().begin.line), {},
           "not a TOML file: " + std::string(e.description()));
  }
  const toml::table& root = parsed.table();
  r.only_known(root, "", root_keys, "an experiment file");

  const toml::node* station = root.get("station");
  if (station == nullptr) {
    r.fail(1, "station",
           "missing: the station the experiment starts from, station = \"motorlab-8\"");
  }
  // The key is known to exist here and text() throws if it is not a string, so the pointer cannot
  // be null.
  const std::string* base_name = r.text(&root, "", "station", "\"motorlab-8\"");
  const Variant* base = find_variant(*base_name);
  if (base == nullptr) {
    std::string names;
    for (const Variant& v : catalogue())
      names += (names.empty() ? "" : ", ") + std::string(v.name);
    r.fail(*station, "station", "unknown station " + in_quotes(*base_name) + " (" + names + ")");
  }

  // The holder gets its final address before any view into it is made.
  auto holder = std::make_shared<Holder>();
  Variant& v = holder->variant;
  v = *base;
  holder->name = stem(origin);
  v.name = holder->name;

  // The factor.
  const toml::table* factor = r.table(root, "factor");
  const toml::node* factor_at = nullptr;
  if (factor != nullptr) {
    r.only_known(*factor, "factor.", factor_keys, "[factor]");
    const std::string* input = r.text(factor, "factor", "input", "\"load_torque\"");
    if (input == nullptr) {
      r.fail(Reader::line_of(*factor), "factor.input",
             "missing: the input the factor sets (" + listed([] {
               std::array<std::string_view, input_count> names{};
               for (std::size_t i = 0; i < input_count; ++i)
                 names[i] = inputs()[i].name;
               return names;
             }()) +
                 ")");
    }
    factor_at = factor->get("input");
    const InputInfo* in = find_input(*input);
    if (in == nullptr) {
      std::string names;
      for (const InputInfo& i : inputs())
        names += (names.empty() ? "" : ", ") + std::string(i.name);
      r.fail(*factor_at, "factor.input", in_quotes(*input) + " is not an input (" + names + ")");
    }
    v.factor = in->input;
  }
  // Compares with the station's factor, not with whether the file has a [factor] table: a file
  // that names the station's own factor keeps its default, range and caption.
  const bool own_factor = v.factor == base->factor;
  const std::string_view unit = info(v.factor).unit;
  if (const toml::node* d = factor ? factor->get("default") : nullptr) {
    std::string t = r.number_text(*d, "factor.default", unit);
    // experiment_text turns the comma back into a point when it writes the default.
    std::replace(t.begin(), t.end(), '.', ',');  // as a station's field shows it
    holder->default_factor_text = std::move(t);
    v.default_factor_text = holder->default_factor_text;
  } else if (!own_factor) {
    // The station's default belongs to another quantity, so the file must give one. The table
    // pointer is not null here, because only a [factor] table can have changed the factor.
    r.fail(Reader::line_of(*factor), "factor.default",
           "missing: the factor's value before the user types one, like \"1 " + std::string(unit) +
               "\"");
  }
  // The station's range and limit are in another quantity's unit. They are cleared before the
  // file's own bounds are read, or those would be lost.
  if (!own_factor) v.useful_range = UsefulRange{0, 0, 0};
  const toml::node* lowest = factor ? factor->get("lowest") : nullptr;
  const toml::node* highest = factor ? factor->get("highest") : nullptr;
  // One bound alone would be paired with the station's other bound, or with zero after a change of
  // factor.
  if ((lowest == nullptr) != (highest == nullptr)) {
    r.fail(*(lowest ? lowest : highest), lowest ? "factor.lowest" : "factor.highest",
           "the useful range wants both lowest and highest");
  }
  if (lowest != nullptr) {
    v.useful_range.lowest = r.number(*lowest, "factor.lowest", unit);
    v.useful_range.highest = r.number(*highest, "factor.highest", unit);
    // Equal bounds are refused as well.
    if (!(v.useful_range.lowest < v.useful_range.highest))
      r.fail(*highest, "factor.highest", "the useful range's highest is not above its lowest");
  }
  if (const toml::node* limit = factor ? factor->get("limit") : nullptr) {
    v.useful_range.geometric_limit = r.number(*limit, "factor.limit", unit);
    if (!(v.useful_range.geometric_limit > 0)) r.fail(*limit, "factor.limit", "is not positive");
  }
  // Checked on the merged range, since the file may give only the limit and keep the station's
  // bounds. With a highest of 0.05 from the station, a limit of "0.04 m" fails here; the file then
  // has no highest key to point at, so the error names the line of the table.
  if (v.useful_range.geometric_limit > 0 && v.useful_range.known() &&
      v.useful_range.highest > v.useful_range.geometric_limit) {
    r.fail(highest ? *highest : *factor, "factor.highest",
           "the useful range passes the geometric limit " +
               exact_text(v.useful_range.geometric_limit) + " " + std::string(unit));
  }

  // The inputs held.
  if (const toml::table* held = r.table(root, "inputs")) {
    std::array<std::string_view, input_count> names{};
    for (std::size_t i = 0; i < input_count; ++i)
      names[i] = inputs()[i].name;
    // Must come before the loop, which looks each key up without a test of its own.
    r.only_known(*held, "inputs.", names, "[inputs]");
    for (const auto& [key, value] : *held) {
      const InputInfo& in = input_named(key.str());
      const std::string dotted = "inputs." + std::string(key.str());
      if (in.input == v.factor) {
        r.fail(value, dotted,
               "is the factor: every run sets it (hold another input, or choose another factor)");
      }
      // The number is stored in the unit it was typed in, without conversion. Inputs the file does
      // not name keep what the station's row has.
      v.held.set(in.input, r.number(value, dotted, in.unit));
    }
  }

  // What the run answers and what the chart plots.
  const auto quantity = [&](std::string_view section, auto find, auto rows) -> const toml::node* {
    // Without the section the station's choice stands, but a section that is there must name a
    // quantity. The node is returned instead of the row, so that a later complaint can still point
    // at its line.
    const toml::table* t = r.table(root, section);
    if (t == nullptr) return nullptr;
    r.only_known(*t, std::string(section) + ".", quantity_keys, "[" + std::string(section) + "]");
    const std::string key = std::string(section) + ".quantity";
    const std::string* name = r.text(t, section, "quantity", "\"imep\"");
    if (name == nullptr) r.fail(Reader::line_of(*t), key, "missing: one of " + listed(rows()));
    if (find(*name) == nullptr) {
      r.fail(*t->get("quantity"), key, in_quotes(*name) + " is none of " + listed(rows()));
    }
    return t->get("quantity");
  };
  const auto response_names = [] {
    std::array<std::string_view, response_count> names{};
    for (std::size_t i = 0; i < response_count; ++i)
      names[i] = responses()[i].name;
    return names;
  };
  const auto plotted_names = [] {
    std::array<std::string_view, plotted_count> names{};
    for (std::size_t i = 0; i < plotted_count; ++i)
      names[i] = plotted_quantities()[i].name;
    return names;
  };
  if (const toml::node* q = quantity("response", find_response, response_names)) {
    // The name was found once already in quantity(), so neither the string nor the row can be
    // missing.
    v.response = find_response(q->as_string()->get())->response;
    if (v.response == Response::fresh_charge && !is_fresh_charge(base->family())) {
      r.fail(*q, "response.quantity",
             "the fresh charge is counted only on the bases " + fresh_charge_bases() + ", not on " +
                 std::string(base->name));
    }
  }
  if (const toml::node* q = quantity("chart", find_plotted, plotted_names)) {
    v.plotted = find_plotted(q->as_string()->get())->plotted;
    if (v.plotted == Plotted::fresh_charge && !is_fresh_charge(base->family())) {
      r.fail(*q, "chart.quantity",
             "the fresh charge is counted only on the bases " + fresh_charge_bases() + ", not on " +
                 std::string(base->name));
    }
  }

  // The window: the base's, but the table's texts for a factor, response or chart not the base's.
  if (!own_factor) v.factor_caption = info(v.factor).caption;
  // Naming the station's own response in the file changes nothing here, so its own wording of the
  // caption stays.
  if (v.response != base->response) v.response_caption = info(v.response).caption;
  if (v.plotted != base->plotted) {
    v.chart_title = info(v.plotted).chart_title;
    v.left_axis_title = info(v.plotted).axis_title;
  }
  const toml::table* window = r.table(root, "window");
  if (window != nullptr) r.only_known(*window, "window.", window_keys, "[window]");
  const auto own_text = [&](std::string_view name, std::string& keep, std::string_view& view) {
    if (const std::string* t = r.text(window, "window", name, "\"ДВС\"")) {
      // The text is copied into the holder before it is viewed; a view of the parsed string would
      // dangle once this function returns.
      keep = *t;
      view = keep;
    }
  };
  own_text("caption", holder->caption, v.caption);
  own_text("factor_caption", holder->factor_caption, v.factor_caption);
  own_text("response_caption", holder->response_caption, v.response_caption);
  own_text("chart_title", holder->chart_title, v.chart_title);
  own_text("left_axis_title", holder->left_axis_title, v.left_axis_title);
  const auto own_int = [&](std::string_view name, int& value, std::int64_t lowest) {
    // The test is for presence, not for the value, so a position of 0 is taken.
    if (auto n = r.whole(window, "window", name, lowest, position_limit)) value = *n;
  };
  // Only the window's position may be negative; label offsets and widths start at 0.
  own_int("left", v.left, -position_limit);
  own_int("top", v.top, -position_limit);
  own_int("factor_label_left", v.factor_label_left, 0);
  own_int("factor_label_width", v.factor_label_width, 0);
  own_int("response_label_width", v.response_label_width, 0);
  if (const std::string* c = r.text(window, "window", "colour", "\"#FF0000\"")) {
    const std::optional<Rgb> rgb = colour_of(*c);
    if (!rgb) {
      r.fail(*window->get("colour"), "window.colour",
             in_quotes(*c) +
                 " is not a colour: '#' and three hexadecimal pairs from 00 to FF, "
                 "red, green, blue, like \"#FF0000\"");
    }
    v.series_colour = *rgb;
  }
  // Points at the variant but shares ownership of the whole holder, so the viewed texts live as
  // long as the last copy of this pointer.
  return std::shared_ptr<const Variant>(holder, &holder->variant);
}

std::shared_ptr<const Variant> load_experiment(const std::filesystem::path& file) {
  // The path is turned into UTF-8 for the messages and the experiment's name, whatever encoding
  // the platform's paths have.
  const std::u8string utf8 = file.u8string();
  const std::string origin(utf8.begin(), utf8.end());
  const auto cannot = [&](const std::string& why) -> std::shared_ptr<const Variant> {
    throw ExperimentFileError(origin + ": cannot read the experiment: " + why, 0, {});
  };
  std::error_code ec;
  // Asked first because some systems let a folder be opened like a file and fail only at the read.
  // The error code keeps a missing file from throwing here; the open below reports it.
  if (std::filesystem::is_directory(file, ec)) return cannot("it is a folder");
  std::ifstream in(file, std::ios::binary);
  if (!in) return cannot(std::error_code(errno, std::generic_category()).message());
  // One byte more than allowed is asked for: a file of exactly 1,048,576 bytes passes, while a
  // larger one fills the buffer and is refused without being read further.
  std::string text(file_size_limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer sets the end and fail flags, which is the normal case, so only
  // bad() counts as an error.
  if (in.bad()) return cannot("the file could not be read");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > file_size_limit) return cannot("larger than 1 MiB, which no experiment is");
  return read_experiment(text, origin);
}

// The reverse of read_experiment. The window's entries are all written, including those equal to
// the station's, so the user sees everything that can be changed. A variant whose model options
// match no station cannot be written, as the file has to name one.
std::string experiment_text(const Variant& v) {
  const Variant* base = base_of(v);
  if (base == nullptr) throw std::invalid_argument("the experiment has no station for its base");
  const InputInfo& factor = info(v.factor);
  std::string out =
      "# A motorlab experiment: a station to start from, inputs held at other values than its\n"
      "# own, the factor, the response, the chart and the window. Numbers are written with their\n"
      "# units, in quotes.\n";
  out += "station = " + toml_string(base->name) + "\n\n";

  out += "# Inputs held at other values than the station's, each as \"NUMBER UNIT\":\n";
  for (const InputInfo& in : inputs()) {
    std::string name(in.name);
    // Pads to columns: the longest name has 11 characters and the longest unit 5, so at least one
    // blank follows each. resize would cut a longer one short, so a new input may need wider
    // columns.
    name.resize(12, ' ');
    std::string unit(in.unit);
    unit.resize(6, ' ');
    out += "#   " + name + unit + std::string(in.description) + "\n";
  }
  out += "[inputs]\n";
  for (const InputInfo& in : inputs()) {
    if (v.held.has(in.input))
      out += std::string(in.name) + " = " + with_unit(exact_text(v.held.value(in.input)), in.unit) +
             "\n";
  }

  // The default keeps its own spelling instead of going through exact_text: "1,50" is written as
  // "1.50".
  std::string default_text(v.default_factor_text);
  std::replace(default_text.begin(), default_text.end(), ',', '.');
  out += "\n[factor]\ninput = " + toml_string(factor.name) + "\n";
  out += "default = " + with_unit(default_text, factor.unit) + "\n";
  // Both bounds are written or neither, as the reader refuses one alone.
  if (v.useful_range.known()) {
    out += "lowest = " + with_unit(exact_text(v.useful_range.lowest), factor.unit) + "\n";
    out += "highest = " + with_unit(exact_text(v.useful_range.highest), factor.unit) + "\n";
  }
  // Zero means that there is no limit; it is left out because the reader accepts only a positive
  // one.
  if (v.useful_range.geometric_limit != 0)
    out += "limit = " + with_unit(exact_text(v.useful_range.geometric_limit), factor.unit) + "\n";

  out += "\n[response]\nquantity = " + toml_string(info(v.response).name) + "\n";
  out += "\n[chart]\nquantity = " + toml_string(info(v.plotted).name) + "\n";

  constexpr char hex[] = "0123456789ABCDEF";
  std::string colour = "#";
  // The high half of each byte comes first, as colour_of reads it: 255, 128, 0 gives "#FF8000".
  for (std::uint8_t c : {v.series_colour.red, v.series_colour.green, v.series_colour.blue}) {
    colour += hex[c >> 4];
    colour += hex[c & 15];
  }
  out += "\n[window]\n";
  out += "caption = " + toml_string(v.caption) + "\n";
  out += "left = " + std::to_string(v.left) + "\n";
  out += "top = " + std::to_string(v.top) + "\n";
  out += "factor_caption = " + toml_string(v.factor_caption) + "\n";
  out += "factor_label_left = " + std::to_string(v.factor_label_left) + "\n";
  out += "factor_label_width = " + std::to_string(v.factor_label_width) + "\n";
  out += "response_caption = " + toml_string(v.response_caption) + "\n";
  out += "response_label_width = " + std::to_string(v.response_label_width) + "\n";
  out += "chart_title = " + toml_string(v.chart_title) + "\n";
  out += "left_axis_title = " + toml_string(v.left_axis_title) + "\n";
  out += "colour = " + toml_string(colour) + "\n";
  return out;
}

std::shared_ptr<const Variant> find_experiment(std::string_view station_or_file) {
  // A station's name goes before a file of the same name; such a file can still be reached with a
  // folder in front, as in "./motorlab-8".
  if (const Variant* row = find_variant(station_or_file)) {
    return std::shared_ptr<const Variant>(std::shared_ptr<const Variant>{}, row);  // not owned
  }
  // The bytes are declared to be UTF-8, as a path made from plain char would be read in the
  // system's code page on Windows.
  const std::filesystem::path file(std::u8string_view(
      reinterpret_cast<const char8_t*>(station_or_file.data()), station_or_file.size()));
  std::error_code ec;
  // nullptr means neither a station nor an existing file. A file that exists but is no valid
  // experiment throws from load_experiment instead.
  if (station_or_file.empty() || !std::filesystem::exists(file, ec)) return nullptr;
  return load_experiment(file);
}

}  // namespace motorlab
