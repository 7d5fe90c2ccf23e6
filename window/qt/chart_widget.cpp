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
#include <algorithm>
#include <cmath>
#include <cstring>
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

namespace {

// The family, the size's bits and the weight: made at every text of every repaint, so without
// a number's text.
std::string face_key(const ChartFont& font) {
  std::string key = font.family;
  char size[sizeof font.pixel_size];
  std::memcpy(size, &font.pixel_size, sizeof size);
  key += '\x1f';
  key.append(size, sizeof size);
  key += font.bold ? 'b' : 'r';
  return key;
}

}  // namespace

const ChartTextCache::Face& ChartTextCache::face(const ChartFont& font) {
  // A layout measures text after text in one face: the last one found is found again without
  // a key made and hashed.
  if (last_face_ != nullptr && last_font_ == font) return *last_face_;
  const std::string key = face_key(font);
  if (const auto found = faces_.find(key); found != faces_.end()) {
    last_font_ = font;
    last_face_ = &found->second;
    return found->second;
  }
  Face& f = faces_[key];
  last_font_ = font;
  last_face_ = &f;
  f.font = chart_qfont(font, dpi_);
  // Measured as a device of that resolution draws it: an image of its dots per metre.
  QImage device(1, 1, QImage::Format_ARGB32);
  const int dots_per_metre = static_cast<int>(std::lround(dpi_ / 0.0254));
  device.setDotsPerMeterX(dots_per_metre);
  device.setDotsPerMeterY(dots_per_metre);
  f.metrics = QFontMetricsF(f.font, &device);
  return f;
}

ChartTextCache::Shaped& ChartTextCache::shaped(const ChartFont& font, std::string_view text) {
  // The key in a buffer of its own, which keeps its room from text to text.
  key_.clear();
  if (last_key_font_ != font) {
    last_key_ = face_key(font);
    last_key_font_ = font;
  }
  key_ += last_key_;
  key_ += '\x1f';
  key_ += text;
  if (const auto found = texts_.find(key_); found != texts_.end()) return found->second;
  // Tick labels come and go with the ranges: a cache that outgrows a few charts' worth of texts
  // starts again.
  if (texts_.size() > 500) texts_.clear();
  const Face& f = face(font);
  Shaped& s = texts_[key_];
  s.text.setText(text_of(text));
  s.text.setTextFormat(Qt::PlainText);
  s.width = f.metrics.horizontalAdvance(s.text.text());
  if (static_texts_) {
    s.text.setPerformanceHint(QStaticText::AggressiveCaching);
    s.text.prepare(QTransform(), f.font);
  }
  return s;
}

TextMetrics ChartTextCache::measure(const ChartFont& font, std::string_view text) {
  const double width = shaped(font, text).width;
  const Face& f = face(font);
  return TextMetrics{width, f.metrics.ascent(), f.metrics.descent()};
}

const QStaticText& ChartTextCache::text(const ChartFont& font, std::string_view text) {
  return shaped(font, text).text;
}

TextMetrics measure_chart_text(const ChartFont& font, std::string_view text, double dpi) {
  ChartTextCache cache(dpi, false);
  return cache.measure(font, text);
}

