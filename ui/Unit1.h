// The station window: the factor field, "Пуск", the live chart and the one-line response list,
// built from the station's catalogue row; the run itself is the run driver's.
#pragma once

#include <QFont>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "model/data.h"
#include "ui/number_text.h"
#include "variants/variants.h"

class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QPushButton;
class QValueAxis;

namespace motorlab {

// A run's chart points with their bounding box, kept apart from the series: the series is
// refilled from here once per batch, because appending to a series costs time linear in its
// length and every change of an axis range relays the whole chart out.
class ChartPoints {
 public:
  void add(double x, double y);
  void clear();
  bool empty() const { return points_.empty(); }
  const QList<QPointF>& points() const { return points_; }
  QRectF bounds() const;  // left = min x, top = min y, right = max x, bottom = max y

 private:
  QList<QPointF> points_;
  double min_x_ = 0, max_x_ = 0, min_y_ = 0, max_y_ = 0;
};

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `locale` gives the decimal separator of what the user types and sees (the factor text, the
  // response, the axis labels); the application's default is the user's own.
  explicit TForm1(const Variant& variant, const QLocale& locale = QLocale(),
                  QWidget* parent = nullptr);

  // The controls by their documented names, in declaration order; created in the order the
  // window stacks them (Label1, Label2, Button1, ListBox1, Chart1, Edit1).
  QPushButton* Button1;
  QListWidget* ListBox1;
  QChartView* Chart1;
  QLineSeries* Series1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;

  // Removes every point of the chart and every line of the list, then repaints the chart.
  void ClearResults();

  // One experiment with the text of Edit1; the Start handler.
  void Button1Click();

  // How a run error reaches the user: a message box with a stop icon unless replaced.
  std::function<void(const QString& message)> report_error;

  bool running() const { return running_; }

  // During a run the chart takes new points at most this often (ms); the window itself is
  // serviced every 500 steps regardless.
  int chart_refresh_ms = 100;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  class StationRun;  // the window's side of a run

  void build_controls();
  void build_chart();
  void fit_into_frame();
  void show_points(const ChartPoints& points);
  void show_error(const QString& message);
  int scaled(int design_pixels) const;

  const Variant& variant_;
  QLocale locale_;
  NumberFormat format_;
  double scale_;  // screen pixels per design pixel (designed at 120 pixels per inch)
  QValueAxis* axis_x_ = nullptr;
  QValueAxis* axis_y_ = nullptr;
  Model model_;
  bool running_ = false;
  bool close_requested_ = false;
  bool frame_fitted_ = false;
};

// The decimal separator the run driver uses for a locale: ',' where the locale writes a comma,
// '.' everywhere else.
NumberFormat number_format_of(const QLocale& locale);

// A catalogue default (written with a comma) in the separator of `format`.
QString default_factor_text(const Variant& variant, NumberFormat format);

}  // namespace motorlab
