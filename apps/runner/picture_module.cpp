// The runner's picture module (picture_module.h): its pictures drawn offscreen by Qt Charts, in
// the stations' look, and the stations' handouts as PDF. The runner opens it only when a picture is
// asked for.
#include "apps/runner/picture_module.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextDocument>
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
#include <functional>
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
#include "station/output_file.h"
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

// Charts are widgets of a scene: they need an application, and without a display the offscreen
// platform. One lives as long as this, unless one runs already.
class QtApplication {
 public:
  QtApplication() {
    if (QCoreApplication::instance() == nullptr) {
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      app_.emplace(argc_, argv_);
    }
  }

 private:
  QuietQt quiet_;
  int argc_ = 1;
  char name_[9] = "motorlab";
  char* argv_[2] = {name_, nullptr};
  std::optional<QApplication> app_;
};

// Lays the chart out at `size` (in the picture's pixels) and hands its scene and area to `use`.
void with_chart(const PictureChart& picture, QSizeF size,
                const std::function<void(QGraphicsScene&, const QRectF&)>& use) {
  // The station's look from the module's own catalogue.
  const Variant* look = find_variant(text(picture.station));
  if (look == nullptr) throw ChartPictureError("a picture needs a station's look");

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

  const QRectF area(QPointF(0, 0), size);
  chart->setGeometry(area);
  chart->layout()->activate();
  QCoreApplication::processEvents();
  use(scene, area);
}

void draw_chart(std::string_view path, const PictureChart& picture) {
  const QtApplication qt;
  with_chart(picture, QSizeF(picture_size), [&](QGraphicsScene& scene, const QRectF& area) {
    try {
      write_picture(to_qstring(path), picture_size, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, area, area);
      });
    } catch (const PictureError& e) {
      throw ChartPictureError(e.what());
    }
  });
}

QString html_of(PictureText t) {
  return to_qstring(text(t)).toHtmlEscaped();
}

// The heading and the help as one document, its text `points` high.
void fill_help(QTextDocument& doc, const PictureHandout& h, double points) {
  QFont font(chart_faces());
  font.setPointSizeF(points);
  doc.setDefaultFont(font);
  QString html = QStringLiteral("<p style=\"font-size:%1pt\"><b>%2</b></p>")
                     .arg(points * 1.5)
                     .arg(html_of(h.heading));
  for (const PictureSection& s : std::span(h.sections, h.section_count)) {
    html += QStringLiteral("<p style=\"margin-top:6px\"><b>%1</b></p>").arg(html_of(s.title));
    for (const PictureText& p : std::span(s.paragraphs, s.paragraph_count))
      html +=
          QStringLiteral("<p style=\"margin-top:0px; margin-bottom:2px\">%1</p>").arg(html_of(p));
  }
  doc.setHtml(html);
}

// What a picture's painter put in `buffer`, written whole to `path`.
void write_buffer(std::string_view path, const QBuffer& buffer) {
  try {
    write_whole_file(
        path, std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size())));
  } catch (const std::runtime_error& e) {
    throw ChartPictureError(e.what());
  }
}

// One A4 page: the heading and the help across the top, below them the table for the student's
// values on the left and the default run's chart on the right. The help's text is made smaller
// until it leaves room for both.

