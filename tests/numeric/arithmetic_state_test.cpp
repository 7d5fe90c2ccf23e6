// A run computes in a known arithmetic state whatever the process left in the x87 control word:
// a library that switched to 53-bit precision or another rounding mode cannot change a bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "model/data.h"
#include "run/run_driver.h"
#include "variants/variants.h"

namespace motorlab {
namespace {

std::uint16_t control_word() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
void set_control_word(std::uint16_t cw) {
  asm volatile("fldcw %0" : : "m"(cw));
}

struct Outcome {
  real response;
  State state;
};

Outcome default_run() {
  const Variant& v = *find_variant("motorlab-8");
  Model m;
  NoWindow window;
  const real response = run_experiment(m, v, v.default_factor_text, {','}, window);
  return {response, m.state};
}

TEST(ArithmeticState, ARunGivesTheSameBitsWhateverPrecisionAndRoundingItStartsFrom) {
  const std::uint16_t saved = control_word();
  const Outcome reference = default_run();
  const struct {
    const char* what;
    std::uint16_t precision_rounding;  // bits 8-9 precision, 10-11 rounding
  } states[] = {{"53-bit precision, rounding upward", 0x0200 | 0x0800},
                {"24-bit precision, rounding toward zero", 0x0000 | 0x0C00},
                {"64-bit precision, rounding downward", 0x0300 | 0x0400}};
  for (const auto& s : states) {
    SCOPED_TRACE(s.what);
    set_control_word(static_cast<std::uint16_t>((saved & ~0x0F00) | s.precision_rounding));
    const Outcome o = default_run();
    // The run leaves round to nearest and 64 bits, exception masks untouched.
    EXPECT_EQ(control_word(), static_cast<std::uint16_t>((saved & ~0x0F00) | 0x0300));
    set_control_word(saved);
    EXPECT_EQ(bits_of(o.response), bits_of(reference.response));
    for (std::size_t i = 0; i < State::size(); ++i)
      EXPECT_EQ(bits_of(o.state[i]), bits_of(reference.state[i])) << "state " << i;
  }
}

// The runner's own arithmetic (a sweep's grid) and its threads, which on Windows start with
// 53-bit precision whatever the thread that made them had.
TEST(ArithmeticState, ASweepGivesTheSameRowsWhateverTheProcessStartsFrom) {
  const std::uint16_t saved = control_word();
  const auto sweep = [] {
    const std::vector<std::string_view> args = {"sweep",  "motorlab-8", "0.0301",   "0.0407", "7",
                                                "--jobs", "3",          "--digits", "21"};
    std::ostringstream out, err;
    EXPECT_EQ(run_command_line(args, out, err, false), exit_ok) << err.str();
    return out.str();
  };
  const std::string reference = sweep();
  set_control_word(static_cast<std::uint16_t>((saved & ~0x0F00) | 0x0200 | 0x0C00));
  const std::string rows = sweep();
  set_control_word(saved);
  EXPECT_EQ(rows, reference);
}

}  // namespace
}  // namespace motorlab
