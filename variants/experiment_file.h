// Experiment files: a station's experiment written out as TOML, and experiments of one's own read
// from such a file (a base station, inputs held at other values, the factor, the response, the
// plotted quantity and the window's texts).
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "variants/variants.h"

namespace motorlab {

// A file that does not describe an experiment. what() names the file, the line and the key:
// "load.toml:7: factor.input: 'torque' is not an input (omega, load_torque, ...)".
class ExperimentFileError : public std::runtime_error {
 public:
  ExperimentFileError(const std::string& message, int line, std::string key)
      : std::runtime_error(message), line_(line), key_(std::move(key)) {}
  int line() const { return line_; }               // 1-based; 0 where the file has none
  const std::string& key() const { return key_; }  // dotted, "factor.input"; empty if none

 private:
  int line_;
  std::string key_;
};

// The experiment the text describes; `origin` names it in messages and gives the experiment's
// name (its stem). The Variant's texts live as long as the returned pointer.
std::shared_ptr<const Variant> read_experiment(std::string_view text, std::string_view origin);
std::shared_ptr<const Variant> load_experiment(const std::filesystem::path& file);

// The experiment as a file that reads back to the same experiment, bit for bit.
std::string experiment_text(const Variant& v);

// A station's name ("motorlab-8") or an experiment file's path: the catalogue's row (not owned)
// or the file's experiment; nullptr for a name that is neither a station nor a file.
std::shared_ptr<const Variant> find_experiment(std::string_view station_or_file);

}  // namespace motorlab
