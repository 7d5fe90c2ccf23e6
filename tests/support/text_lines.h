// A text's lines, without their line ends: what a test compares a program's output by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace motorlab::testing {

inline std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace motorlab::testing
