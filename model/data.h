// The model record: every variable of the single-cylinder engine model, its reset, and signum.
//
// One `Model` is one engine. A station owns one, a sweep one per worker thread; nothing here is
// global, so models can be built fresh in tests and run side by side.
//
// Units are SI throughout (Pa, K, kg, m, s, rad, W, N). Ring arrays are 0-based: entry 0 is the
// top ring, entry 2 the oil ring, and `k_hydro[3]` belongs to the piston skirt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numeric/crmath.h"
#include "numeric/real.h"

namespace motorlab {

// The four families of stations. The first two are the fresh-charge builds, the last two the
// fuel builds.
enum class Family { valve_diameter, boost, fuel_temperature, fuel_pressure };

constexpr bool is_fresh_charge(Family f) {
  return f == Family::valve_diameter || f == Family::boost;
}

// Which plate diameter is the factor of a valve-diameter build.
enum class FactorValve { intake, exhaust };

// What the stations of one family still choose for themselves.
struct ModelOptions {
  Family family = Family::valve_diameter;
  FactorValve factor_valve = FactorValve::intake;  // valve-diameter builds only
  real omega_initial = 300.0L;                     // rad/s
  real load_torque = 17.1L;                        // N m
  real diameter_default = 0.0368L;                 // m, reset value of the factor diameter
  // The plates whose diameter is read from the record (d_valve_in, d_valve_exh) rather than
  // fixed, besides a valve-diameter build's factor valve: an experiment that sets them.
  bool intake_plate_set = false;
  bool exhaust_plate_set = false;
};

// How many values visit_evaluation_inputs (below Model) visits; checked there at compile time.
inline constexpr std::size_t evaluation_input_count = 31;

// The integrated state, in the order the integrator combines it.
struct State {
  real rho;    // gas density in the cylinder, kg/m3
  real temp;   // gas temperature in the cylinder, K
  real omega;  // crankshaft angular velocity, rad/s
  real phi;    // crank angle accumulated since the start of the run, rad (never reduced)

  static constexpr std::size_t size() { return 4; }
  constexpr real& operator[](std::size_t i) { return this->*components[i]; }
  constexpr const real& operator[](std::size_t i) const { return this->*components[i]; }

 private:
  static constexpr real State::*components[4] = {&State::rho, &State::temp, &State::omega,
                                                 &State::phi};
};

// What the flow through a valve needs of the gas upstream of it besides the two pressures (see
// flow_function in func.h), worked out part by part as the flow's branch asks for it, so that an
// evaluation computes no more than the formulas read, and two valves with the same upstream gas
// share it.
struct UpstreamGas {
  UpstreamGas() = default;  // UpstreamGas{} is all zero
  // A gas none of whose parts is worked out yet. Only the flags are set, not the values they
  // guard: an evaluation makes one for the cylinder, and most of it is never asked for.
  constexpr UpstreamGas(real cv_up, real temp_up) : cv(cv_up), temp(temp_up) {}

  real cv;    // J/(kg K)
  real temp;  // K
  // Of every flow: the isentropic exponent, sqrt(r_gas temp) and the base 2/(k + 1) of the
  // critical pressure ratio.
  bool has_common = false;
  real k, sqrt_r_temp, ratio_base;
  // Of a flow whose pressure ratio is near the critical one, and of a choked flow: the critical
  // pressure ratio and the logarithm of its base.
  bool has_critical = false;
  real critical_ratio, ln_ratio_base;
  // Of a subcritical flow: the exponents 2/k and (k + 1)/k and the factor 2k/(k - 1).
  bool has_subcritical = false;
  real exponent_2_k, exponent_k1_k, subcritical_factor;
  // Of a choked flow: its flow function.
  bool has_choked = false;
  real choked_flow;
};

// How many values visit_reservoir_inputs (below Model) visits.
inline constexpr std::size_t reservoir_input_count = 2;

struct Model {
  ModelOptions options;

