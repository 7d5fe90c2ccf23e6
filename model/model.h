// The four state equations of the engine: mass and energy balance of the open cylinder, the
// torque balance of the crankshaft, and the crank angle. Each reads the derived quantities of
// the current evaluation from the record and changes nothing.
#pragma once

#include "model/data.h"

namespace motorlab {

inline constexpr real m_recip = 0.715L;  // kg, reciprocating mass reduced to the piston
inline constexpr real j_crank = 0.014L;  // kg m2, rotating parts

real drho_dt(const Model& m);    // kg/(m3 s)
real dtemp_dt(const Model& m);   // K/s
real domega_dt(const Model& m);  // rad/s2
real dphi_dt(const Model& m);    // rad/s

// Pa: the ambient (or boost) pressure in the fresh-charge builds, the atmosphere's in the fuel
// builds.
real pressure_under_piston(const Model& m);

}  // namespace motorlab
