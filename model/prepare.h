// One evaluation of the engine model: every derived quantity brought up to date with the current
// state, then the state derivatives.
#pragma once

#include "model/data.h"

namespace motorlab {

void evaluate_model(Model& m);

}  // namespace motorlab
