// A chart's drawing list as an SVG document, the same picture any view paints.
#pragma once

#include <string>

#include "station/chart_drawing.h"

namespace motorlab {

// A standalone SVG file of `drawing.width` x `drawing.height` pixels, texts in UTF-8.
std::string chart_svg(const ChartDrawing& drawing);

}  // namespace motorlab
