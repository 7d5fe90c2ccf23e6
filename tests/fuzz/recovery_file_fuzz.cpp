// Any bytes as a station's journal recovery file: the reader never throws, says why wherever it
// stopped short, and the rows it gives come back the same through the file it would write.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "station/recovery.h"
#include "tests/fuzz/fuzz_check.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

using fuzz::require;

void check(std::string_view text) {
  const Variant& v = *find_variant("motorlab-8");
  for (const NumberFormat user : {NumberFormat{','}, NumberFormat{'.'}}) {
    const RecoveryRead read = read_recovery(text, v, user);
    const RecoveryRead again = read_recovery(recovery_text(v, read.rows, user), v, user);
    require(again.problem.empty(), "a file this station writes reads whole");
    require(again.rows == read.rows, "its rows come back the same");
    if (read.problem.empty()) require(!text.empty() && text.back() == '\n', "a whole file ends");
  }
}

}  // namespace
}  // namespace motorlab

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  motorlab::check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
