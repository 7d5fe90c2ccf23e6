// The stations' chart, in their look: cream panel, framed white plot area, blue Russian titles,
// the station's curve colour. The window shows one; the runner draws them into picture files.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "station/chart_axes.h"
#include "station/texts.h"
#include "variants/variants.h"

class QChart;
class QLineSeries;
class QPainter;
class QValueAxis;

namespace motorlab {

// The window was laid out at 120 pixels per inch; its pixel sizes and character heights are
// in those design pixels.
inline constexpr double design_dpi = 120.0;

// A character height in design pixels is a point size, whatever the screen.
QFont design_font(const QStringList& families, int character_height);

QString to_qstring(std::string_view text);

// The chart's panel, behind its framed plot area: a fixed colour, so every desktop theme shows
// it alike.
inline constexpr QColor chart_panel_cream(255, 251, 240);

// The chart's faces: Arial's metrics, as the design assumes (Liberation Sans has them).
QStringList chart_faces();

struct StationChart {
  QChart* chart = nullptr;  // owns the series and the axes
  QLineSeries* series = nullptr;
  QValueAxis* axis_x = nullptr;
  QValueAxis* axis_y = nullptr;
};

// A new chart in the look of `variant`'s station, its axis labels in `locale`'s numbers; the
// caller owns the chart.
StationChart make_station_chart(const Variant& variant, const QLocale& locale);

// Fits both axes to the points' bounding box (left = min x, top = min y, right = max x,
// bottom = max y): the axes span exactly the data, labelled on round ticks.
void fit_station_axes(const StationChart& chart, const QRectF& bounds);

// Gives the axes the ranges, tick steps and label decimals of `axes`; an axis without a scale
// stays as it is.
void apply_station_axes(const StationChart& chart, const ChartAxes& axes);

class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a picture file of `size` pixels drawn by `draw`. Throws PictureError when the
// picture cannot be encoded.
QByteArray picture_bytes(PictureFormat format, QSize size,
                         const std::function<void(QPainter&)>& draw);

// Writes a picture of `size` pixels drawn by `draw` to `path`: SVG when the name ends in .svg,
// PNG when it ends in .png (either case). The file appears whole or not at all, as every output
// does (write_whole_file). Throws PictureError with the reason otherwise.
void write_picture(const QString& path, QSize size, const std::function<void(QPainter&)>& draw);

}  // namespace motorlab
