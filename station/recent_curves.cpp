/*
 * Keeps the latest runs' curves in a bounded queue, and lays earlier curves with their lightened
 * colours and labels into a chart's description.
 */
#include "station/recent_curves.h"

#include <cmath>
#include <utility>

namespace motorlab {

Rgb compared_colour(Rgb colour, std::size_t age, std::size_t count) {
  // From half way to white for the latest to four fifths for the oldest.
  const double t = count <= 1 ? 0.5 : 0.5 + 0.3 * static_cast<double>(age - 1) / (count - 1);
  const auto toward_white = [t](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::lround(c + (255 - c) * t));
  };
  return Rgb{toward_white(colour.red), toward_white(colour.green), toward_white(colour.blue)};
}

void add_comparison(ChartDescription& chart, const ChartComparison& comparison) {
  if (comparison.earlier.empty() && comparison.current.empty()) return;
  // The first place belongs to the run shown, even when it has no curve.
  if (chart.curves.empty()) chart.curves.emplace_back();
  chart.curves.resize(1);
  chart.curves.front().label = comparison.current;
  for (auto c = comparison.earlier.rbegin(); c != comparison.earlier.rend(); ++c)
    chart.curves.push_back(ChartCurve{c->drawn, c->colour, 1.5, c->label});
  chart.legend = true;
}

void RecentCurves::keep(std::string factor, const ChartPoints& points) {
  if (points.empty()) return;
  curves_.push_back(RecentCurve{std::move(factor), points.points(), points.bounds()});
  while (curves_.size() > capacity)
    curves_.pop_front();
}

}  // namespace motorlab
