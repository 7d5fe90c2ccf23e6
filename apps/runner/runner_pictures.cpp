// What the pictures of every build share, with Qt or without.
#include "apps/runner/runner_pictures.h"

#include <algorithm>
#include <cctype>

namespace motorlab {

bool is_picture_name(std::string_view path) {
  const auto ends_with = [&](std::string_view suffix) {
    // The strict comparison refuses a bare ".svg" and keeps the subtraction below inside the path.
    return path.size() > suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(), [](char a, char b) {
             // Only the path's character is lowered, so suffixes must be lower case; the cast
             // keeps negative chars out of tolower.
             return std::tolower(static_cast<unsigned char>(b)) == a;
           });
  };
  return ends_with(".svg") || ends_with(".png");
}

bool is_png_name(std::string_view path) {
  // Checked first, since it guarantees at least five characters for the index: "a.PNG" gives 'P',
  // "a.svg" gives 's'.
  return is_picture_name(path) &&
         std::tolower(static_cast<unsigned char>(path[path.size() - 3])) == 'p';
}

bool is_pdf_name(std::string_view path) {
  constexpr std::string_view suffix = ".pdf";
  // A name of just ".pdf" is refused too.
  return path.size() > suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(b)) == a;
         });
}

}  // namespace motorlab
