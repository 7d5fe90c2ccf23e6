// The step integrator: the classical fourth-order Runge-Kutta method with a fixed step, and the
// check that turns floating-point faults of the model into errors.
#pragma once

#include <array>
#include <cfenv>
#include <cstddef>
#include <stdexcept>

#include "model/data.h"

namespace motorlab {

// A division by zero, an invalid operation or an overflow inside the model.
class FloatingPointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One classical RK4 step of size h for any system whose `derivative()` evaluates the right-hand
// side at the current x (the system reads x itself) and returns dx/dt. On return x is the new
// state, x_start the old one, k[a] = h * dx/dt at stage a. The combination is formed as
// (((k2 * 2 + k1) + k3 * 2) + k4) / 6 + x_start, an order the results depend on.
template <class Vector, class Derivative>
void rk4_step(Vector& x, Vector& x_start, std::array<Vector, 4>& k, real h,
              Derivative&& derivative) {
  constexpr std::size_t n = Vector::size();
  const auto stage = [&](std::size_t a) {
    const Vector& dxdt = derivative();
    for (std::size_t i = 0; i < n; ++i)
      k[a][i] = h * dxdt[i];
  };
  for (std::size_t i = 0; i < n; ++i)
    x_start[i] = x[i];
  stage(0);  // k1 = h f(x0)
  for (std::size_t i = 0; i < n; ++i)
    x[i] = x_start[i] + k[0][i] / 2.0L;
  stage(1);  // k2 = h f(x0 + k1/2)
  for (std::size_t i = 0; i < n; ++i)
    x[i] = x_start[i] + k[1][i] / 2.0L;
  stage(2);  // k3 = h f(x0 + k2/2)
  for (std::size_t i = 0; i < n; ++i)
    x[i] = x_start[i] + k[2][i];
  stage(3);  // k4 = h f(x0 + k3)
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = (((k[1][i] * 2.0L + k[0][i]) + k[2][i] * 2.0L) + k[3][i]) / 6.0L + x_start[i];
  }
}

// One time step of the engine: state_start := state, the four stages, the combination, and one
// more evaluation at the new state, so that every derived quantity belongs to it on return.
// Floating-point fault flags are cleared first and tested last; a raised one throws
// FloatingPointError (the state may then hold a stage state).
void advance_step(Model& m);

// evaluate_model under the same fault check, for the first evaluation of a run.
void evaluate_model_checked(Model& m);

// The flags that are faults of the model.
inline constexpr int floating_point_faults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// Clears the division-by-zero, invalid and overflow flags, once a step. The model computes on the
// x87, whose flags fnclex clears (its inexact, underflow and denormal flags too, which nothing
// reads) far faster than feclearexcept's store and reload of the whole environment; the SSE
// flags, which only code outside the model can have raised, are rewritten only when raised. The
// memory clobbers keep the model's arithmetic on its side of the clearing.
inline void clear_floating_point_faults() {
  asm volatile("fnclex" : : : "memory");
  unsigned int mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  if ((mxcsr & floating_point_faults) != 0) {
    mxcsr &= ~static_cast<unsigned int>(floating_point_faults);
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
  }
}
// Throws FloatingPointError if one of them is raised: division by zero before overflow before
// invalid operation when several are.
void throw_on_floating_point_faults();

}  // namespace motorlab
