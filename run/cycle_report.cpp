/*
 * Turns a run of the engine model into one row of totals per engine cycle and prints those rows as
 * text tables or CSV. The observer calls must start with run_started, which opens the first row;
 * each step_done then reduces the model to a sample, adds the step between the previous sample and
 * this one to the newest row, and keeps the sample for the next step. Bookings of fresh charge
 * arrive separately and are matched to a row by cycle number. The writers work on the finished
 * rows through one shared column table, so the printed tables, the CSV and the lists of column
 * names agree in content and order.
 */
#include "run/cycle_report.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "model/func.h"
#include "numeric/crmath.h"
#include "numeric/number_text.h"

namespace motorlab {
namespace {

// Cycles count from 1: 69.9 degrees truncates to 0 and gives cycle 1, exactly 720 gives cycle 2.
// Truncation goes toward zero, so the numbering holds only for angles that are not negative.
int cycle_of(real phi) {
  return static_cast<int>(truncl(phi * degrees_per_radian / degrees_per_cycle)) + 1;
}

// The integral of cv dT from t0 to t1 by Simpson's rule, exact for the model's cubic cv.
real cv_integral(real t0, real t1) {
  // The result is signed: when the gas cools, t1 lies below t0 and the integral is negative, and
  // equal temperatures give 0. step_done relies on that sign.
  return (t1 - t0) / 6.0L *
         (specific_heat_cv(t0) + 4.0L * specific_heat_cv((t0 + t1) / 2.0L) + specific_heat_cv(t1));
}

}  // namespace

// The value past the window is 1 - exp(-wiebe_c), short of 1, so the heat booked for a complete
// combustion is slightly less than the fuel's heat. `unburned` is read only while the phase is
// burning.
real burned_fraction(const CombustionPhase& phase) {
  if (phase.burning) return 1.0L - phase.unburned;
  return phase.theta > combustion_end ? 1.0L - crmath::exp(-wiebe_c) : 0.0L;
}

// Besides the state itself this reads quantities the model derives from it, such as p_cyl, u_cyl
// and the flows, so the model must have been evaluated at that same state before the call.
// Otherwise the energy and the rates of a sample would belong to different moments.
CycleReport::Sample CycleReport::sample_of(const Model& m) {
  const State& s = m.state;
  const CombustionPhase combustion = combustion_phase(m.phi_cycle);
  Sample x;
  x.phi = s.phi;
  x.phi_cycle = m.phi_cycle;
  x.omega = s.omega;
  x.p_cyl = m.p_cyl;
  x.temp = s.temp;
  x.mass = s.rho * m.v_cyl;
  // Only open or shut is kept, because step_done looks for the change from one sample to the next
  // and not for the area.
  x.intake_open = intake_valve_area(m) > 0.0L;
  x.u = m.u_cyl;
  x.energy_j = x.mass * m.u_cyl;
  x.theta = combustion.theta;
  x.burned = burned_fraction(combustion);
  x.wall_w = m.dq_wall;
  x.rad_w = m.dq_rad;
  x.h_in_w = m.h_in * m.g_in + m.h_exh * m.g_exh_back;
  x.h_out_w = m.h_cyl * (m.g_in_back + m.g_exh);
  x.piston_w = m.p_cyl * piston_area * m.piston_speed;
  x.friction_w = m.f_fric * m.piston_speed;
  x.intake_net_kg_s = m.g_in - m.g_in_back;
  return x;
}

real swept_volume() {
  return piston_area * stroke;
}

real imep_pa(const CycleRow& row) {
  return row.indicated_work_j / swept_volume();
}

real volumetric_efficiency(const CycleRow& row) {
  return row.intake_net_kg / row.reference_charge_kg;
}

real indicated_efficiency(const CycleRow& row, real fuel_heat_j) {
  return row.indicated_work_j / fuel_heat_j;
}

// The duration is 0 until a row has its first step. CycleReport::rows leaves such rows out, so
// rows taken from there can be divided.
real indicated_power_w(const CycleRow& row) {
  return row.indicated_work_j / row.duration_s;
}

real energy_change_j(const CycleRow& row) {
  return row.energy_end_j - row.energy_start_j;
}

// Losses, outflow and work are stored positive when they leave the gas, hence the minus signs.
// Friction work is no term here, since it is taken from the crank and not from the gas.
real energy_terms_j(const CycleRow& row) {
  return row.q_comb_j - row.q_wall_j - row.q_rad_j + row.h_in_j - row.h_out_j -
         row.indicated_work_j;
}

real energy_residual_j(const CycleRow& row) {
  return energy_change_j(row) - energy_terms_j(row);
}

real fuel_heat_j(real fuel_mass_kg) {
  return fuel_mass_kg * lower_heating_value / heat_divisor;
}

// ---- Watching the run -------------------------------------------------------------------------

void CycleReport::run_started(const Model& m) {
  rows_.clear();
  step_s_ = m.step;
  // The qualification is needed: inside the class the plain name finds the member function without
  // arguments, which hides the free function.
  fuel_heat_j_ = motorlab::fuel_heat_j(m.fuel_mass);
  // The density p / (R T) at the intake times the swept volume. It has to be set before open_row,
  // which copies it into the row.
  reference_charge_kg_ = m.p_intake / (r_gas * m.t_intake) * swept_volume();
  initial_phi_ = m.state.phi;
  last_ = sample_of(m);
  // From here on rows_ is never empty during the run, which fresh_charge_booked and step_done
  // depend on when they take the newest row.
  open_row(last_);
}

// The starting sample is also the last sample of the row before, so one row's end angle and energy
// are the next row's start. No angle or energy is lost between rows, and the energy changes of
// successive rows add up to that of the whole run.
void CycleReport::open_row(const Sample& start) {
  CycleRow row;
  row.cycle = cycle_of(start.phi);
  row.start_deg = start.phi * degrees_per_radian;
  row.end_deg = row.start_deg;
  row.energy_start_j = start.energy_j;
  row.energy_end_j = start.energy_j;
  row.reference_charge_kg = reference_charge_kg_;
  rows_.push_back(row);
}

// The booking closes the cycle whose angle has just passed 719 degrees: the model's own cycle
// count, with its 720 degrees of 4 * 3.141593 rad. That count can lag the one in exact degrees
// by a step at a cycle's very end, and then the booking belongs to the row before the last.
// Two bookings in one row (a lag at both of its ends) are added up.
void CycleReport::fresh_charge_booked(const Model& m) {
  // An example of the lag: 12.566371 rad is just past 720 degrees and so cycle 2 for cycle_of, but
  // still below the 12.566372 rad of the model's period, which gives cycle 1 here.
  const int cycle = static_cast<int>(truncl(m.state.phi / cycle_period)) + 1;
  // The search goes backwards because the wanted row is the newest or close to it.
  auto row = std::find_if(rows_.rbegin(), rows_.rend(),
                          [cycle](const CycleRow& r) { return r.cycle == cycle; });
  // With no row of that number the booking goes to the newest one; rend() itself must not be
  // dereferenced.
  if (row == rows_.rend()) row = rows_.rbegin();
  // The value stays empty until a first booking, so a cycle without one can be told from a cycle
  // that booked 0.
  row->fresh_charge_kg = row->fresh_charge_kg.value_or(0.0L) + m.fresh_charge;
}

void CycleReport::step_done(const Model& m) {
  const Sample now = sample_of(m);
  // The step's start state decides. A step from 719.9 to 720.1 degrees still counts in cycle 1,
  // which then ends at 720.1, and the next call opens cycle 2 from that same state. This must come
  // before the reference to the row is taken, because push_back may move the rows.
  if (cycle_of(last_.phi) != rows_.back().cycle) open_row(last_);
  CycleRow& row = rows_.back();
  const real h = step_s_;
  // The mean of a rate at both ends of the step times its length: 100 W and 300 W over 0.001 s
  // give 0.2 J. The member pointer picks the rate.
  const auto trapezoid = [&](real Sample::*rate) { return (last_.*rate + now.*rate) / 2.0L * h; };

  // Has to be read before the count goes up. It makes the maxima start from the row's first state
  // after a step instead of from the fields' initial 0.
  const bool first = row.steps == 0;
  row.steps += 1;
  // A product, so that rounding errors do not pile up as they would in a running sum.
  row.duration_s = row.steps * h;
  row.end_deg = now.phi * degrees_per_radian;
  row.intake_net_kg += trapezoid(&Sample::intake_net_kg_s);
  // Only the first change from open to shut within the row counts. A cycle in which the valve does
  // not close, such as one cut short by the run's end, keeps no value.
  if (last_.intake_open && !now.intake_open && !row.mass_at_ivc_kg) row.mass_at_ivc_kg = now.mass;
  // The strict comparison keeps the earliest of equal maxima, together with its angle.
  if (first || now.p_cyl > row.p_max_pa) {
    row.p_max_pa = now.p_cyl;
    row.p_max_deg = now.phi_cycle * degrees_per_radian;
  }
  if (first || now.temp > row.temp_max_k) {
    row.temp_max_k = now.temp;
    row.temp_max_deg = now.phi_cycle * degrees_per_radian;
  }
  row.indicated_work_j += trapezoid(&Sample::piston_w);
  // The heat release rate leaps from 0 to its highest within the step where combustion starts,
  // where a trapezoid would miss up to half a step of it; the heat released is the fuel's heat
  // times the change of the burned fraction, whatever the speed. The window angle falls back
  // only at 180 degrees, far outside the window.
  if (now.theta >= last_.theta) row.q_comb_j += fuel_heat_j_ * (now.burned - last_.burned);
  row.q_wall_j += trapezoid(&Sample::wall_w);
  row.q_rad_j += trapezoid(&Sample::rad_w);
  row.h_in_j += trapezoid(&Sample::h_in_w);
  row.h_out_j += trapezoid(&Sample::h_out_w);
  row.friction_work_j += trapezoid(&Sample::friction_w);
  // With u = cv T, T dcv/dT dT = du - cv dT: exact per step while the mass stays, as it does
  // from the intake's closing through the whole combustion to the exhaust's opening, where
  // dT/dt leaps with the heat release as well.
  row.cv_term_j +=
      (last_.mass + now.mass) / 2.0L * ((now.u - last_.u) - cv_integral(last_.temp, now.temp));
  // Taken from the angle covered, not from averaged speeds: 720 degrees in 0.05 s is 12.566 /
  // 0.05, about 251.3 rad/s.
  row.omega_mean = (row.end_deg - row.start_deg) / degrees_per_radian / row.duration_s;
  row.omega_end = now.omega;
  row.energy_end_j = now.energy_j;
  // Must stay last, as everything above compares the new sample with the old one.
  last_ = now;
}

// Only the row opened by run_started can be without a step, when the run ends before completing
// one; later rows are opened by the very step that fills them.
std::vector<CycleRow> CycleReport::rows() const {
  std::vector<CycleRow> rows;
  std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(rows),
               [](const CycleRow& r) { return r.steps > 0; });
  return rows;
}

