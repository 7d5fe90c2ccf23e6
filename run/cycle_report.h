// What each engine cycle of a run did, and whether the energy of the cylinder gas adds up.
//
// Cycle k spans the accumulated crank angle from (k-1)*720 to k*720 degrees, angle 0 of a cycle
// being the firing top dead centre; the first cycle starts where the run does, at 1.22 rad
// (69.9 degrees). A step belongs to the cycle its start state lies in, so a cycle ends with the
// first state at or past its end angle, and the last one with the run.
//
// The integrals are sums over the steps, from what the model computes at the state after each
// step (and at the initial state): trapezoidal sums of the rates, but two terms are integrated
// exactly from the states at the ends of each step, because they change too fast within one
// (see step_done).
//
// Energy balance. With m = rho V and the model's u = cv(T) T, the temperature equation is
//   m cv dT/dt = (h_in - u) g_in + (h_exh - u) g_exh_back - (h_cyl - u) (g_in_back + g_exh)
//                + dq_comb - dq_wall - dq_rad - p dV/dt,
// and the density equation gives dm/dt = g_in + g_exh_back - g_in_back - g_exh. So
//   d(m u)/dt = u dm/dt + m cv dT/dt + m T (dcv/dT) dT/dt
//             = h_in g_in + h_exh g_exh_back - h_cyl (g_in_back + g_exh)
//               + dq_comb - dq_wall - dq_rad - p dV/dt  +  m T (dcv/dT) dT/dt.
// The u dm/dt of the mass that comes and goes cancels the -u of each flow, leaving the
// enthalpies. The last term is the one the temperature equation leaves out: it takes
// d(m cv T)/dt as if cv were constant. The residual of a cycle, the change of m u less the
// integrals of the other terms, is that term plus the integration error; the report gives the
// term's integral beside it. Nearly all of the integration error is the Runge-Kutta step's in
// the one step where combustion starts: the heat release rate leaps from 0 to near its highest
// within it, which a fixed step integrates to within about a third of the step's heat.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "model/func.h"
#include "run/run_driver.h"
#include "run/trace_csv.h"

namespace motorlab {

struct CycleRow {
  int cycle = 0;        // 1 for the cycle the run starts in
  int steps = 0;        // integration steps in the cycle
  real start_deg = 0;   // accumulated crank angle of the first state, degrees
  real end_deg = 0;     // and of the last
  real duration_s = 0;  // steps * step

  std::optional<real> fresh_charge_kg;  // booked by the bookkeeping in this cycle
  real intake_net_kg = 0;               // integral of g_in - g_in_back
  real reference_charge_kg = 0;         // the swept volume's gas at p_intake and t_intake
  std::optional<real> mass_at_ivc_kg;   // rho V at the first state with the intake shut again

  // Highest values over the states after the cycle's steps, and the cycle angle (degrees) of
  // the state where each occurs.
  real p_max_pa = 0, p_max_deg = 0;
  real temp_max_k = 0, temp_max_deg = 0;

  real indicated_work_j = 0;  // integral of p dV/dt
  real q_comb_j = 0;          // heat released by combustion
  real q_wall_j = 0;          // convective loss to the walls
  real q_rad_j = 0;           // radiative loss
  real h_in_j = 0;            // enthalpy brought in: h_in g_in + h_exh g_exh_back
  real h_out_j = 0;           // enthalpy carried out: h_cyl (g_in_back + g_exh)
  real friction_work_j = 0;   // integral of f_fric * piston_speed, taken from the crank

  real omega_mean = 0;  // rad/s, crank angle turned over the time taken
  real omega_end = 0;   // rad/s, at the last state

  real energy_start_j = 0;  // m u at the first state
  real energy_end_j = 0;    // m u at the last state
  real cv_term_j = 0;       // integral of m T (dcv/dT) dT/dt
};

// The swept volume, piston area times the 0.08 m stroke, m3.
real swept_volume();
// Indicated mean effective pressure, Pa: indicated work over the swept volume.
real imep_pa(const CycleRow& row);
// Volumetric efficiency, 1: the cycle's net intake mass over the reference charge, the gas
// of the swept volume at the intake's pressure p_intake and temperature t_intake (the ambient
// 293 K), rho = p / (R T). The net intake mass is what the fresh-charge builds book as the fresh
// charge, and the fuel builds have it too.
real volumetric_efficiency(const CycleRow& row);
// Indicated efficiency, 1: indicated work over the heat in one cycle's fuel (fuel_heat_j).
real indicated_efficiency(const CycleRow& row, real fuel_heat_j);
// Indicated power, W: indicated work over the time the cycle took.
real indicated_power_w(const CycleRow& row);
real energy_change_j(const CycleRow& row);
// The terms of the temperature equation, integrated: Q_comb - Q_wall - Q_rad + H_in - H_out - W.
real energy_terms_j(const CycleRow& row);
real energy_residual_j(const CycleRow& row);  // change less terms
// The heat in one cycle's fuel, fuel_mass * 4.27e7 / 1.03 J, the scale of the residuals.
real fuel_heat_j(real fuel_mass_kg);

// The fraction of a cycle's fuel burned at a point of the combustion: 0 before the window, the
// Wiebe law's in it, and its value at the window's end after it.
real burned_fraction(const CombustionPhase& phase);

// Accumulates the rows while it watches a run. run_started begins afresh; a run that fails
// before its first evaluation (a factor text that is no number) starts nothing, and the rows
// are then those of the run before, if any: use one report per run.
class CycleReport final : public RunObserver {
 public:
  void run_started(const Model& m) override;
  void fresh_charge_booked(const Model& m) override;
  void step_done(const Model& m) override;

  // The cycles that have at least one step, in order.
  std::vector<CycleRow> rows() const;
  real fuel_heat_j() const { return fuel_heat_j_; }
  real initial_phi() const { return initial_phi_; }  // rad

 private:
  // What the report reads of one state: the rates it integrates and the values it keeps.
  struct Sample {
    real phi = 0, phi_cycle = 0, omega = 0, p_cyl = 0, temp = 0, mass = 0;
    bool intake_open = false;
    real u = 0;                    // J/kg
    real energy_j = 0;             // m u
    real theta = 0;                // rad, the combustion's window angle
    real burned = 0;               // burned fraction of the cycle's fuel
    real wall_w = 0, rad_w = 0;    // heat flows
    real h_in_w = 0, h_out_w = 0;  // enthalpy flows
    real piston_w = 0, friction_w = 0;
    real intake_net_kg_s = 0;
  };

  static Sample sample_of(const Model& m);
  void open_row(const Sample& start);

  std::vector<CycleRow> rows_;
  Sample last_;
  real step_s_ = 0;
  real fuel_heat_j_ = 0;
  real reference_charge_kg_ = 0;
  real initial_phi_ = 0;
};

// The rows as an aligned table for a terminal: what happened, then the energy balance.
void write_cycle_table(std::ostream& out, const CycleReport& report);

// The rows as CSV: one header line of column names with units, one line per cycle, numbers with
// `digits` significant digits; a value a cycle does not have is an empty field.
void write_cycle_csv(std::ostream& out, const CycleReport& report, int digits = 15,
                     CsvStyle style = point_csv);

// The column names of the CSV, in order.
std::vector<std::string_view> cycle_csv_columns();

// The columns as a reader of the CSV meets them, with their Russian titles.
std::vector<ColumnTitle> cycle_column_titles();

}  // namespace motorlab