  real phi_cycle = 0;        // rad, crank angle within the current cycle, [0, 12.566372)
  real g_in = 0;             // kg/s, intake side -> cylinder
  real g_in_back = 0;        // kg/s, cylinder -> intake side
  real g_exh_back = 0;       // kg/s, exhaust side -> cylinder
  real g_exh = 0;            // kg/s, cylinder -> exhaust side
  real p_intake = 0;         // Pa, intake reservoir
  real p_exhaust = 0;        // Pa, exhaust reservoir
  real t_intake = 0;         // K
  real t_exhaust = 0;        // K
  real v_cyl = 0;            // m3
  real dq_comb = 0;          // W, combustion heat release rate
  real piston_speed = 0;     // m/s, positive away from top dead centre
  real f_fric = 0;           // N, piston friction (three rings and the skirt)
  real dx_dphi = 0;          // m/rad
  real d2x_dphi2 = 0;        // m/rad2
  real torque_arm = 0;       // m
  real dq_wall = 0;          // W, convective loss to the walls
  real l_belt = 0;           // m, height of the ring belt
  real alpha = 0;            // excess-air ratio, refreshed only inside the combustion window
  real run_time = 0;         // s, model time of the current run
  real p_amb = 0;            // Pa, ambient pressure; under the piston in the fresh-charge builds
  real fuel_mass = 0;        // kg per cycle
  real fresh_charge = 0;     // kg, net intake mass of the last completed cycle
  real d_valve_in = 0;       // m, intake plate diameter when it is the factor
  real d_valve_exh = 0;      // m, exhaust plate diameter when it is the factor
  real fresh_in_acc = 0;     // kg admitted so far in this cycle
  real fresh_in_rate = 0;    // kg/s, g_in as published for the bookkeeping
  real fresh_back_acc = 0;   // kg pushed back so far in this cycle (<= 0)
  real fresh_back_rate = 0;  // kg/s, -g_in_back as published for the bookkeeping
  bool hydro_flag = false;   // rings in the hydrodynamic window
  bool intake_flag = false;  // intake has been open since the last bookkeeping
  real cv_cyl = 0;           // J/(kg K)
  real p_cyl = 0;            // Pa
  real h_in = 0;             // J/kg
  real h_exh = 0;            // J/kg
  real u_cyl = 0;            // J/kg
  real h_cyl = 0;            // J/kg
  real cv_in = 0;            // J/(kg K)
  real cv_exh = 0;           // J/(kg K)
  real dq_rad = 0;           // W, flame radiation to the walls
  std::int32_t sample_counter = 0;   // steps done in the current run
  std::array<real, 3> p_ring_el{};   // Pa, elastic contact pressure of rings 1..3
  std::array<real, 3> h_ring{};      // m, height of rings 1..3
  std::array<real, 3> p_ring_gas{};  // Pa, gas pressure behind rings 1..3
  std::array<real, 4> k_hydro{};     // hydrodynamic factors of rings 1..3 and the skirt
  std::array<real, 2> mu_bound{};    // boundary friction of the compression rings
  State dstate{};                    // d/dt of state
  State state{};                     // rho, temp, omega, phi
  State state_start{};               // state at the start of the current step
  real step = 0;                     // s, fixed integrator step
  real response_max = 0;             // fuel builds: running maximum of temp (K) or p_cyl (Pa)

  std::array<State, 4> k_stage{};  // integrator work: step * dstate of each stage

  // Integrator work: what the last evaluation of a step was computed from and what it gave. The
  // next step's stage 1 evaluates the same state; when none of its inputs moved in between, it
  // takes these derivatives instead of evaluating again.
  struct LastEvaluation {
    bool valid = false;
    std::array<RealBits, evaluation_input_count> inputs{};
    State dstate{};
    bool intake_open = false;
  } last_evaluation;

  // The gas of the intake and exhaust reservoirs depends on their temperatures alone, which only
  // a run's start sets: it is worked out once for them (what it was computed from is kept with
  // it) instead of at every evaluation. Held only where none of its arithmetic can fault, so
  // that every evaluation raises the faults it raised when it computed them itself.
  struct Reservoirs {
    bool valid = false;
    std::array<RealBits, reservoir_input_count> inputs{};
    real cv_in = 0, cv_exh = 0;  // J/(kg K)
    real h_in = 0, h_exh = 0;    // J/kg
    UpstreamGas intake{}, exhaust{};
  } reservoirs;
  // Evaluation work: the accumulated angle at which the current cycle began, with its sines and
  // cosines, from which those of the cycle angle follow (a function of that angle alone).
  crmath::AngleShift cycle_shift{};
};

// What the held reservoir gas is computed from; a change of any of them computes it again.
template <class AnyModel, class Visit>  // Model or const Model
constexpr void visit_reservoir_inputs(AnyModel& m, Visit&& visit) {
  visit(m.t_intake);
  visit(m.t_exhaust);
}

static_assert(
    [] {
      Model m;
      std::size_t n = 0;
      visit_reservoir_inputs(m, [&n](const auto&) { ++n; });
      return n;
    }() == reservoir_input_count,
    "reservoir_input_count must count what visit_reservoir_inputs visits");

// Everything evaluate_model reads and does not compute itself: the state, the excess-air ratio it
// holds between combustion windows, and every parameter. The stage-1 reuse of advance_step
// compares exactly these between steps, so a field that the evaluation starts reading must be
// added here (a test perturbs every field of Model and catches one that is missing).
template <class AnyModel, class Visit>  // Model or const Model
constexpr void visit_evaluation_inputs(AnyModel& m, Visit&& visit) {
  for (std::size_t i = 0; i < State::size(); ++i)
    visit(m.state[i]);
  visit(m.alpha);
  visit(m.p_intake);
  visit(m.p_exhaust);
  visit(m.t_intake);
  visit(m.t_exhaust);
  visit(m.p_amb);
  visit(m.fuel_mass);
  visit(m.d_valve_in);
  visit(m.d_valve_exh);
  visit(m.l_belt);
  for (auto& x : m.k_hydro)
    visit(x);
  for (auto& x : m.mu_bound)
    visit(x);
  for (auto& x : m.p_ring_el)
    visit(x);
  for (auto& x : m.h_ring)
    visit(x);
  visit(m.options.family);
  visit(m.options.factor_valve);
  visit(m.options.load_torque);
  visit(m.options.intake_plate_set);
  visit(m.options.exhaust_plate_set);
}

static_assert(
    [] {
      Model m;
      std::size_t n = 0;
      visit_evaluation_inputs(m, [&n](const auto&) { ++n; });
      return n;
    }() == evaluation_input_count,
    "evaluation_input_count must count what visit_evaluation_inputs visits");

// Every parameter and the initial state of the options' family (docs/model.md, Parameters). The
// order matters where a value is copied from one set earlier.
void reset_model(Model& m);

// +1, -1 or 0 (also for -0).
constexpr real signum(real x) {
  real s = 0.0L;
  if (x > 0.0L) s = 1.0L;
  if (x < 0.0L) s = -1.0L;
  if (x == 0.0L) s = 0.0L;
  return s;
}

}  // namespace motorlab
