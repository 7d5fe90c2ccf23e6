// The station window: the factor field, "Пуск", the live chart and the one-line response list,
// built from the station's catalogue row; the run itself is the run driver's. Beside it the
// journal of the session's runs, the context menus that copy and save, and the About box.
#pragma once

#include <QFont>
#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "model/data.h"
#include "numeric/number_text.h"
#include "variants/variants.h"

class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QMenu;
class QPushButton;
class QValueAxis;

namespace motorlab {

class JournalWindow;

// One run of the session, as the journal keeps it.
struct JournalEntry {
  QString time;                   // time of day, "14:05:31"
  QString factor;                 // the factor text as it was typed
  QString response;               // the response text, empty when the run failed
  QString message;                // the station's message when it failed, else empty
  bool factor_is_number = false;  // the text was read as a number (the run got past it)
};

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

// What of a curve can show in `columns` pixel columns across [x_min, x_max]: in each column its
// first, lowest, highest and last point, in their order. Drawn as a line it covers the same
// pixels as every point would, at a fraction of the cost of a run's thousands of points; the
// extremes, the fuel stations' response among them, are kept exactly.
QList<QPointF> drawn_points(const QList<QPointF>& points, double x_min, double x_max, int columns);

// `points` without those that lie level with the point before and the point after them: such a
// point is on the straight line between its neighbours, so the line drawn without it covers the
// same pixels. The fuel stations' curves stay level for long stretches of each cycle.
QList<QPointF> without_level_runs(const QList<QPointF>& points);

// Where a window whose frame is `frame` goes on a screen whose free area is `available`: where
// it fits, where it is; where it would reach past an edge, moved back just enough; where it is
// larger than the area, with its top-left corner at the area's.
QPoint place_inside(const QRect& frame, const QRect& available);

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `locale` gives the decimal separator of what the user types and sees (the factor text, the
  // response, the axis labels); the application's default is the user's own.
  explicit TForm1(const Variant& variant, const QLocale& locale = QLocale(),
                  QWidget* parent = nullptr);

  // The controls, in declaration order; created in the order the window stacks them (Label1,
  // Label2, Button1, ListBox1, Chart1, Edit1).
  QPushButton* Button1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QChartView* Chart1 = nullptr;
  QLineSeries* Series1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;

  // Removes every point of the chart and every line of the list, then repaints the chart: at
  // once, and only its plot area, the one part that changes.
  void ClearResults();

  // One experiment with the text of Edit1; the Start handler.
  void Button1Click();

  // The context menus of the list and of the chart.
  QMenu* response_menu = nullptr;
  QMenu* chart_menu = nullptr;

  // How an error reaches the user: a message box with a stop icon unless replaced. Its text is
  // `message` word for word; error_hint() may say below it what to do.
  std::function<void(const QString& message)> report_error;
  const QString& error_hint() const { return error_hint_; }

  // Asks for the name of a file to write: the dialog's caption, its filters ("PNG (*.png);;SVG
  // (*.svg)") and a suggested name; an empty result means the user cancelled. A file dialog
  // unless replaced.
  std::function<QString(const QString& caption, const QString& filters, const QString& suggested)>
      choose_file_to_save;

  bool running() const { return running_; }

  // Every point of the latest run (the chart shows what its pixels can of them).
  const QList<QPointF>& chart_points() const { return points_.points(); }

  // The runs of this session, oldest first, and the window that lists them.
  const QList<JournalEntry>& journal() const { return journal_; }
  JournalWindow* journal_window() const { return journal_window_; }

  // What the context menus do; each also runs from code.
  void copy_response();
  void save_chart();
  void save_points();
  void show_journal();
  void show_about();

  // Asks for a file name with choose_file_to_save and lets `write` write that file; a write that
  // fails (throws) is reported, and the window loses nothing.
  void save_as(const QString& caption, const QString& filters, const QString& suggested,
               const std::function<void(const QString& path)>& write);

  // During a run the chart takes new points at most this often (ms); the window itself is
  // serviced every 500 steps regardless.
  int chart_refresh_ms = 100;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class StationRun;  // the window's side of a run

  // The latest run, for saving its points.
  struct LastRun {
    QString factor;
    bool factor_is_number = false;
    std::optional<std::string> failure;
    real response = 0;
  };

  void build_controls();
  void build_chart();
  void build_menus();
  void fit_into_frame();
  void show_points();
  void show_error(const QString& message);
  void report(const QString& message, const QString& hint);
  void start_from_key();
  void record_run(const QString& factor, bool factor_is_number, const QString& response,
                  const QString& message);
  int scaled(int design_pixels) const;
  QString station_name() const;

  const Variant& variant_;
  QLocale locale_;
  NumberFormat format_;
  double scale_;  // screen pixels per design pixel (designed at 120 pixels per inch)
  QValueAxis* axis_x_ = nullptr;
  QValueAxis* axis_y_ = nullptr;
  Model model_;
  ChartPoints points_;  // of the latest run
  std::optional<LastRun> last_run_;
  QList<JournalEntry> journal_;
  JournalWindow* journal_window_ = nullptr;
  QString error_hint_;
  QString last_folder_;    // where the last file was saved
  QSize designed_client_;  // the chart grows by as much as the window is larger than this
  bool running_ = false;
  bool close_requested_ = false;
  bool frame_fitted_ = false;
};

// Writes `bytes` to `path` whole or not at all (beside its name, then renamed); throws
// std::runtime_error with the reason.
void write_file_atomically(const QString& path, const QByteArray& bytes);

// The decimal separator the run driver uses for a locale: ',' where the locale writes a comma,
// '.' everywhere else.
NumberFormat number_format_of(const QLocale& locale);

// A catalogue default (written with a comma) in the separator of `format`.
QString default_factor_text(const Variant& variant, NumberFormat format);

}  // namespace motorlab
