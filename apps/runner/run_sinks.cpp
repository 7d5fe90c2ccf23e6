/*
 * Turns the record of one run into its outputs: CSV text, a cycle table, or a chart description
 * that the caller has drawn. run_one finds the writer through writer_of and calls whichever of its
 * two functions is set. The writers take digits, number style and axes from the command held in
 * the record. The cycle and state writers read what observers gathered during the run, so those
 * must have been attached before it started.
 */
#include "apps/runner/run_sinks.h"

#include <algorithm>
#include <iterator>

#include "numeric/number_text.h"
#include "run/trace_csv.h"

namespace motorlab {
namespace {

void write_trace_csv(std::ostream& csv, const RunRecord& r) {
  write_trace(csv, r.station, r.factor_shown, r.window.points, r.command.digits, r.command.csv);
}

void write_states_csv(std::ostream& csv, const RunRecord& r) {
  write_run_heading(csv, r.station, r.factor_shown, r.command.csv);
  write_comment(csv,
                "one row for the initial state and one after every step; angles from the "
                "crank angle 0 of the firing top dead centre",
                r.command.csv);
  write_state_csv(csv, r.states, r.command.digits, r.command.csv);
}

void write_cycles_csv(std::ostream& csv, const RunRecord& r) {
  const CsvStyle style = r.command.csv;
  const int digits = r.command.digits;
  write_run_heading(csv, r.station, r.factor_shown, style);
  // The numbers inside these comment lines are formatted in the CSV's own style, so their decimal
  // separator matches the rows below.
  write_comment(csv,
                "cycle k spans the crank angle from (k-1)*720 to k*720 deg and cycle 1 starts "
                "at the initial " +
                    format_real(r.report.initial_phi(), style.numbers, digits) +
                    " rad; each ends with the first step at or past its end",
                style);
  write_comment(
      csv,
      "fuel heat per cycle: " + format_real(r.report.fuel_heat_j(), style.numbers, digits) +
          " J (the scale of the residual percentages and of the indicated efficiency)",
      style);
  write_comment(csv,
                "volumetric efficiency: net intake mass over the gas of the swept volume at the "
                "intake's pressure and 293 K",
                style);
  write_cycle_csv(csv, r.report, digits, style);
}

void write_cycles_table(std::ostream& out, const RunRecord& r) {
  // The blank line sets the table apart from the response printed before it; after a failed run no
  // response line was printed.
  if (!r.failure) out << "\n";
  write_cycle_table(out, r.report);
  // The last row may cover only part of a cycle, which the note tells the reader. The check for
  // rows guards back() when the run failed before the first one.
  if (r.failure && !r.report.rows().empty()) {
    out << "The run failed in cycle " << r.report.rows().back().cycle
        << "; its row ends where the run did.\n";
  }
}

// The title of a column of the states in another unit: "Объём цилиндра, м³" -> "Объём цилиндра,
// см³".
std::string state_title_in(std::string_view column, std::string_view unit) {
  // Cuts at the last comma and space, so earlier commas in a title survive. A title without that
  // separator is kept whole, since substr then takes everything, and the unit is appended.
  const std::string_view title = state_columns[state_column(column)].title;
  return std::string(title.substr(0, title.rfind(", "))) + ", " + std::string(unit);
}

ChartPicture run_chart(const RunRecord& r) {
  ChartPicture p;
  p.look = &r.station;
  p.title = std::string(r.station.chart_title);
  p.x_title = std::string(trace_columns[0].title(r.station));
  p.y_title = std::string(trace_columns[1].title(r.station));
  // A lone curve gets an empty name, as in plot with a single input file.
  p.curves.push_back({"", r.window.points});
  p.labels = r.command.csv.numbers;
  return p;
}

// Pressure in MPa against volume in cm3, the units a student reads the diagram in.
ChartPicture indicator_diagram(const RunRecord& r) {
  constexpr std::size_t angle = state_column("crank angle"), volume = state_column("volume"),
                        pressure = state_column("pressure");
  const std::vector<StateRow> cycle = last_complete_cycle(r.states.rows());
  // run_one catches this, reports that the picture could not be drawn, goes on with the remaining
  // ones and exits with exit_run_failed.
  if (cycle.empty()) throw ChartPictureError("the run has no complete cycle to draw");
  ChartPicture p;
  p.look = &r.station;
  // The number comes from the angle of the cycle's last row, cut to a whole: at 720 degrees per
  // cycle, 1440.5 gives 2.0007 and so cycle 2. This relies on that row lying at or past the
  // cycle's end; just short of it, the number would be one too low.
  p.title = std::string("Индикаторная диаграмма: ") + std::string(r.station.caption) + ", цикл " +
            std::to_string(static_cast<int>(cycle.back()[angle] / degrees_per_cycle));
  p.x_title = state_title_in("volume", "см³");
  p.y_title = state_title_in("pressure", "МПа");
  Curve curve;
  curve.points.reserve(cycle.size());
  // Scales m³ to cm³ and Pa to MPa before narrowing to double: 0.0005 m³ becomes 500 and 2500000
  // Pa becomes 2.5. The factors must agree with the units put into the axis titles above.
  for (const StateRow& s : cycle)
    curve.points.emplace_back(static_cast<double>(s[volume] * 1e6L),
                              static_cast<double>(s[pressure] / 1e6L));
  p.curves.push_back(std::move(curve));
  p.log_axes = r.command.log_axes;
  p.labels = r.command.csv.numbers;
  return p;
}

// Each row sets exactly one of the two functions, text or picture, and run_one tells the kinds
// apart by which is null. The quoted name appears in its messages.
constexpr SinkWriter sink_writers[] = {
    {Sink::trace, "trace", write_trace_csv, nullptr},
    {Sink::states, "states", write_states_csv, nullptr},
    {Sink::cycles_csv, "cycles", write_cycles_csv, nullptr},
    {Sink::cycles_table, "cycle table", write_cycles_table, nullptr},
    {Sink::plot, "chart picture", nullptr, run_chart},
    {Sink::pv, "indicator diagram", nullptr, indicator_diagram},
};

}  // namespace

// The search result is dereferenced directly, so a new Sink value needs its row in sink_writers.
// The reference stays valid for the whole program, as the table is static.
const SinkWriter& writer_of(Sink sink) {
  return *std::find_if(std::begin(sink_writers), std::end(sink_writers),
                       [sink](const SinkWriter& w) { return w.sink == sink; });
}

}  // namespace motorlab
