/*
 * Turns a name into an experiment, trying the station catalogue before reading a file, and
 * supplies the usage text and the station whose icon the window shows.
 */
#include "station/opening.h"

#include "station/os.h"
#include "station/texts.h"
#include "variants/experiment_file.h"

namespace motorlab {

std::shared_ptr<const Variant> open_experiment(const std::filesystem::path& file_or_station) {
  // The aliasing constructor with an empty owner makes a non-null pointer that deletes nothing.
  if (const Variant* row = find_variant(os::utf8_of(file_or_station)))
    return std::shared_ptr<const Variant>(std::shared_ptr<const Variant>{}, row);  // not owned
  return load_experiment(file_or_station);
}

std::string experiment_usage(std::string_view program) {
  return "Использование: " + std::string(program) +
         " ФАЙЛ.toml\n"
         "Открывает окно опыта, описанного в файле (или станции по её имени, например "
         "motorlab-8).\n"
         "usage: " +
         std::string(program) + " FILE.toml | STATION\n";
}

const Variant& icon_station(const Variant& v) {
  if (is_station(v)) return *find_variant(v.name);
  for (const Variant& row : catalogue()) {
    if (row.family() == v.family()) return row;
  }
  // No row shares the family: the first one stands in.
  return catalogue().front();
}

}  // namespace motorlab