// ---- Writing it -------------------------------------------------------------------------------

namespace {

// One column of the report: its CSV name (with its unit), the Russian title of an axis that shows
// it, its two heading lines in the table (name and unit), the decimals it is shown with there, the
// table it belongs to (-1: every table) and its value in a row.
struct Column {
  std::string_view csv;
  std::string_view title;
  std::string_view heading, unit;
  int decimals;
  int table;
  // A plain function pointer, which lambdas without captures convert to, so the table can be
  // constexpr. An empty result means the cycle has no such value. The second argument serves the
  // columns that are relative to the fuel's heat.
  std::optional<real> (*value)(const CycleRow&, real fuel_heat_j);
};

using Value = std::optional<real>;

// The order here is the order of the columns in both the tables and the CSV, and a new entry shows
// up in each of them. Headings may repeat ("at", "residual"), but the CSV names are distinct. Each
// value is converted to the unit its name states.
constexpr Column columns[] = {
    {"cycle", "Цикл", "cycle", "", 0, -1, [](const CycleRow& r, real) -> Value { return r.cycle; }},
    {"from_deg", "Угол начала цикла, град", "from", "deg", 1, 0,
     [](const CycleRow& r, real) -> Value { return r.start_deg; }},
    {"to_deg", "Угол конца цикла, град", "to", "deg", 1, 0,
     [](const CycleRow& r, real) -> Value { return r.end_deg; }},
    {"fresh_charge_g", "Свежий заряд цикла, г", "fresh", "g", 4, 0,
     [](const CycleRow& r, real) -> Value {
       if (!r.fresh_charge_kg) return {};
       return *r.fresh_charge_kg * 1000.0L;
     }},
    {"intake_net_g", "Масса, поступившая через впускной клапан (нетто), г", "intake", "g", 4, 0,
     [](const CycleRow& r, real) -> Value { return r.intake_net_kg * 1000.0L; }},
    {"mass_at_ivc_g", "Масса газа после закрытия впускного клапана, г", "m_ivc", "g", 4, 0,
     [](const CycleRow& r, real) -> Value {
       if (!r.mass_at_ivc_kg) return {};
       return *r.mass_at_ivc_kg * 1000.0L;
     }},
    {"volumetric_efficiency", "Коэффициент наполнения", "eta_v", "", 4, 0,
     [](const CycleRow& r, real) -> Value { return volumetric_efficiency(r); }},
    {"p_max_MPa", "Максимальное давление, МПа", "p_max", "MPa", 3, 0,
     [](const CycleRow& r, real) -> Value { return r.p_max_pa / 1000000.0L; }},
    {"p_max_at_deg", "Угол максимального давления, град", "at", "deg", 1, 0,
     [](const CycleRow& r, real) -> Value { return r.p_max_deg; }},
    {"temp_max_K", "Максимальная температура, К", "T_max", "K", 1, 0,
     [](const CycleRow& r, real) -> Value { return r.temp_max_k; }},
    {"temp_max_at_deg", "Угол максимальной температуры, град", "at", "deg", 1, 0,
     [](const CycleRow& r, real) -> Value { return r.temp_max_deg; }},
    {"omega_mean_rad_s", "Средняя угловая скорость вала, рад/с", "mean_omega", "rad/s", 2, 0,
     [](const CycleRow& r, real) -> Value { return r.omega_mean; }},
    {"omega_end_rad_s", "Угловая скорость вала в конце цикла, рад/с", "end_omega", "rad/s", 2, 0,
     [](const CycleRow& r, real) -> Value { return r.omega_end; }},
    {"indicated_work_J", "Индикаторная работа, Дж", "W_ind", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.indicated_work_j; }},
    {"imep_MPa", "Среднее индикаторное давление, МПа", "IMEP", "MPa", 4, 1,
     [](const CycleRow& r, real) -> Value { return imep_pa(r) / 1000000.0L; }},
    {"indicated_efficiency", "Индикаторный КПД", "eta_i", "", 4, 1,
     [](const CycleRow& r, real fuel) -> Value { return indicated_efficiency(r, fuel); }},
    {"indicated_power_kW", "Индикаторная мощность, кВт", "P_ind", "kW", 3, 1,
     [](const CycleRow& r, real) -> Value { return indicated_power_w(r) / 1000.0L; }},
    {"q_comb_J", "Теплота, выделившаяся при сгорании, Дж", "Q_comb", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.q_comb_j; }},
    {"q_wall_J", "Теплоотдача в стенки, Дж", "Q_wall", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.q_wall_j; }},
    {"q_rad_J", "Лучистый теплообмен, Дж", "Q_rad", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.q_rad_j; }},
    {"h_in_J", "Энтальпия поступившего газа, Дж", "H_in", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.h_in_j; }},
    {"h_out_J", "Энтальпия ушедшего газа, Дж", "H_out", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.h_out_j; }},
    {"friction_work_J", "Работа трения, Дж", "W_fric", "J", 2, 1,
     [](const CycleRow& r, real) -> Value { return r.friction_work_j; }},
    {"energy_change_J", "Изменение внутренней энергии газа, Дж", "dU", "J", 3, 2,
     [](const CycleRow& r, real) -> Value { return energy_change_j(r); }},
    {"energy_terms_J", "Сумма членов баланса, Дж", "terms", "J", 3, 2,
     [](const CycleRow& r, real) -> Value { return energy_terms_j(r); }},
    {"residual_J", "Невязка баланса, Дж", "residual", "J", 3, 2,
     [](const CycleRow& r, real) -> Value { return energy_residual_j(r); }},
    {"residual_pct_of_fuel_heat", "Невязка баланса, % теплоты топлива", "residual", "%", 3, 2,
     [](const CycleRow& r, real fuel) -> Value { return energy_residual_j(r) / fuel * 100.0L; }},
    {"cv_term_J", "Вклад зависимости cv от T, Дж", "cv term", "J", 3, 2,
     [](const CycleRow& r, real) -> Value { return r.cv_term_j; }},
    {"residual_less_cv_term_pct_of_fuel_heat", "Невязка за вычетом вклада cv(T), % теплоты топлива",
     "rest", "%", 4, 2,
     [](const CycleRow& r, real fuel) -> Value {
       // What remains is the integration error: a residual of 5 J with a cv term of 4 J and 1000 J
       // of fuel heat gives 0.1%.
       return (energy_residual_j(r) - r.cv_term_j) / fuel * 100.0L;
     }},
};

