// The outputs of one run: what the run gave, and a writer for each sink (CSV files, the cycle
// table, pictures).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "apps/runner/runner_pictures.h"
#include "run/cycle_report.h"
#include "run/run_driver.h"
#include "run/state_trace.h"

namespace motorlab {

// What one run gave, and what its sinks need to write it.
struct RunRecord {
  const Variant& station;
  std::string factor_shown;  // as the user gave it, or the station's default at --digits
  const RunCommand& command;
  PointsWindow window;
  CycleReport report;
  StateTrace states;
  std::optional<std::string> failure;
  std::string response_text;
};

// Each sink and its writer: CSV sinks write a stream (a file or stdout), pictures a file. The
// cycle table has a CSV writer, but it writes on stdout after the response.
struct SinkWriter {
  Sink sink;
  std::string_view what;  // in messages: "the <what> could not be written"
  void (*csv)(std::ostream&, const RunRecord&);
  ChartPicture (*picture)(const RunRecord&);
};

const SinkWriter& writer_of(Sink sink);

}  // namespace motorlab