void draw_handout(std::string_view path, const PictureHandout& h) {
  const QtApplication qt;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(to_qstring(text(h.heading)));
    pdf.setCreator(QStringLiteral("motorlab"));
    QPainter painter(&pdf);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = pdf.width(), height = pdf.height();
    const double gap = 0.015 * height;

    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&pdf);
    doc.setTextWidth(width);
    double points = 9.5;
    fill_help(doc, h, points);
    while (doc.size().height() > 0.55 * height && points > 6) {
      points -= 0.25;
      fill_help(doc, h, points);
    }
    doc.drawContents(&painter);
    const double top = doc.size().height() + gap;
    const double below = height - top;

    // The table: a head row and the rows for the values, numbered.
    QFont font(chart_faces());
    font.setPointSizeF(points + 0.5);
    painter.setFont(font);
    const QRectF table(0, top, 0.42 * width, below);
    const QFontMetricsF metrics(font, &pdf);
    const double line = metrics.height();
    painter.drawText(QRectF(table.left(), table.top(), table.width(), line * 1.4),
                     Qt::AlignLeft | Qt::AlignVCenter, to_qstring(text(h.table_title)));
    const int rows = std::max(h.table_rows, 1);
    const double head_top = table.top() + line * 1.6;
    const double head_height = line * 2.6;  // a head may take two lines
    const double row_height =
        std::min(line * 1.9, (table.bottom() - head_top - head_height) / rows);
    const double columns[] = {table.left(), table.left() + 0.12 * table.width(),
                              table.left() + 0.56 * table.width(), table.right()};
    const QString heads[] = {QStringLiteral("№"), to_qstring(text(h.x_column)),
                             to_qstring(text(h.y_column))};
    painter.setPen(QPen(Qt::black, 2));
    const double bottom = head_top + head_height + rows * row_height;
    for (int i = 0; i < 3; ++i) {
      const QRectF cell(columns[i], head_top, columns[i + 1] - columns[i], head_height);
      painter.drawText(cell.adjusted(line * 0.3, 0, -line * 0.3, 0),
                       Qt::AlignCenter | Qt::TextWordWrap, heads[i]);
    }
    for (int r = 0; r <= rows; ++r) {
      const double y = head_top + head_height + r * row_height;
      painter.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
      if (r < rows) {
        painter.drawText(QRectF(columns[0], y, columns[1] - columns[0], row_height),
                         Qt::AlignCenter, QString::number(r + 1));
      }
    }
    painter.drawLine(QPointF(table.left(), head_top), QPointF(table.right(), head_top));
    for (double x : columns)
      painter.drawLine(QPointF(x, head_top), QPointF(x, bottom));

    // The chart of the default run, with what it shows above it.
    const QRectF beside(table.right() + 0.04 * width, top, width - table.right() - 0.04 * width,
                        below);
    QFont small = font;
    small.setPointSizeF(points);
    painter.setFont(small);
    const QRectF caption(beside.left(), beside.top(), beside.width(), line * 2.8);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     to_qstring(text(h.chart_caption)));
    const QRectF target(beside.left(), caption.bottom(), beside.width(),
                        std::min(beside.height() - caption.height(), beside.width() * 0.8));
    // Laid out narrower than a saved picture, so that its texts stay readable on paper.
    constexpr double chart_width = 520;
    const QSizeF size(chart_width, chart_width * target.height() / target.width());
    with_chart(h.chart, size, [&](QGraphicsScene& scene, const QRectF& area) {
      scene.render(&painter, target, area);
    });
    painter.end();
  }
  buffer.close();
  write_buffer(path, buffer);
}

void draw_svg_as_png(std::string_view path, std::string_view svg) {
  const QtApplication qt;
  QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
  if (!renderer.isValid()) throw ChartPictureError("the picture's SVG could not be read");
  const QSize size = renderer.defaultSize();
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw ChartPictureError("the PNG could not be encoded");
  buffer.close();
  write_buffer(path, buffer);
}

// What a drawing throws, as the module's entries say it: no exception crosses into the runner.
template <typename Draw>
PictureStatus guarded(PictureReport report, void* context, Draw draw) {
  try {
    draw();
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

PictureStatus write_chart(PictureText path, const PictureChart* chart, PictureReport report,
                          void* context) {
  return guarded(report, context, [&] { draw_chart(text(path), *chart); });
}

PictureStatus write_handout(PictureText path, const PictureHandout* handout, PictureReport report,
                            void* context) {
  return guarded(report, context, [&] { draw_handout(text(path), *handout); });
}

PictureStatus write_svg_as_png(PictureText path, PictureText svg, PictureReport report,
                               void* context) {
  return guarded(report, context, [&] { draw_svg_as_png(text(path), text(svg)); });
}

// The release as a C string, from the one place the version is kept.
constexpr auto version_text = [] {
  std::array<char, version.size() + 1> text{};
  std::copy(version.begin(), version.end(), text.begin());
  return text;
}();

constexpr PictureModule module{picture_module_abi, version_text.data(), write_chart, write_handout,
                               write_svg_as_png};

}  // namespace
}  // namespace motorlab

extern "C" __attribute__((visibility("default"))) const motorlab::PictureModule*
motorlab_picture_module() {
  return &motorlab::module;
}
