#include "station/journal_curve.h"

#include <algorithm>
#include <cmath>

namespace motorlab {

JournalCurve journal_curve(std::span<const JournalRow> rows, NumberFormat format) {
  JournalCurve curve;
  for (const JournalRow& r : rows) {
    if (!r.factor_is_number || !r.message.empty() || r.response.empty()) continue;
    try {
      const double x = static_cast<double>(parse_real(r.factor, format));
      const double y = static_cast<double>(parse_real(r.response, format));
      // A value a double cannot hold has no place on an axis.
      if (std::isfinite(x) && std::isfinite(y)) curve.points.push_back(ChartPoint{x, y});
    } catch (const ConversionError&) {
      // A response the model could only write as "inf" or "nan": no point.
    }
  }
  std::stable_sort(curve.points.begin(), curve.points.end(),
                   [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
  for (std::size_t i = 0; i < curve.points.size(); ++i) {
    if (!curve.highest || curve.points[i].y > curve.points[*curve.highest].y) curve.highest = i;
  }
  return curve;
}

}  // namespace motorlab
