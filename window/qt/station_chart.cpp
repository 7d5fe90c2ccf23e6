/*
 * Builds the stations' Qt Charts chart, scales its axes and turns a drawing callback into SVG or
 * PNG bytes. make_station_chart() sets the look, adds the series, then the axes that attach to it,
 * and starts both on the unit square; later ranges come through fit_station_axes() or
 * apply_station_axes(). write_picture() takes the format from the file name, renders the whole
 * picture in memory with picture_bytes() and then writes it, so a failed drawing never touches the
 * file.
 */
#include "window/qt/station_chart.h"

#include <QBrush>
#include <QBuffer>
#include <QColor>
#include <QGraphicsLayout>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <optional>
#include <string>

#include "run/trace_csv.h"
#include "station/output_file.h"

namespace motorlab {
namespace {

constexpr QColor chart_text_blue(0, 0, 255);

QColor to_qcolor(Rgb c) {
  return QColor(c.red, c.green, c.blue);
}

void apply_axis(QValueAxis* axis, const std::optional<AxisScale>& scale) {
  if (!scale) return;  // no scale to fit
  // Qt Charts relays the chart out at every label format set, changed or not.
  const QString format = QStringLiteral("%.%1f").arg(scale->decimals);
  // Two decimals give the format %.2f.
  if (axis->labelFormat() != format) axis->setLabelFormat(format);
  if (axis->tickInterval() != scale->tick_interval) axis->setTickInterval(scale->tick_interval);
  axis->setRange(scale->low, scale->high);
}

}  // namespace

QFont design_font(const QStringList& families, int character_height) {
  QFont font;
  font.setFamilies(families);
  // A height of 15 design pixels is 15 * 72 / 120 = 9 points.
  font.setPointSizeF(character_height * 72.0 / design_dpi);
  return font;
}

QStringList chart_faces() {
  return {"Arial", "Liberation Sans", "DejaVu Sans"};
}

QString to_qstring(std::string_view text) {
  // The size goes along because a view need not end in a zero.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

StationChart make_station_chart(const Variant& variant, const QLocale& locale) {
  StationChart c;
  c.chart = new QChart;
  QChart* chart = c.chart;
  chart->legend()->hide();
  chart->setDropShadowEnabled(false);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(chart_panel_cream);
  chart->setBackgroundPen(Qt::NoPen);
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  // The back wall is white but not filled: the cream panel shows through, inside a frame.
  chart->setPlotAreaBackgroundBrush(QBrush(Qt::white, Qt::NoBrush));
  chart->setPlotAreaBackgroundPen(QPen(Qt::black, 1));
  chart->setPlotAreaBackgroundVisible(true);
  chart->setTitle(to_qstring(variant.chart_title));
  chart->setTitleFont(design_font(chart_faces(), 17));
  chart->setTitleBrush(chart_text_blue);
  chart->setLocale(locale);
  chart->setLocalizeNumbers(true);

  c.series = new QLineSeries;
  chart->addSeries(c.series);  // the chart's theme styles a series as it is added
  c.series->setPen(QPen(to_qcolor(variant.series_colour), 2));
  c.series->setPointsVisible(false);
  c.series->setPointLabelsVisible(false);

  const auto make_axis = [&](const QString& title, Qt::Alignment side) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(design_font(chart_faces(), 15));
    axis->setTitleBrush(chart_text_blue);
    axis->setLabelsFont(design_font(chart_faces(), 13));
    axis->setLabelsColor(Qt::black);
    // Dynamic ticks lie at the anchor plus whole steps, not at the range's ends: from 0.3 to 2.1
    // with a step of 0.5 they stand at 0.5, 1, 1.5 and 2.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    // The axis joins the chart first; the series can attach to an axis of its own chart.
    chart->addAxis(axis, side);
    c.series->attachAxis(axis);
    return axis;
  };
  c.axis_x = make_axis(to_qstring(time_axis_title), Qt::AlignBottom);
  c.axis_y = make_axis(to_qstring(variant.left_axis_title), Qt::AlignLeft);
  fit_station_axes(c, QRectF(QPointF(0, 0), QPointF(1, 1)));
  return c;
}

void fit_station_axes(const StationChart& chart, const QRectF& b) {
  apply_station_axes(chart, chart_axes(ChartBounds{b.left(), b.right(), b.top(), b.bottom()}));
}

void apply_station_axes(const StationChart& chart, const ChartAxes& axes) {
  apply_axis(chart.axis_x, axes.x);
  apply_axis(chart.axis_y, axes.y);
}

QByteArray picture_bytes(PictureFormat format, QSize size,
                         const std::function<void(QPainter&)>& draw) {
  QByteArray bytes;
  if (format == PictureFormat::svg) {
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // Declared last, the painter is destroyed first and so finishes the SVG while the generator
    // and the buffer still live.
    QPainter painter(&generator);
    draw(painter);
  } else {
    QImage image(size, QImage::Format_ARGB32);
    // A new image holds undefined pixels; white shows wherever draw leaves them.
    image.fill(Qt::white);
    {
      // The painter has to end before the image is saved, hence the block around it.
      QPainter painter(&image);
      draw(painter);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw PictureError("the PNG could not be encoded");
  }
  return bytes;
}

void write_picture(const QString& path, QSize size, const std::function<void(QPainter&)>& draw) {
  const std::optional<PictureFormat> format = picture_format_of(path.toStdString());
  if (!format) throw PictureError(std::string(picture_name_error));
  const QByteArray bytes = picture_bytes(*format, size, draw);
  // A failed write reaches the caller as the same PictureError as a failed encoding.
  try {
    write_whole_file(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
  } catch (const std::runtime_error& e) {
    throw PictureError(e.what());
  }
}

}  // namespace motorlab
