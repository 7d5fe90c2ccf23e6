// What the runner tells its user on stderr: usage errors, and outputs that could not be written.
// Every message is one line that starts with "motorlab: ".
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "apps/runner/runner_pictures.h"
#include "station/output_file.h"

namespace motorlab {

// A command line that asks for nothing the runner can do; what() is the one-line message.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 'text', as every message quotes what the user wrote.
std::string in_quotes(std::string_view text);

// Opens `file` for the output `what` ("trace", "states"), or says that it cannot.
bool open_output(OutputFile& file, std::string_view path, std::string_view what, std::ostream& err);
// Says why `file` could not be opened or committed; false.
bool cannot_write(const OutputFile& file, std::string_view path, std::string_view what,
                  std::ostream& err);

// Whether everything written to `output` arrived; says so when not.
bool written(std::ostream& output, std::string_view what, std::ostream& err);

// Whether the pictures a command is about to draw can be drawn at all (the picture module
// loads); says why not. A command asks before its run, so that a missing module costs no run.
bool pictures_ready(std::ostream& err);

// Draws `picture` into `path`, or says why it could not.
bool picture_written(std::string_view path, const ChartPicture& picture, std::string_view what,
                     std::ostream& err);

}  // namespace motorlab
