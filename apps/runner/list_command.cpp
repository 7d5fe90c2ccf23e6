// `motorlab list`, `motorlab help [STATION]` and `motorlab experiment STATION`: the stations, the
// usage with them, a station's help and its experiment as a file.
#include <iomanip>

#include "apps/runner/commands.h"
#include "apps/runner/messages.h"
#include "apps/runner/runner_pictures.h"
#include "station/help.h"
#include "variants/experiment_file.h"

namespace motorlab {

std::string factor_text_for(const Variant& v, std::optional<std::string_view> factor, int digits) {
  if (factor) return std::string(*factor);
  return format_real(parse_real(v.default_factor_text, catalogue_format), cli_format, digits);
}

int list_stations(std::ostream& out) {
  for (const Variant& v : catalogue()) {
    const QuantityInfo factor = factor_info(v);
    const QuantityInfo response = response_info(v);
    out << std::left << std::setw(12) << v.name << factor.name << " [" << factor.unit
        << "], default " << factor_text_for(v, std::nullopt, 15) << " -> " << response.name << " ["
        << response.unit << "]\n";
  }
  return exit_ok;
}

int help(const HelpCommand& command, std::ostream& out) {
  // The station's own help, with the comma the stations' texts have.
  if (command.station != nullptr) {
    out << help_text(*command.station, catalogue_format);
    return exit_ok;
  }
  out << usage_text();
  if (!pictures_available()) out << "\nThis motorlab was built without Qt: it draws no pictures.\n";
  out << "\nStations (FACTOR [its unit] -> response [its unit]):\n";
  return list_stations(out);
}

int experiment(const ExperimentCommand& command, std::ostream& out, std::ostream& err) {
  const std::string text = experiment_text(*command.station);
  if (!command.output) {
    out << text;
    return written(out, "experiment", err) ? exit_ok : exit_run_failed;
  }
  OutputFile file;
  if (!open_output(file, *command.output, "experiment", err)) return exit_run_failed;
  file.stream() << text;
  if (!file.commit())
    return cannot_write(file, *command.output, "experiment", err), exit_run_failed;
  return exit_ok;
}

}  // namespace motorlab
