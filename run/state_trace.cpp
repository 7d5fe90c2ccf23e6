#include "run/state_trace.h"

#include <cmath>

#include "model/func.h"
#include "numeric/number_text.h"
#include "run/cycle_report.h"
#include "run/run_driver.h"

namespace motorlab {

StateRow state_row(const Model& m) {
  const State& s = m.state;
  StateRow r;
  r.time_s = m.run_time;
  r.phi_deg = s.phi * degrees_per_radian;
  r.phi_cycle_deg = m.phi_cycle * degrees_per_radian;
  r.volume_m3 = m.v_cyl;
  r.pressure_pa = m.p_cyl;
  r.temp_k = s.temp;
  r.density_kg_m3 = s.rho;
  r.mass_kg = s.rho * m.v_cyl;
  r.omega_rad_s = s.omega;
  r.g_in_kg_s = m.g_in;
  r.g_in_back_kg_s = m.g_in_back;
  r.g_exh_back_kg_s = m.g_exh_back;
  r.g_exh_kg_s = m.g_exh;
  r.intake_lift_m = intake_lift(m.phi_cycle);
  r.exhaust_lift_m = exhaust_lift(m.phi_cycle);
  r.heat_release_w = m.dq_comb;
  r.burned_fraction = burned_fraction(combustion_phase(m.phi_cycle));
  r.wall_heat_w = m.dq_wall;
  r.radiation_w = m.dq_rad;
  r.friction_n = m.f_fric;
  return r;
}

void StateTrace::run_started(const Model& m) {
  rows_.clear();
  rows_.push_back(state_row(m));
}

void StateTrace::step_done(const Model& m) {
  rows_.push_back(state_row(m));
}

void write_state_csv(std::ostream& csv, const StateTrace& trace, int digits, CsvStyle style) {
  const char sep = style.field_separator;
  for (std::size_t i = 0; i < state_columns.size(); ++i)
    csv << (i == 0 ? "" : std::string(1, sep)) << state_columns[i];
  csv << '\n';
  const auto number = [&](real x) { return format_real(x, style.numbers, digits); };
  for (const StateRow& r : trace.rows()) {
    const real values[] = {r.time_s,          r.phi_deg,       r.phi_cycle_deg,  r.volume_m3,
                           r.pressure_pa,     r.temp_k,        r.density_kg_m3,  r.mass_kg,
                           r.omega_rad_s,     r.g_in_kg_s,     r.g_in_back_kg_s, r.g_exh_back_kg_s,
                           r.g_exh_kg_s,      r.intake_lift_m, r.exhaust_lift_m, r.heat_release_w,
                           r.burned_fraction, r.wall_heat_w,   r.radiation_w,    r.friction_n};
    static_assert(std::size(values) == state_columns.size());
    std::string line;
    for (std::size_t i = 0; i < std::size(values); ++i) {
      if (i > 0) line += sep;
      line += number(values[i]);
    }
    csv << line << '\n';
  }
}

std::vector<StateRow> last_complete_cycle(const std::vector<StateRow>& rows) {
  if (rows.empty()) return {};
  // Cycle k spans (k-1)*720 to k*720 degrees; the run has gone through it whole when it has a
  // state at or before its start and one at or past its end.
  const real first = rows.front().phi_deg, last = rows.back().phi_deg;
  const real k = std::floor(last / degrees_per_cycle);
  for (real cycle = k; cycle >= 1; --cycle) {
    const real start = (cycle - 1) * degrees_per_cycle, end = cycle * degrees_per_cycle;
    if (first > start) break;
    std::size_t from = 0, to = rows.size() - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].phi_deg <= start) from = i;
      if (rows[i].phi_deg >= end) {
        to = i;
        break;
      }
    }
    if (rows[to].phi_deg < end) continue;
    return {rows.begin() + static_cast<std::ptrdiff_t>(from),
            rows.begin() + static_cast<std::ptrdiff_t>(to) + 1};
  }
  return {};
}

}  // namespace motorlab
