// Prints tests/apps/stored_reports.h: what users see of one default run per family and of one
// sweep, as this build computes it. Re-bless only for a change that moves them on purpose, and
// say why in the commit:
//   build/release/tests/motorlab_bless_reports > tests/apps/stored_reports.h
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/run/report_runs.h"

namespace {

std::string hex(double d) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", d);
  return buffer;
}

}  // namespace

int main() {
  using namespace motorlab;
  using namespace motorlab::reports;
  std::cout
      << "// What users see of whole runs, held to the last bit: the cycle report at 21 digits\n"
         "// and the chart of one default run per family, and the grid and rows of one sweep.\n"
         "// Generated; do not edit. Re-bless only for a change that moves them on purpose, in a\n"
         "// commit that says why:\n"
         "//   build/release/tests/motorlab_bless_reports > tests/apps/stored_reports.h\n"
         "#pragma once\n\n"
         "// clang-format off\n"
         "#include <cstddef>\n#include <cstdint>\n#include <string_view>\n\n"
         "namespace motorlab::stored {\n\n"
         "struct StoredPoint {\n  std::size_t index;\n  double x, y;\n};\n\n"
         "struct StoredRun {\n  std::string_view station;\n  std::string_view cycles_csv;\n"
         "  std::size_t points;\n  std::uint64_t checksum;  // reports::checksum of all points\n"
         "  const StoredPoint* kept;  // reports::kept points\n  std::size_t kept_count;\n};\n\n";
  std::string runs;
  for (std::string_view name : family_stations) {
    const DefaultRun run = default_run(name);
    std::string id(name);
    for (char& c : id)
      if (c == '-') c = '_';
    std::cout << "inline constexpr StoredPoint " << id << "_points[] = {\n";
    std::size_t kept_count = 0;
    for (std::size_t i = 0; i < run.points.size(); ++i) {
      if (!kept(run.points, i)) continue;
      std::cout << "    {" << i << ", " << hex(run.points[i].x) << ", " << hex(run.points[i].y)
                << "},\n";
      ++kept_count;
    }
    std::cout << "};\n\n";
    runs += "    {\"" + std::string(name) + "\",\n     R\"(" + run.cycles_csv + ")\",\n     " +
            std::to_string(run.points.size()) + ", " + std::to_string(checksum(run.points)) +
            "u, " + id + "_points, " + std::to_string(kept_count) + "},\n";
  }
  std::cout << "inline constexpr StoredRun runs[] = {\n" << runs << "};\n\n";
  std::cout << "// sweep " << stored_sweep.station << " " << stored_sweep.from << " "
            << stored_sweep.to << " " << stored_sweep.count << " --digits 21\n";
  std::cout << "inline constexpr std::string_view sweep_grid[] = {\n";
  for (const std::string& t : sweep_grid_texts())
    std::cout << "    \"" << t << "\",\n";
  std::cout << "};\ninline constexpr std::string_view sweep_rows[] = {\n";
  for (const std::string& r : sweep_rows())
    std::cout << "    \"" << r << "\",\n";
  std::cout << "};\n\n}  // namespace motorlab::stored\n// clang-format on\n";
  return 0;
}
