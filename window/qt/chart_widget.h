// The station core's chart on Qt: its drawing list painted by QPainter, on the screen and into
// picture files, and the widget that shows a chart description and tells the point under the
// mouse.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "station/chart_drawing.h"

class QPainter;

namespace motorlab {

// The Qt face of `font` for a device of `dpi` logical dots per inch: its pixel size exactly
// (Arial's family falls back to Liberation Sans, which has its metrics).
QFont chart_qfont(const ChartFont& font, double dpi);

// `text` in `font` as it is drawn on a device of `dpi` logical dots per inch.
TextMetrics measure_chart_text(const ChartFont& font, std::string_view text, double dpi);

// The faces, measures and laid out texts of a chart on a device of `dpi` logical dots per inch,
// each made once: a chart repaints the same titles and labels at every change of its curve, and
// Qt takes far longer to find a face and shape a text than to draw its glyphs.
class ChartTextCache {
 public:
  // `static_texts`: texts are drawn from glyphs laid out once, which Qt does for the screen's
  // resolution only; a picture of its own resolution draws them afresh.
  explicit ChartTextCache(double dpi, bool static_texts = true)
      : dpi_(dpi), static_texts_(static_texts) {}
  ChartTextCache(const ChartTextCache&) = delete;
  ChartTextCache& operator=(const ChartTextCache&) = delete;
  ChartTextCache(ChartTextCache&&) = default;
  ChartTextCache& operator=(ChartTextCache&&) = default;
  double dpi() const { return dpi_; }
  bool static_texts() const { return static_texts_; }

  struct Face {
    QFont font;
    QFontMetricsF metrics{QFont()};  // on a device of the cache's resolution
  };
  const Face& face(const ChartFont& font);
  TextMetrics measure(const ChartFont& font, std::string_view text);
  const QStaticText& text(const ChartFont& font, std::string_view text);

 private:
  struct Shaped {
    QStaticText text;
    double width = 0;
  };
  Shaped& shaped(const ChartFont& font, std::string_view text);

  double dpi_;
  bool static_texts_;
  std::unordered_map<std::string, Face> faces_;  // a node's place stays while others come
  std::unordered_map<std::string, Shaped> texts_;
  // The last face asked for, pointing into faces_: a move takes the nodes with it, a copy would
  // not, so the cache is moved only.
  std::optional<ChartFont> last_font_;
  const Face* last_face_ = nullptr;
  std::optional<ChartFont> last_key_font_;
  std::string last_key_;  // face_key of last_key_font_
  std::string key_;
};

// Paints `drawing` from the painter's origin with the faces of `cache`; with `only`, only what
// lies there is needed (what reaches no pixel of it is left out).
void paint_chart(QPainter& painter, const ChartDrawing& drawing, ChartTextCache& cache,
                 const QRectF& only = QRectF());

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

  // Takes the curves off and repaints the plot area at once, the one part that changes.
  void clear_curves_now();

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
  // Where the pixels of `now` may differ from those of `shown`, laid out on the same size.
  QRect changed_area(const ChartDrawing& shown, const ChartDrawing& now);

  ChartDescription chart_;
  double scale_;
  ChartDrawing drawing_;
  bool laid_out_ = false;
  ChartTextCache texts_{96};
  ChartSeries series_;
};

}  // namespace motorlab
