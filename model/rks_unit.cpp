#include "model/rks_unit.h"

#include <cfenv>
#include <cstdint>

#include "model/func.h"
#include "model/prepare.h"

namespace motorlab {

namespace {

// The faults raised on the x87 or in the SSE unit, read as fetestexcept reads them (the flags
// have the same bits in both status words) but without a call into the C library at every step.
// The memory clobbers keep the model's arithmetic on its side of the reading.
int raised_floating_point_faults() {
  std::uint16_t x87_status;
  asm volatile("fnstsw %0" : "=m"(x87_status) : : "memory");
  unsigned int mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
  return (x87_status | mxcsr) & floating_point_faults;
}

}  // namespace

void throw_on_floating_point_faults() {
  const int raised = raised_floating_point_faults();
  if (raised == 0) return;
  if (raised & FE_DIVBYZERO) throw FloatingPointError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw FloatingPointError("Floating point overflow");
  throw FloatingPointError("Invalid floating point operation");
}

namespace {

RealBits input_bits(const real& x) {
  return bits_of(x);
}
template <class Enum>
RealBits input_bits(Enum e) {
  return RealBits{static_cast<std::uint64_t>(e), 0};
}

// What an evaluation reads is compared and kept as the bits it reads: as integers, so that no
// x87 load is spent on it, and in place, without an array built for each comparison.
bool unchanged_since_last_evaluation(const Model& m) {
  if (!m.last_evaluation.valid) return false;
  std::size_t i = 0;
  bool same = true;
  visit_evaluation_inputs(m, [&m, &i, &same](const auto& x) {
    same &= input_bits(x) == m.last_evaluation.inputs[i++];
  });
  return same;
}

// Only an evaluation that raised no fault is remembered.
void remember_evaluation(Model& m) {
  std::size_t i = 0;
  visit_evaluation_inputs(
      m, [&m, &i](const auto& x) { m.last_evaluation.inputs[i++] = input_bits(x); });
  m.last_evaluation.dstate = m.dstate;
  m.last_evaluation.intake_open = intake_valve_area(m) > 0.0L;
  m.last_evaluation.valid = true;
}

}  // namespace

// Stage 1 evaluates the state the previous step's final evaluation left. Every derived quantity
// is a function of the state, the parameters and the held alpha, and the evaluation leaves alpha
// at the value it would compute again from that state; so when those inputs are bit for bit the
// ones of the last evaluation, stage 1 would give the same derivatives, and of its side effects
// only intake_flag (which the caller may have cleared) needs doing again.
void advance_step(Model& m) {
  clear_floating_point_faults();
  const bool reuse = unchanged_since_last_evaluation(m);
  bool first_stage = true;
  rk4_step(m.state, m.state_start, m.k_stage, m.step, [&m, &first_stage, reuse]() -> const State& {
    const bool stage_1 = first_stage;
    first_stage = false;
    if (stage_1 && reuse) {
      if (is_fresh_charge(m.options.family) && m.last_evaluation.intake_open) {
        m.intake_flag = true;
      }
      return m.last_evaluation.dstate;
    }
    evaluate_model(m);
    return m.dstate;
  });
  evaluate_model(m);
  m.last_evaluation.valid = false;
  throw_on_floating_point_faults();
  remember_evaluation(m);
}

void evaluate_model_checked(Model& m) {
  clear_floating_point_faults();
  evaluate_model(m);
  m.last_evaluation.valid = false;
  throw_on_floating_point_faults();
  remember_evaluation(m);
}

}  // namespace motorlab
