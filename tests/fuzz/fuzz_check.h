// What a fuzz target does when an input breaks a rule: stop at once, so that the fuzzer keeps
// the input and a replay fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace motorlab::fuzz {

inline void require(bool rule, const char* what) {
  if (rule) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace motorlab::fuzz