// Indexed by Column::table, so a table number other than -1 needs a title here.
constexpr std::string_view table_titles[] = {
    "What each cycle did",
    "Work and heat of the gas, J per cycle",
    "Energy balance of the gas: dU = terms + residual",
};

std::string fixed(real value, int decimals) {
  std::string text = format_fixed(value, decimals);
  // Text made up only of "-", "0" and "." is a rounded zero. The count erased is the comparison's
  // result, 1 for a leading minus and 0 otherwise: -0.001 at two decimals becomes "0.00", while
  // "-0.50" keeps its sign.
  if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-');  // -0.00
  return text;
}

// All cells are turned into text before anything is written, because a column's width is known
// only once its longest cell is.
void write_table(std::ostream& out, int table, std::span<const CycleRow> rows, real fuel_heat) {
  std::vector<const Column*> shown;
  for (const Column& c : columns)
    if (c.table == -1 || c.table == table) shown.push_back(&c);

  std::vector<std::vector<std::string>> cells(rows.size());
  std::vector<std::size_t> widths;
  // Widths are counted in bytes, which matches the characters shown only while headings and units
  // stay ASCII; the Cyrillic titles are not used here.
  for (const Column* c : shown)
    widths.push_back(std::max(c->heading.size(), c->unit.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const Value v = shown[i]->value(rows[r], fuel_heat);
      cells[r].push_back(v ? fixed(*v, shown[i]->decimals) : "-");
      widths[i] = std::max(widths[i], cells[r].back().size());
    }
  }
  const auto line = [&](auto&& text_of) {
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // The copy into a string lets the callback return either a string_view (headings, units) or
      // a string (cells).
      const std::string cell(text_of(i));
      // Aligns to the right, with two spaces between columns. A cell of 3 characters in a column 6
      // wide gets 3 + 2 spaces, or 3 in the first column. The unsigned subtraction cannot wrap,
      // since the width is at least that of its longest cell.
      text.append(widths[i] - cell.size() + (i == 0 ? 0 : 2), ' ');
      text += cell;
    }
    out << text << '\n';
  };
  out << table_titles[table] << '\n';
  line([&](std::size_t i) { return shown[i]->heading; });
  line([&](std::size_t i) { return shown[i]->unit; });
  for (const auto& row_cells : cells)
    line([&](std::size_t i) { return row_cells[i]; });
}

}  // namespace