namespace {

// A text's box as it is drawn, before its turn: from its top left corner, relative to its
// anchor.
QRectF text_box(const Text& t, ChartTextCache& cache) {
  const ChartTextCache::Face& face = cache.face(t.font);
  const double width = cache.measure(t.font, t.text).width;
  const double ascent = face.metrics.ascent(), descent = face.metrics.descent();
  const double dx = t.h == HAlign::left ? 0 : t.h == HAlign::centre ? -width / 2 : -width;
  const double top = t.v == VAlign::top      ? 0
                     : t.v == VAlign::middle ? -(ascent + descent) / 2
                     : t.v == VAlign::bottom ? -(ascent + descent)
                                             : -ascent;
  return QRectF(dx, top, width, ascent + descent);
}

QRectF bounds_of(const std::vector<PixelPoint>& points) {
  if (points.empty()) return {};
  double left = points.front().x, right = left, top = points.front().y, bottom = top;
  for (const PixelPoint& q : points) {
    left = std::min(left, q.x);
    right = std::max(right, q.x);
    top = std::min(top, q.y);
    bottom = std::max(bottom, q.y);
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Where `item` may put pixels: its shape widened by its pen and two pixels (a line fills whole
// device pixels round its middle), a text's box by a quarter of its face and two pixels (glyphs
// reach past their advance and the face's ascent and descent, smoothed).
QRectF reach_of(const DrawItem& item, ChartTextCache& cache) {
  const auto widened = [](QRectF r, double by) { return r.adjusted(-by, -by, by, by); };
  return std::visit(
      [&](const auto& it) -> QRectF {
        using T = std::decay_t<decltype(it)>;
        if constexpr (std::is_same_v<T, FilledRect>) {
          return widened(QRectF(it.rect.x, it.rect.y, it.rect.width, it.rect.height), 1);
        } else if constexpr (std::is_same_v<T, RectOutline>) {
          return widened(QRectF(it.rect.x, it.rect.y, it.rect.width, it.rect.height),
                         it.width / 2 + 2);
        } else if constexpr (std::is_same_v<T, Line>) {
          return widened(
              QRectF(QPointF(it.from.x, it.from.y), QPointF(it.to.x, it.to.y)).normalized(),
              it.width / 2 + 2);
        } else if constexpr (std::is_same_v<T, Polyline>) {
          return it.points.empty() ? QRectF() : widened(bounds_of(it.points), it.width + 2);
        } else if constexpr (std::is_same_v<T, Segments>) {
          std::vector<PixelPoint> ends;
          for (const auto& [from, to] : it.lines) {
            ends.push_back(from);
            ends.push_back(to);
          }
          return ends.empty() ? QRectF() : widened(bounds_of(ends), it.width + 2);
        } else {
          if (it.text.empty()) return QRectF();
          const QRectF box = widened(text_box(it, cache), it.font.pixel_size / 4 + 2);
          return QTransform().translate(it.at.x, it.at.y).rotate(-it.rotation).mapRect(box);
        }
      },
      item);
}

bool same_rect(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool same_point(const PixelPoint& a, const PixelPoint& b) {
  return a.x == b.x && a.y == b.y;
}

// Whether two items draw the same pixels: the same kind, place, colour, pen and text.
bool same_item(const DrawItem& a, const DrawItem& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, FilledRect>) {
          return same_rect(x.rect, y.rect) && x.colour == y.colour;
        } else if constexpr (std::is_same_v<T, RectOutline>) {
          return same_rect(x.rect, y.rect) && x.colour == y.colour && x.width == y.width;
        } else if constexpr (std::is_same_v<T, Line>) {
          return same_point(x.from, y.from) && same_point(x.to, y.to) && x.colour == y.colour &&
                 x.width == y.width;
        } else if constexpr (std::is_same_v<T, Polyline>) {
          return x.points == y.points && x.colour == y.colour && x.width == y.width;
        } else if constexpr (std::is_same_v<T, Segments>) {
          return x.lines == y.lines && x.colour == y.colour && x.width == y.width;
        } else {
          return same_point(x.at, y.at) && x.text == y.text && x.font == y.font &&
                 x.colour == y.colour && x.h == y.h && x.v == y.v && x.rotation == y.rotation;
        }
      },
      a);
}

}  // namespace

void paint_chart(QPainter& p, const ChartDrawing& d, ChartTextCache& cache, const QRectF& only) {
  const auto pen = [](Rgb c, double width) {
    return QPen(QBrush(to_qcolor(c)), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  };
  // Without smoothing, a line along a row or a column of pixels is the pixels it covers, filled:
  // Qt strokes even a one pixel wide pen as an outline first, at many times the cost.
  const bool aliased = !p.testRenderHint(QPainter::Antialiasing);
  const ChartTextCache::Face* current_font = nullptr;
  // On a screen of several pixels to the point, in its own pixels: each line as thick as the
  // others, the curve without steps. A rectangle of device pixels, given in points.
  const double ratio = p.device() != nullptr ? p.device()->devicePixelRatioF() : 1.0;
  const auto fill_device = [&p, ratio](int x, int y, int width, int height, const QColor& c) {
    p.fillRect(QRectF(x / ratio, y / ratio, width / ratio, height / ratio), c);
  };
  const auto fill_line = [&](PixelPoint a, PixelPoint b, double width, const QColor& colour) {
    if (a.x != b.x && a.y != b.y) return false;
    const int w = static_cast<int>(std::max(1.0, std::round(width * ratio)));
    const int before = (w - 1) / 2;
    const auto device = [ratio](double v) { return static_cast<int>(std::floor(v * ratio)); };
    const int x0 = device(std::min(a.x, b.x)), x1 = device(std::max(a.x, b.x));
    const int y0 = device(std::min(a.y, b.y)), y1 = device(std::max(a.y, b.y));
    if (a.x == b.x) {
      fill_device(x0 - before, y0, w, y1 - y0 + 1, colour);
    } else {
      fill_device(x0, y0 - before, x1 - x0 + 1, w, colour);
    }
    return true;
  };
  const auto paint = [&](const auto& item) {
    using T = std::decay_t<decltype(item)>;
    if constexpr (std::is_same_v<T, FilledRect>) {
      const PixelRect& r = item.rect;
      p.fillRect(QRectF(r.x, r.y, r.width, r.height), to_qcolor(item.colour));
    } else if constexpr (std::is_same_v<T, RectOutline>) {
      const PixelRect& r = item.rect;
      if (aliased) {
        const QColor colour = to_qcolor(item.colour);
        const PixelPoint corners[] = {
            {r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
        for (int i = 0; i < 4; ++i)
          fill_line(corners[i], corners[(i + 1) % 4], item.width, colour);
        return;
      }
      p.setPen(pen(item.colour, item.width));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(r.x, r.y, r.width, r.height));
    } else if constexpr (std::is_same_v<T, Line>) {
      if (aliased && fill_line(item.from, item.to, item.width, to_qcolor(item.colour))) return;
      p.setPen(pen(item.colour, item.width));
      p.drawLine(QPointF(item.from.x, item.from.y), QPointF(item.to.x, item.to.y));
    } else if constexpr (std::is_same_v<T, Polyline>) {
      if (item.points.empty()) return;
      if (aliased) {
        // Without smoothing, a line across the plot is the pixel columns it crosses, each
        // filled over its span and half the pen's width round it: the pixels a stroke covers,
        // nearly, at a tenth of the cost of stroking a wide line.
        std::vector<PixelPoint> device_points;
        device_points.reserve(item.points.size());
        for (const PixelPoint& q : item.points)
          device_points.push_back({q.x * ratio, q.y * ratio});
        const std::vector<ColumnSpan> spans = column_spans(device_points);
        if (!spans.empty()) {
          const double width = item.width * ratio;
          const double half = width / 2;
          const int left_of_centre = static_cast<int>(std::floor((width - 1) / 2));
          const int pen = static_cast<int>(std::max(1.0, std::round(width)));
          std::vector<QRect> columns;
          columns.reserve(spans.size());
          for (const ColumnSpan& c : spans) {
            const int top = static_cast<int>(std::floor(c.top - half + 0.5));
            const int bottom = static_cast<int>(std::floor(c.bottom + half + 0.5));
            columns.emplace_back(c.column - left_of_centre, top, pen, std::max(1, bottom - top));
          }
          // All the columns in one call, in device pixels: the painter fills whole pixel
          // rectangles without a transform straight away, where a call of its own for each
          // column cost several times the pixels it fills.
          p.save();
          p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
          p.setPen(Qt::NoPen);
          p.setBrush(to_qcolor(item.colour));
          p.drawRects(columns.data(), static_cast<int>(columns.size()));
          p.restore();
          return;
        }
      }
      std::vector<QPointF> points;
      points.reserve(item.points.size());
      for (const PixelPoint& q : item.points)
        points.emplace_back(q.x, q.y);
      p.setPen(pen(item.colour, item.width));
      p.drawPolyline(points.data(), static_cast<int>(points.size()));
    } else if constexpr (std::is_same_v<T, Segments>) {
      std::vector<QLineF> lines;
      lines.reserve(item.lines.size());
      for (const auto& [from, to] : item.lines)
        lines.emplace_back(from.x, from.y, to.x, to.y);
      p.setPen(pen(item.colour, item.width));
      p.drawLines(lines.data(), static_cast<int>(lines.size()));
    } else {
      if (item.text.empty()) return;
      const ChartTextCache::Face& face = cache.face(item.font);
      const QStaticText& text = cache.text(item.font, item.text);
      // A static text stands by its top left corner.
      const QRectF box = text_box(item, cache);
      const double dx = box.x(), top = box.y(), ascent = face.metrics.ascent();
      // A painter resolves its face again at every font set, the same or not.
      if (current_font != &face) {
        p.setFont(face.font);
        current_font = &face;
      }
      p.setPen(to_qcolor(item.colour));
      const bool turned = item.rotation != 0;
      QPointF at(item.at.x + dx, item.at.y + top);
      if (turned) {
        p.save();
        p.translate(item.at.x, item.at.y);
        p.rotate(-item.rotation);  // Qt turns clockwise
        at = QPointF(dx, top);
      }
      // A static text is laid out for the painter's turn it was prepared with: a turned one is
      // laid out afresh anyway.
      if (cache.static_texts() && !turned) {
        p.drawStaticText(at, text);
      } else {
        p.drawText(at + QPointF(0, ascent), text.text());
      }
      if (turned) p.restore();
    }
  };
  for (const DrawItem& item : d.items) {
    // A repaint of part of the chart leaves out what lies wholly elsewhere: shaping and drawing
    // a text cost more than finding its box.
    if (!only.isNull() && !only.intersects(reach_of(item, cache))) continue;
    std::visit(paint, item);
  }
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
    ChartTextCache texts(picture_dpi, false);
    paint_chart(painter, d, texts);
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
  if (!laid_out_) {  // the whole chart is to be painted anyway
    changed();
    return;
  }
  // Laid out now, and repainted only where the new drawing differs from the one on the screen:
  // the panel, the titles and whatever the new axes leave in place stay as they are.
  const ChartDrawing shown = std::move(drawing_);
  laid_out_ = false;
  update(changed_area(shown, drawing()));
}

QRect ChartWidget::changed_area(const ChartDrawing& shown, const ChartDrawing& now) {
  if (shown.width != now.width || shown.height != now.height) return rect();
  QRectF area;
  // Each item of `items` without an equal one in `others` (most keep their index) changes the
  // pixels it reaches.
  const auto unmatched = [&](const std::vector<DrawItem>& items,
                             const std::vector<DrawItem>& others) {
    std::vector<bool> matched(others.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
      bool found = i < others.size() && same_item(items[i], others[i]);
      if (found) {
        matched[i] = true;
      } else {
        for (std::size_t j = 0; j < others.size() && !found; ++j) {
          if (!matched[j] && same_item(items[i], others[j])) found = matched[j] = true;
        }
      }
      if (!found) area |= reach_of(items[i], texts_);
    }
  };
  unmatched(now.items, shown.items);
  unmatched(shown.items, now.items);
  return area.toAlignedRect() & rect();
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
    if (texts_.dpi() != font_dpi()) texts_ = ChartTextCache(font_dpi(), true);
    drawing_ = lay_out_chart(chart_, width(), height(), scale_,
                             [this](const ChartFont& font, std::string_view text) {
                               return texts_.measure(font, text);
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

void ChartWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Shapes as the stations always drew them, without smoothing: it costs a curve eight times
  // the time; texts smoothed.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const QRect asked = event->rect();
  paint_chart(painter, drawing(), texts_, asked == rect() ? QRectF() : QRectF(asked));
}

void ChartWidget::clear_curves_now() {
  const bool had_marks = !chart_.marks.empty();
  for (ChartCurve& c : chart_.curves)
    c.points.clear();
  chart_.marks.clear();
  // Without scheduling a repaint of the whole chart, which the one below would otherwise take in.
  if (laid_out_ && !had_marks) {
    // Only the curves go; everything else stands where it was laid out.
    std::erase_if(drawing_.items,
                  [](const DrawItem& item) { return std::holds_alternative<Polyline>(item); });
  } else {
    laid_out_ = false;
  }
  if (had_marks) {  // a mark's text may reach past the plot
    repaint();
    return;
  }
  const PixelRect& plot = drawing().mapping.plot;
  // The curves' pens reach past the plot's frame by half their width.
  double reach = 1;
  for (const ChartCurve& c : chart_.curves)
    reach = std::max(reach, c.pen_width * scale_);
  repaint(QRectF(plot.x, plot.y, plot.width, plot.height)
              .adjusted(-reach, -reach, reach, reach)
              .toAlignedRect());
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
