// The station core's chart on Qt: its drawing list painted by QPainter, on the screen and into
// picture files, and the widget that shows a chart description and tells the point under the
// mouse.
#pragma once

#include <QColor>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <span>
#include <string>
#include <string_view>

#include "station/chart_drawing.h"

class QPainter;

namespace motorlab {

// The Qt face of `font` for a device of `dpi` logical dots per inch: its pixel size exactly
// (Arial's family falls back to Liberation Sans, which has its metrics).
QFont chart_qfont(const ChartFont& font, double dpi);

// `text` in `font` as it is drawn on a device of `dpi` logical dots per inch.
TextMetrics measure_chart_text(const ChartFont& font, std::string_view text, double dpi);

// Paints `drawing` from the painter's origin, its fonts sized for a device of `dpi`.
void paint_chart(QPainter& painter, const ChartDrawing& drawing, double dpi);

// The bytes of a PNG file of `drawing`, antialiased. Throws PictureError when it cannot be
// encoded.
std::string chart_png(const ChartDrawing& drawing);

class ChartWidget;

// The curve of a ChartWidget, the first of its description, with the calls a line series has.
class ChartSeries {
 public:
  explicit ChartSeries(ChartWidget& chart) : chart_(chart) {}
  QList<QPointF> points() const;
  int count() const;
  QPen pen() const;  // its colour, its width in design pixels
  void replace(const QList<QPointF>& points);
  void append(double x, double y);
  void clear();

 private:
  ChartWidget& chart_;
};

class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  // `scale`: the widget's pixels to the design pixel.
  ChartWidget(ChartDescription chart, double scale, QWidget* parent = nullptr);

  const ChartDescription& chart() const { return chart_; }
  void set_chart(ChartDescription chart);  // repainted when the window is next serviced
  // The first curve's points and the axes they are drawn on; with no points only the curve
  // goes, and the axes stay.
  void set_curve(std::span<const ChartPoint> points, const ChartAxes& axes);
  ChartSeries* series() { return &series_; }

  // The chart laid out for the widget's size now.
  const ChartDrawing& drawing();

  // What the mouse shows at `at` (widget pixels): the time and value of the curve's point
  // nearest to it; empty off the plot or without points. The tooltip shows it.
  QString point_text_at(QPointF at);

  // Qt's dots per inch for this widget's fonts.
  double font_dpi() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class ChartSeries;
  void changed();

  ChartDescription chart_;
  double scale_;
  ChartDrawing drawing_;
  bool laid_out_ = false;
  ChartSeries series_;
};

}  // namespace motorlab
