// The station window: the factor field, "Пуск", the live chart and the one-line response list,
// built from the station's catalogue row, with the journal of the session's runs, the context
// menus that copy and save, and the About box. It shows what the station core (station/)
// decides: the run, the journal, what is copied and saved; the window maps widgets and paints.
#pragma once

#include <QList>
#include <QLocale>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "numeric/number_text.h"
#include "station/station.h"
#include "variants/variants.h"
#include "window/qt/chart_widget.h"
#include "window/qt/journal.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace motorlab {

// The chart's point thinning and the window's placement on Qt's types: the station core's
// drawn_points, without_level_runs and place_inside.
QList<QPointF> drawn_points(const QList<QPointF>& points, double x_min, double x_max, int columns);
QList<QPointF> without_level_runs(const QList<QPointF>& points);
QPoint place_inside(const QRect& frame, const QRect& available);

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `locale` gives the decimal separator of what the user types and sees (the factor text, the
  // response, the axis labels); the application's default is the user's own.
  explicit TForm1(const Variant& variant, const QLocale& locale = QLocale(),
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, in declaration order; created in the order the window stacks them (Label1,
  // Label2, Button1, ListBox1, Chart1, Edit1).
  QPushButton* Button1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  ChartWidget* Chart1 = nullptr;
  ChartSeries* Series1 = nullptr;  // the chart's curve
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;

  // Removes every point of the chart and every line of the list, then repaints the chart: at
  // once, and only its plot area, the one part that changes.
  void ClearResults();

  // One experiment with the text of Edit1; the Start handler.
  void Button1Click();

  // Beside Start, in the room the design leaves there: what the station last said without
  // asking (where a file was saved). Hidden until then, and again a while after.
  QLabel* status_label = nullptr;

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

  bool running() const { return core_.running(); }

  // Every point of the latest run (the chart shows what its pixels can of them), a copy.
  QList<QPointF> chart_points() const;

  // The runs of this session, oldest first (a copy), and the window that lists them.
  QList<JournalEntry> journal() const;
  JournalWindow* journal_window() const { return journal_window_; }

  // What the context menus do; each also runs from code.
  void copy_response();
  void save_chart();
  void save_points();
  void show_journal();
  void show_about();

  // During a run the chart takes new points at most this often (ms), as from the next Start;
  // the window itself is serviced every 500 steps regardless.
  int chart_refresh_ms = 100;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class View;  // the core's view on this window

  void build_controls();
  void build_chart();
  void build_menus();
  void fit_into_frame();
  void show_error(const QString& message);
  void report(const QString& message, const QString& hint);
  void start_from_key();
  void show_status(const QString& text);
  int scaled(int design_pixels) const;

  const Variant& variant_;
  QLocale locale_;
  double scale_;  // screen pixels per design pixel (designed at 120 pixels per inch)
  QTimer* status_timer_ = nullptr;
  std::unique_ptr<View> view_;
  StationCore core_;
  JournalWindow* journal_window_ = nullptr;
  QString error_hint_;
  QSize designed_client_;  // the chart grows by as much as the window is larger than this
  bool frame_fitted_ = false;
};

// The decimal separator the run driver uses for a locale: ',' where the locale writes a comma,
// '.' everywhere else.
NumberFormat number_format_of(const QLocale& locale);

}  // namespace motorlab
