// Any bytes as an experiment file: the reader gives an experiment or an error of one line that
// names the file, and an experiment it gives is one it can run (its factor not held, a fresh
// charge only on a fresh-charge base) and writes back to a file that reads to the same text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "variants/experiment_file.h"

namespace motorlab {
namespace {

using fuzz::require;

void check(std::string_view text) {
  std::shared_ptr<const Variant> v;
  try {
    v = read_experiment(text, "fuzz.toml");
  } catch (const ExperimentFileError& e) {
    const std::string_view message = e.what();
    require(message.starts_with("fuzz.toml"), "an error names the file");
    require(message.find('\n') == std::string_view::npos, "in one line");
    require(e.line() >= 0, "a line is counted from 1");
    return;
  }
  require(v != nullptr, "an experiment or an error");
  require(!v->held.has(v->factor), "the factor is not held");
  const bool fresh = v->response == Response::fresh_charge || v->plotted == Plotted::fresh_charge;
  require(!fresh || is_fresh_charge(v->family()), "a fresh charge only on its bases");
  require(!v->useful_range.known() || v->useful_range.lowest < v->useful_range.highest,
          "a useful range is ordered");
  const std::string written = experiment_text(*v);
  const std::string again = experiment_text(*read_experiment(written, "fuzz.toml"));
  require(again == written, "what it writes reads back to itself");
}

}  // namespace
}  // namespace motorlab

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  motorlab::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
