#include "window/qt/chart_widget.h"

#include <QBuffer>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "window/qt/station_chart.h"

namespace motorlab {
namespace {

// A picture file's dots per inch: the usual screen's, so that its texts measure as they draw.
constexpr double picture_dpi = 96;

QColor to_qcolor(Rgb c) {
  return QColor(c.red, c.green, c.blue);
}

QString text_of(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QFont chart_qfont(const ChartFont& font, double dpi) {
  QFont f;
  if (font.family == "Arial") {
    f.setFamilies(chart_faces());
  } else {
    f.setFamilies({QString::fromStdString(font.family), QStringLiteral("DejaVu Sans")});
  }
  // A point size gives a fractional pixel size, which QFont::setPixelSize cannot.
  f.setPointSizeF(font.pixel_size * 72.0 / dpi);
  f.setBold(font.bold);
  return f;
}

TextMetrics measure_chart_text(const ChartFont& font, std::string_view text, double dpi) {
  // Measured as a device of that resolution draws it: an image of its dots per metre.
  QImage device(1, 1, QImage::Format_ARGB32);
  const int dots_per_metre = static_cast<int>(std::lround(dpi / 0.0254));
  device.setDotsPerMeterX(dots_per_metre);
  device.setDotsPerMeterY(dots_per_metre);
  const QFontMetricsF m(chart_qfont(font, dpi), &device);
  return TextMetrics{m.horizontalAdvance(text_of(text)), m.ascent(), m.descent()};
}

void paint_chart(QPainter& p, const ChartDrawing& d, double dpi) {
  const auto pen = [](Rgb c, double width) {
    return QPen(QBrush(to_qcolor(c)), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  };
  const auto paint = [&](const auto& item) {
    using T = std::decay_t<decltype(item)>;
    if constexpr (std::is_same_v<T, FilledRect>) {
      const PixelRect& r = item.rect;
      p.fillRect(QRectF(r.x, r.y, r.width, r.height), to_qcolor(item.colour));
    } else if constexpr (std::is_same_v<T, RectOutline>) {
      const PixelRect& r = item.rect;
      p.setPen(pen(item.colour, item.width));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(r.x, r.y, r.width, r.height));
    } else if constexpr (std::is_same_v<T, Line>) {
      p.setPen(pen(item.colour, item.width));
      p.drawLine(QPointF(item.from.x, item.from.y), QPointF(item.to.x, item.to.y));
    } else if constexpr (std::is_same_v<T, Polyline>) {
      if (item.points.empty()) return;
      std::vector<QPointF> points;
      points.reserve(item.points.size());
      for (const PixelPoint& q : item.points)
        points.emplace_back(q.x, q.y);
      p.setPen(pen(item.colour, item.width));
      p.drawPolyline(points.data(), static_cast<int>(points.size()));
    } else {
      if (item.text.empty()) return;
      const QFont font = chart_qfont(item.font, dpi);
      const QFontMetricsF m(font, p.device());
      const QString text = text_of(item.text);
      const double width = m.horizontalAdvance(text);
      const double dx = item.h == HAlign::left ? 0 : item.h == HAlign::centre ? -width / 2 : -width;
      const double dy = item.v == VAlign::top      ? m.ascent()
                        : item.v == VAlign::middle ? (m.ascent() - m.descent()) / 2
                        : item.v == VAlign::bottom ? -m.descent()
                                                   : 0;
      p.setFont(font);
      p.setPen(to_qcolor(item.colour));
      p.save();
      p.translate(item.at.x, item.at.y);
      if (item.rotation != 0) p.rotate(-item.rotation);  // Qt turns clockwise
      p.drawText(QPointF(dx, dy), text);
      p.restore();
    }
  };
  for (const DrawItem& item : d.items)
    std::visit(paint, item);
}

std::string chart_png(const ChartDrawing& d) {
  QImage image(static_cast<int>(std::ceil(d.width)), static_cast<int>(std::ceil(d.height)),
               QImage::Format_RGB32);
  const int dots_per_metre = static_cast<int>(std::lround(picture_dpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint_chart(painter, d, picture_dpi);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw PictureError("the PNG could not be encoded");
  return bytes.toStdString();
}

QList<QPointF> ChartSeries::points() const {
  QList<QPointF> list;
  const std::vector<ChartPoint>& points = chart_.chart_.curves.front().points;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const ChartPoint& q : points)
    list.append(QPointF(q.x, q.y));
  return list;
}

int ChartSeries::count() const {
  return static_cast<int>(chart_.chart_.curves.front().points.size());
}

QPen ChartSeries::pen() const {
  const ChartCurve& c = chart_.chart_.curves.front();
  return QPen(to_qcolor(c.colour), c.pen_width);
}

void ChartSeries::replace(const QList<QPointF>& points) {
  std::vector<ChartPoint>& curve = chart_.chart_.curves.front().points;
  curve.clear();
  for (const QPointF& q : points)
    curve.push_back(ChartPoint{q.x(), q.y()});
  chart_.changed();
}

void ChartSeries::append(double x, double y) {
  chart_.chart_.curves.front().points.push_back(ChartPoint{x, y});
  chart_.changed();
}

void ChartSeries::clear() {
  chart_.chart_.curves.front().points.clear();
  chart_.changed();
}

ChartWidget::ChartWidget(ChartDescription chart, double scale, QWidget* parent)
    : QWidget(parent), chart_(std::move(chart)), scale_(scale), series_(*this) {
  if (chart_.curves.empty()) chart_.curves.emplace_back();
  chart_.look.panel_border = true;        // the widget's single border
  setAttribute(Qt::WA_OpaquePaintEvent);  // the panel covers every pixel
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);  // Tab reaches it, and the menu key opens its menu
}

void ChartWidget::set_chart(ChartDescription chart) {
  chart_ = std::move(chart);
  if (chart_.curves.empty()) chart_.curves.emplace_back();
  chart_.look.panel_border = true;
  changed();
}

void ChartWidget::set_curve(std::span<const ChartPoint> points, const ChartAxes& axes) {
  chart_.curves.front().points.assign(points.begin(), points.end());
  if (!points.empty()) {
    // An axis without a finite scale keeps the one it has.
    if (axes.x) chart_.axes.x = axes.x;
    if (axes.y) chart_.axes.y = axes.y;
  }
  changed();
}

void ChartWidget::changed() {
  laid_out_ = false;
  update();
}

double ChartWidget::font_dpi() const {
  return logicalDpiY();
}

const ChartDrawing& ChartWidget::drawing() {
  if (!laid_out_) {
    const double dpi = font_dpi();
    drawing_ = lay_out_chart(chart_, width(), height(), scale_,
                             [dpi](const ChartFont& font, std::string_view text) {
                               return measure_chart_text(font, text, dpi);
                             });
    laid_out_ = true;
  }
  return drawing_;
}

QString ChartWidget::point_text_at(QPointF at) {
  const std::vector<ChartPoint>& curve = chart_.curves.front().points;
  const std::optional<std::size_t> i = nearest_point(curve, drawing().mapping, {at.x(), at.y()});
  if (!i) return {};
  return QString::fromStdString(point_label(chart_, curve[*i]));
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Shapes as the stations always drew them, without smoothing: it nearly doubles the cost of a
  // curve; texts smoothed.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  paint_chart(painter, drawing(), font_dpi());
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  laid_out_ = false;
}

bool ChartWidget::event(QEvent* event) {
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip) {
    QPointF at;
    QPoint global;
    if (event->type() == QEvent::MouseMove) {
      const auto* e = static_cast<QMouseEvent*>(event);
      at = e->position();
      global = e->globalPosition().toPoint();
    } else {
      const auto* e = static_cast<QHelpEvent*>(event);
      at = e->pos();
      global = e->globalPos();
    }
    const QString text = point_text_at(at);
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(global, text, this);
    }
    if (event->type() == QEvent::ToolTip) return true;
  }
  return QWidget::event(event);
}

}  // namespace motorlab
