// The whole state of a run, step by step: what the runner's --states writes and its indicator
// diagram draws. An observer of the run, so the run gives the same bits with it as without.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "run/run_driver.h"
#include "run/trace_csv.h"

namespace motorlab {

// One row of the state trace, in the model's own SI units.
struct StateRow {
  real time_s = 0;
  real phi_deg = 0;        // accumulated crank angle
  real phi_cycle_deg = 0;  // within the cycle, 0 at the firing top dead centre
  real volume_m3 = 0;
  real pressure_pa = 0;
  real temp_k = 0;
  real density_kg_m3 = 0;
  real mass_kg = 0;  // density * volume
  real omega_rad_s = 0;
  real g_in_kg_s = 0, g_in_back_kg_s = 0, g_exh_back_kg_s = 0, g_exh_kg_s = 0;
  real intake_lift_m = 0, exhaust_lift_m = 0;
  real heat_release_w = 0;
  real burned_fraction = 0;  // of the cycle's fuel
  real wall_heat_w = 0, radiation_w = 0;
  real friction_n = 0;  // piston friction force, rings and skirt
};

// The CSV's column names with their units, in the order of StateRow.
inline constexpr std::array<std::string_view, 20> state_columns = {
    "time_s",           "crank_angle_deg",  "cycle_angle_deg",
    "volume_m3",        "pressure_Pa",      "temperature_K",
    "density_kg_m3",    "gas_mass_kg",      "crank_speed_rad_s",
    "intake_in_kg_s",   "intake_back_kg_s", "exhaust_back_kg_s",
    "exhaust_out_kg_s", "intake_lift_m",    "exhaust_lift_m",
    "heat_release_W",   "burned_fraction",  "wall_heat_W",
    "radiation_heat_W", "friction_force_N"};

// The row of the model's current state.
StateRow state_row(const Model& m);

// Keeps a row for the initial state and one after every step.
class StateTrace final : public RunObserver {
 public:
  void run_started(const Model& m) override;
  void fresh_charge_booked(const Model&) override {}
  void step_done(const Model& m) override;

  const std::vector<StateRow>& rows() const { return rows_; }

 private:
  std::vector<StateRow> rows_;
};

// The column header and one line per row, numbers with `digits` significant digits.
void write_state_csv(std::ostream& csv, const StateTrace& trace, int digits,
                     CsvStyle style = point_csv);

// The states of the last cycle that the run went through whole, from the last state at or
// before its start to the first at or past its end; empty when there is none.
std::vector<StateRow> last_complete_cycle(const std::vector<StateRow>& rows);

}  // namespace motorlab