// A report without a completed step prints nothing at all, not even the titles. The rows are
// fetched once and shared by the three tables.
void write_cycle_table(std::ostream& out, const CycleReport& report) {
  const std::vector<CycleRow> rows = report.rows();
  if (rows.empty()) return;
  const real fuel = report.fuel_heat_j();
  write_table(out, 0, rows, fuel);
  out << "Cycle 1 starts at the run's initial crank angle, " << fixed(report.initial_phi(), 2)
      << " rad (" << fixed(report.initial_phi() * degrees_per_radian, 1)
      << " deg), late in a combustion;\n"
         "a cycle ends with the first step at or past its 720 deg. fresh: fresh charge booked in\n"
         "the cycle; intake: net mass in through the intake valve; m_ivc: gas mass once the\n"
         "intake valve has shut; eta_v: volumetric efficiency, intake over the gas the swept\n"
         "volume holds at the intake's pressure and 293 K; at: cycle angle of the maximum, 0 at "
         "the\n"
         "firing top dead centre.\n"
         "\n";
  write_table(out, 1, rows, fuel);
  out << "W_ind: integral of p dV; IMEP: W_ind over the swept volume of "
      << fixed(swept_volume() * 1e6L, 2)
      << " cm3; H_in, H_out: enthalpy\n"
         "in and out through both valves; W_fric: friction work on the piston; eta_i: indicated\n"
         "efficiency, W_ind over the fuel's heat; P_ind: indicated power, W_ind over the cycle's\n"
         "time. Combustion starts\n"
         "0.9 deg before a cycle ends, so a cycle holds 3 to 7% of the next one's heat release\n"
         "(up to its last step) and Q_comb differs from cycle to cycle.\n"
         "\n";
  write_table(out, 2, rows, fuel);
  out << "dU: change of m u, u = cv(T) T; terms = Q_comb - Q_wall - Q_rad + H_in - H_out - W_ind;\n"
         "residual in % of the fuel's heat, "
      << fixed(fuel, 2)
      << " J. cv term: integral of m T dcv/dT dT/dt, which\n"
         "the temperature equation leaves out; rest = residual - cv term: the integration error,\n"
         "nearly all of it from the step in which combustion starts.\n";
}

// Unlike the table, this writes its header line even when there are no rows.
void write_cycle_csv(std::ostream& out, const CycleReport& report, int digits, CsvStyle style) {
  const real fuel = report.fuel_heat_j();
  bool first = true;
  for (const Column& c : columns) {
    if (!first) out << style.field_separator;
    out << c.csv;
    first = false;
  }
  out << '\n';
  for (const CycleRow& row : report.rows()) {
    first = true;
    for (const Column& c : columns) {
      const Value v = c.value(row, fuel);
      // The separator is written whether or not a value follows, so an empty field keeps the later
      // ones under their names.
      if (!first) out << style.field_separator;
      if (v) out << format_real(*v, style.numbers, digits);
      first = false;
    }
    out << '\n';
  }
}

std::vector<ColumnTitle> cycle_column_titles() {
  std::vector<ColumnTitle> titles;
  for (const Column& c : columns)
    titles.push_back({std::string(c.csv), std::string(c.title)});
  return titles;
}

// The views point at string literals in the column table, so they stay valid after the call.
std::vector<std::string_view> cycle_csv_columns() {
  std::vector<std::string_view> names;
  for (const Column& c : columns)
    names.push_back(c.csv);
  return names;
}

}  // namespace motorlab
