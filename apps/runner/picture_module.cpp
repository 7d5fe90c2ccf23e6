// The runner's picture module (picture_module.h): its pictures drawn offscreen by Qt Charts, in
// the stations' look. The runner opens it only when a picture is asked for.
#include "apps/runner/picture_module.h"

#include <QApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "apps/runner/runner_pictures.h"
#include "motorlab_version.h"
#include "station/chart_axes.h"
#include "station/chart_points.h"
#include "window/qt/station_chart.h"

namespace motorlab {
namespace {

// The stations' chart fills their window's lower part; a picture keeps its proportions.
constexpr QSize picture_size(960, 600);

// Further curves of an overlay, after the station's own colour.
const QColor overlay_colours[] = {QColor(0, 0, 255), QColor(0, 128, 0),   QColor(255, 128, 0),
                                  QColor(0, 0, 0),   QColor(0, 160, 160), QColor(160, 0, 160)};

std::span<const PictureCurve> curves_of(const PictureChart& picture) {
  return {picture.curves, picture.curve_count};
}

std::string_view text(PictureText t) {
  return {t.data, t.size};
}

// The exact extremes (a QRectF would give its right and bottom edges back as left + width, which
// can miss the largest value by a unit in its last place).
ChartBounds bounds_of(const PictureChart& picture) {
  double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
  for (const PictureCurve& c : curves_of(picture)) {
    for (std::size_t i = 0; i < c.count; ++i) {
      const double x = c.points[2 * i], y = c.points[2 * i + 1];
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  for (double x : std::span(picture.failed_x, picture.failed_count)) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
  }
  if (!(y0 <= y1)) y0 = y1 = 0;  // only failed runs: an empty scale around 0
  return ChartBounds{x0, x1, y0, y1};
}

// Swaps an axis of the chart for a logarithmic one over [low, high].
QLogValueAxis* log_axis(QChart* chart, QValueAxis* old, Qt::Alignment side, double low,
                        double high) {
  auto* axis = new QLogValueAxis;
  // Labels stand at the powers of the base only: over less than two decades, powers of 2.
  axis->setBase(high / low >= 100 ? 10 : 2);
  axis->setTitleText(old->titleText());
  axis->setTitleFont(old->titleFont());
  axis->setTitleBrush(old->titleBrush());
  axis->setLabelsFont(old->labelsFont());
  axis->setLabelsColor(old->labelsColor());
  axis->setLabelFormat(QStringLiteral("%.3g"));
  axis->setMinorTickCount(axis->base() == 10 ? 8 : 1);
  chart->removeAxis(old);
  delete old;
  chart->addAxis(axis, side);
  axis->setRange(low, high);
  return axis;
}

// Qt's remarks about the environment (no XDG_RUNTIME_DIR, no display fonts) say nothing the
// user of a picture needs; its errors still show.
void quiet_qt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "motorlab: Qt: %s\n", message.toLocal8Bit().constData());
  }
}

// Keeps Qt quiet while it lives.
class QuietQt {
 public:
  QuietQt() : previous_(qInstallMessageHandler(quiet_qt)) {}
  QuietQt(const QuietQt&) = delete;
  QuietQt& operator=(const QuietQt&) = delete;
  ~QuietQt() { qInstallMessageHandler(previous_); }

 private:
  QtMessageHandler previous_;
};

