// What users see of whole runs, computed the one way the stored values were and are checked:
// the cycle report at 21 digits, the chart's points and a sweep's rows. The bless program prints
// these into tests/apps/stored_reports.h; the tests compare them with it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/runner/runner_cli.h"
#include "numeric/number_text.h"
#include "run/cycle_report.h"
#include "run/run_driver.h"
#include "variants/variants.h"

namespace motorlab::reports {

// One default run per family.
inline constexpr std::string_view family_stations[] = {"motorlab-1", "motorlab-3", "motorlab-5",
                                                       "motorlab-8"};

// The sweep whose grid and rows are held bit for bit: a grid whose interior values depend on
// the order of the spacing's operations in their last bits.
struct SweepCase {
  std::string_view station, from, to;
  int count;
};
inline constexpr SweepCase stored_sweep{"motorlab-8", "0.005", "0.06", 13};

// A point of the chart, and the cycle angle of the state it was taken at.
struct ChartPoint {
  double x, y;
  real cycle_deg;
};

// The chart and the cycle report of one run.
class Watched final : public RunWindow, public RunObserver {
 public:
  void set_start_enabled(bool) override {}
  void clear_results() override { points.clear(); }
  void add_chart_point(double x, double y) override { points.push_back({x, y, cycle_deg_}); }
  void append_response(const std::string&) override {}
  void process_pending_messages() override {}

  void run_started(const Model& m) override { report.run_started(m); }
  void fresh_charge_booked(const Model& m) override { report.fresh_charge_booked(m); }
  void step_done(const Model& m) override {
    report.step_done(m);
    cycle_deg_ = m.phi_cycle * (180.0L / std::numbers::pi_v<real>);
  }

  std::vector<ChartPoint> points;
  CycleReport report;

 private:
  real cycle_deg_ = 0;
};

struct DefaultRun {
  std::string cycles_csv;  // the cycle report's CSV at 21 digits
  std::vector<ChartPoint> points;
};

inline DefaultRun default_run(std::string_view name) {
  const Variant& v = *find_variant(name);
  Model m;
  Watched watched;
  run_experiment(m, v, v.default_factor_text, NumberFormat{','}, watched, watched);
  std::ostringstream csv;
  write_cycle_csv(csv, watched.report, 21);
  return {csv.str(), watched.points};
}

// FNV-1a over the bits of every point's x and y, in order.
inline std::uint64_t checksum(const std::vector<ChartPoint>& points) {
  std::uint64_t h = 14695981039346656037u;
  for (const ChartPoint& p : points) {
    for (double d : {p.x, p.y}) {
      unsigned char bytes[sizeof d];
      std::memcpy(bytes, &d, sizeof d);
      for (unsigned char b : bytes)
        h = (h ^ b) * 1099511628211u;
    }
  }
  return h;
}

// The points kept by value: the first, every 50th, the last, and every one taken between 718
// and 719 degrees of the cycle, where the bookkeeping is about to close it.
inline bool kept(const std::vector<ChartPoint>& points, std::size_t i) {
  return i % 50 == 0 || i + 1 == points.size() ||
         (points[i].cycle_deg > 718.0L && points[i].cycle_deg < 719.0L);
}

// The grid values of the stored sweep at 21 digits, and its rows (factor, response at 21
// digits, error) as the runner writes them.
inline std::vector<std::string> sweep_grid_texts() {
  const NumberFormat point{'.'};
  std::vector<std::string> texts;
  for (real x : sweep_grid(parse_real(stored_sweep.from, point), parse_real(stored_sweep.to, point),
                           stored_sweep.count))
    texts.push_back(format_real(x, point, 21));
  return texts;
}

inline std::vector<std::string> sweep_rows() {
  const std::string count = std::to_string(stored_sweep.count);
  const std::vector<std::string_view> args = {"sweep",
                                              stored_sweep.station,
                                              stored_sweep.from,
                                              stored_sweep.to,
                                              count,
                                              "--digits",
                                              "21",
                                              "--jobs",
                                              "2"};
  std::ostringstream out, err;
  run_command_line(args, out, err, false);
  std::vector<std::string> rows;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') rows.push_back(line);
  return rows;
}

}  // namespace motorlab::reports
