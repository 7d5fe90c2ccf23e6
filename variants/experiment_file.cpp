#include "variants/experiment_file.h"

namespace motorlab {

// Only the stations for now: reading files comes next.
std::shared_ptr<const Variant> read_experiment(std::string_view, std::string_view origin) {
  throw ExperimentFileError(std::string(origin) + ": experiment files cannot be read yet", 0, {});
}

std::shared_ptr<const Variant> load_experiment(const std::filesystem::path& file) {
  return read_experiment({}, file.string());
}

std::string experiment_text(const Variant&) {
  return {};
}

std::shared_ptr<const Variant> find_experiment(std::string_view station_or_file) {
  if (const Variant* row = find_variant(station_or_file)) {
    return std::shared_ptr<const Variant>(std::shared_ptr<const Variant>{}, row);  // not owned
  }
  return nullptr;
}

}  // namespace motorlab
