// The journal as a curve of the response against the factor: what its Y(X) chart draws.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "numeric/number_text.h"
#include "station/chart_points.h"
#include "station/journal.h"

namespace motorlab {

struct JournalCurve {
  // (X, Y) of every run that gave a response for a number, by X (runs of one X in journal order).
  std::vector<ChartPoint> points;
  // The point of the largest Y, the first of several; none without points.
  std::optional<std::size_t> highest;
  bool operator==(const JournalCurve&) const = default;
};

// The rows' texts are read with the separator they were shown with.
JournalCurve journal_curve(std::span<const JournalRow> rows, NumberFormat format);

}  // namespace motorlab
