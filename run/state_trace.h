// The whole state of a run, step by step: what the runner's --states writes and its indicator
// diagram draws. An observer of the run, so the run gives the same bits with it as without.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "model/data.h"
#include "model/func.h"
#include "run/cycle_report.h"
#include "run/run_driver.h"
#include "run/trace_csv.h"
#include "variants/variants.h"

namespace motorlab {

// One column of the state trace: its quantity (the CSV's column name is its name and unit), the
// Russian title of an axis that shows it, and its value in the model's state, in SI units.
struct StateColumn {
  QuantityInfo quantity;
  std::string_view title;
  real (*value)(const Model& m);
};

inline constexpr StateColumn state_columns[] = {
    {{"time", "s"}, time_axis_title, [](const Model& m) { return m.run_time; }},
    {{"crank angle", "deg"},  // accumulated
     "Угол поворота коленчатого вала, град",
     [](const Model& m) { return m.state.phi * degrees_per_radian; }},
    {{"cycle angle", "deg"},  // 0 at the firing top dead centre
     "Угол в цикле, град",
     [](const Model& m) { return m.phi_cycle * degrees_per_radian; }},
    {{"volume", "m3"}, "Объём цилиндра, м³", [](const Model& m) { return m.v_cyl; }},
    {{"pressure", "Pa"}, "Давление в цилиндре, Па", [](const Model& m) { return m.p_cyl; }},
    {{"temperature", "K"}, "Температура газа, К", [](const Model& m) { return m.state.temp; }},
    {{"density", "kg/m3"}, "Плотность газа, кг/м³", [](const Model& m) { return m.state.rho; }},
    {{"gas mass", "kg"}, "Масса газа, кг", [](const Model& m) { return m.state.rho * m.v_cyl; }},
    {{"crank speed", "rad/s"},
     "Угловая скорость вала, рад/с",
     [](const Model& m) { return m.state.omega; }},
    {{"intake in", "kg/s"},
     "Расход во впускной клапан, кг/с",
     [](const Model& m) { return m.g_in; }},
    {{"intake back", "kg/s"},
     "Обратный выброс во впуск, кг/с",
     [](const Model& m) { return m.g_in_back; }},
    {{"exhaust back", "kg/s"},
     "Заброс из выпуска, кг/с",
     [](const Model& m) { return m.g_exh_back; }},
    {{"exhaust out", "kg/s"},
     "Расход в выпускной клапан, кг/с",
     [](const Model& m) { return m.g_exh; }},
    {{"intake lift", "m"},
     "Подъём впускного клапана, м",
     [](const Model& m) { return intake_lift(m.phi_cycle); }},
    {{"exhaust lift", "m"},
     "Подъём выпускного клапана, м",
     [](const Model& m) { return exhaust_lift(m.phi_cycle); }},
    {{"heat release", "W"},
     "Скорость тепловыделения, Вт",
     [](const Model& m) { return m.dq_comb; }},
    {{"burned fraction", ""},  // of the cycle's fuel
     "Доля сгоревшего топлива",
     [](const Model& m) { return burned_fraction(combustion_phase(m.phi_cycle)); }},
    {{"wall heat", "W"}, "Теплоотдача в стенки, Вт", [](const Model& m) { return m.dq_wall; }},
    {{"radiation heat", "W"}, "Лучистый теплообмен, Вт", [](const Model& m) { return m.dq_rad; }},
    {{"friction force", "N"},  // of the piston, rings and skirt
     "Сила трения поршня, Н",
     [](const Model& m) { return m.f_fric; }},
};

// The place of a column in a row, by its quantity's name; a name that is not in the table does
// not build where the place is a constant.
constexpr std::size_t state_column(std::string_view name) {
  for (std::size_t i = 0; i < std::size(state_columns); ++i)
    if (state_columns[i].quantity.name == name) return i;
  throw std::invalid_argument("no such state column");
}

// One row of the state trace: the columns' values, in their order.
using StateRow = std::array<real, std::size(state_columns)>;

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

// The columns as a reader of the CSV meets them, with their Russian titles.
std::vector<ColumnTitle> state_column_titles();

// The states of the last cycle that the run went through whole, from the last state at or
// before its start to the first at or past its end; empty when there is none.
std::vector<StateRow> last_complete_cycle(const std::vector<StateRow>& rows);

}  // namespace motorlab
