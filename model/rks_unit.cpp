#include "model/rks_unit.h"

#include <cfenv>

#include "model/prepare.h"

namespace motorlab {

void clear_floating_point_faults() {
  std::feclearexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
}

void throw_on_floating_point_faults() {
  const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
  if (raised == 0) return;
  if (raised & FE_DIVBYZERO) throw FloatingPointError("Floating point division by zero");
  if (raised & FE_OVERFLOW) throw FloatingPointError("Floating point overflow");
  throw FloatingPointError("Invalid floating point operation");
}

void advance_step(Model& m) {
  clear_floating_point_faults();
  rk4_step(m.state, m.state_start, m.k_stage, m.step, [&m]() -> const State& {
    evaluate_model(m);
    return m.dstate;
  });
  evaluate_model(m);
  throw_on_floating_point_faults();
}

void evaluate_model_checked(Model& m) {
  clear_floating_point_faults();
  evaluate_model(m);
  throw_on_floating_point_faults();
}

}  // namespace motorlab
