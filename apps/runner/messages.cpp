/*
 * Words the runner's failures on stderr and hands back a bool, which the commands turn into their
 * exit status. The helpers throw nothing on purpose for a failed output: they print one line and
 * return false.
 */
#include "apps/runner/messages.h"

#include <exception>
#include <new>
#include <optional>

namespace motorlab {

std::string in_quotes(std::string_view text) {
  std::string q = "'";
  q.append(text);
  q += '\'';
  return q;
}

bool open_output(OutputFile& file, std::string_view path, std::string_view what,
                 std::ostream& err) {
  if (file.open(path)) return true;
  return cannot_write(file, path, what, err);
}

// Reads the reason from `file`, so call it after the failed open or commit. The constant false
// lets a caller report and fail in one statement, as open_output does.
bool cannot_write(const OutputFile& file, std::string_view path, std::string_view what,
                  std::ostream& err) {
  err << "motorlab: cannot write the " << what << " file " << in_quotes(path) << ": "
      << file.error() << "\n";
  return false;
}

bool written(std::ostream& output, std::string_view what, std::ostream& err) {
  // Buffered text may fail only when flushed, so the state is tested afterwards; an earlier
  // failure still shows, because stream error bits stay set.
  output.flush();
  if (output) return true;
  err << "motorlab: the " << what << " could not be written\n";
  return false;
}

bool pictures_ready(std::ostream& err) {
  const std::optional<std::string> problem = picture_module_problem();
  if (problem) err << "motorlab: no pictures can be drawn: " << *problem << "\n";
  return !problem;
}

bool picture_written(std::string_view path, const ChartPicture& picture, std::string_view what,
                     std::ostream& err) {
  try {
    write_chart_picture(path, picture);
    // Must precede the std::exception handler, which would otherwise catch bad_alloc too.
    return true;
  } catch (const std::bad_alloc&) {
    err << "motorlab: the " << what << " " << in_quotes(path)
        << " could not be drawn: too large for the memory available\n";
    return false;
  } catch (const std::exception& e) {
    err << "motorlab: the " << what << " " << in_quotes(path)
        << " could not be written: " << e.what() << "\n";
    return false;
  }
}

}  // namespace motorlab
