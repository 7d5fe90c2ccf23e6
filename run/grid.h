// Runs over a grid of two inputs of an experiment: each point its own run in an engine of its
// own, on a few worker threads, the outcomes in grid order.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "numeric/real.h"
#include "variants/variants.h"

namespace motorlab {

// `count` values from `from` to `to`, both ends exact and evenly spaced between them.
std::vector<real> even_grid(real from, real to, int count);

// The values of one axis as the runs read them: even_grid's, each rounded to the 15 significant
// digits it is written with, so that a run of the written text gives the point's response.
std::vector<real> grid_axis(real from, real to, int count);

struct GridAxis {
  Input input = Input::load_torque;
  real from = 0, to = 0;  // in the input's unit
  int count = 1;
};

// One point as its run ended: the response, or the station's message.
struct GridOutcome {
  std::optional<real> response;
  std::string failure;
};

// The experiment with both inputs held at the point's values (an input that is the experiment's
// factor is run at that value), run from its own default factor. Point [i][j] is at the i-th
// value of x and the j-th of y; the result is row-major (index i * y.count + j). `rows_from` and
// `rows_to` run only rows i in [rows_from, rows_to) (a chunk of a larger grid: its result holds
// those rows alone). `jobs` worker threads (0: one per core), never more than points. `done`,
// when given, counts the points ended; `stop`, when set, ends the runs at their next point.
struct GridRange {
  int rows_from = 0, rows_to = -1;  // -1: to the last row
};
std::vector<GridOutcome> run_grid(const Variant& v, const GridAxis& x, const GridAxis& y, int jobs,
                                  GridRange rows = {}, std::atomic<std::size_t>* done = nullptr,
                                  const std::atomic<bool>* stop = nullptr);

// One point of the grid alone, as run_grid runs it.
GridOutcome run_grid_point(const Variant& v, Input x, real x_value, Input y, real y_value);

}  // namespace motorlab
