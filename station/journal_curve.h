// The journal as a curve of the response against the factor: what its Y(X) chart draws.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "station/chart_drawing.h"
#include "station/chart_points.h"
#include "station/journal.h"
#include "variants/variants.h"

namespace motorlab {

struct JournalCurve {
  // (X, Y) of every run that gave a response for a number, by X (runs of one X in journal order).
  std::vector<ChartPoint> points;
  // The row of the journal each point comes from.
  std::vector<std::size_t> rows;
  // The point of the largest Y, the first of several; none without points.
  std::optional<std::size_t> highest;
  bool operator==(const JournalCurve&) const = default;
};

// The rows' texts are read with the separator they were shown with.
JournalCurve journal_curve(std::span<const JournalRow> rows, NumberFormat format);

// The journal's Y(X) chart: the quantities and their units on the axes, the points joined in X
// order and each marked, the highest with its value as the journal shows it; ticks in the
// user's separator. Without points it has its titles and no scales.
ChartDescription journal_chart(const Variant& v, std::span<const JournalRow> rows,
                               NumberFormat format);

// The points as a spreadsheet takes them: the two quantities with their units, then X and Y
// by X, as the journal shows them, tab between.
std::string journal_points_text(const Variant& v, std::span<const JournalRow> rows,
                                NumberFormat format);

}  // namespace motorlab