void draw_chart(std::string_view path, const PictureChart& picture) {
  // The station's look from the module's own catalogue.
  const Variant* look = find_variant(text(picture.station));
  if (look == nullptr) throw ChartPictureError("a picture needs a station's look");

  // Charts are widgets of a scene: they need an application, and without a display the
  // offscreen platform.
  const QuietQt quiet;
  int argc = 1;
  char name[] = "motorlab";
  char* argv[] = {name, nullptr};
  std::optional<QApplication> app;
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app.emplace(argc, argv);
  }

  const QLocale locale =
      picture.decimal_separator == ',' ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c();
  StationChart c = make_station_chart(*look, locale);
  QChart* chart = c.chart;
  QGraphicsScene scene;
  scene.addItem(chart);  // the scene owns the chart from here
  chart->setTitle(to_qstring(text(picture.title)));
  c.axis_x->setTitleText(to_qstring(text(picture.x_title)));
  c.axis_y->setTitleText(to_qstring(text(picture.y_title)));

  const ChartBounds bounds = bounds_of(picture);
  // The station's own series takes the first curve, new ones in other colours the rest.
  const std::span<const PictureCurve> curves = curves_of(picture);
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PictureCurve& curve = curves[i];
    QLineSeries* series = c.series;
    if (i > 0) {
      series = new QLineSeries;
      chart->addSeries(series);
      series->setPen(QPen(overlay_colours[(i - 1) % std::size(overlay_colours)], 2));
      series->attachAxis(c.axis_x);
      series->attachAxis(c.axis_y);
    }
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(curve.count));
    for (std::size_t j = 0; j < curve.count; ++j)
      points.append(QPointF(curve.points[2 * j], curve.points[2 * j + 1]));
    series->replace(points);
    series->setName(to_qstring(text(curve.name)));
    series->setPointsVisible(picture.points_visible != 0);
  }
  const std::span<const double> failed_x(picture.failed_x, picture.failed_count);
  if (!failed_x.empty()) {
    auto* failed = new QScatterSeries;
    chart->addSeries(failed);
    failed->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    failed->setMarkerSize(9);
    failed->setColor(Qt::red);
    failed->setBorderColor(Qt::black);
    failed->setName(to_qstring(text(picture.failed_name)));
    failed->attachAxis(c.axis_x);
    failed->attachAxis(c.axis_y);
    for (double x : failed_x)
      failed->append(x, bounds.min_y);  // on the x axis, at the bottom of the scale
  }
  const bool legend = curves.size() > 1 || !failed_x.empty();
  if (legend) {
    chart->legend()->show();
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(design_font(chart_faces(), 13));
    // One curve and its failures: the curve needs no name in the legend.
    if (curves.size() == 1 && curves.front().name.size == 0) {
      for (QLegendMarker* marker : chart->legend()->markers(c.series))
        marker->setVisible(false);
    }
  }

  if (picture.log_axes != 0) {
    if (!(bounds.min_x > 0 && bounds.min_y > 0)) {
      throw ChartPictureError("logarithmic axes want positive values only");
    }
    QLogValueAxis* x = log_axis(chart, c.axis_x, Qt::AlignBottom, bounds.min_x, bounds.max_x);
    QLogValueAxis* y = log_axis(chart, c.axis_y, Qt::AlignLeft, bounds.min_y, bounds.max_y);
    for (QAbstractSeries* s : chart->series()) {
      s->attachAxis(x);
      s->attachAxis(y);
    }
  } else {
    apply_station_axes(c, chart_axes(bounds));
  }

  const QRectF area(QPointF(0, 0), QSizeF(picture_size));
  chart->setGeometry(area);
  chart->layout()->activate();
  QCoreApplication::processEvents();
  try {
    write_picture(to_qstring(path), picture_size, [&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      scene.render(&painter, area, area);
    });
  } catch (const PictureError& e) {
    throw ChartPictureError(e.what());
  }
}

PictureStatus write_chart(PictureText path, const PictureChart* chart, PictureReport report,
                          void* context) {
  try {
    draw_chart(text(path), *chart);
    return picture_ok;
  } catch (const std::bad_alloc&) {
    return picture_out_of_memory;
  } catch (const std::exception& e) {
    report(context, e.what(), std::strlen(e.what()));
    return picture_failed;
  } catch (...) {
    constexpr std::string_view unknown = "Qt failed without saying why";
    report(context, unknown.data(), unknown.size());
    return picture_failed;
  }
}

// The release as a C string, from the one place the version is kept.
constexpr auto version_text = [] {
  std::array<char, version.size() + 1> text{};
  std::copy(version.begin(), version.end(), text.begin());
  return text;
}();

constexpr PictureModule module{picture_module_abi, version_text.data(), write_chart};

}  // namespace
}  // namespace motorlab

extern "C" __attribute__((visibility("default"))) const motorlab::PictureModule*
motorlab_picture_module() {
  return &motorlab::module;
}
