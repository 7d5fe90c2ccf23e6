#include "ui/Unit1.h"

#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QColor>
#include <QElapsedTimer>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "ui/run_driver.h"
#include "ui/station_chart.h"

namespace motorlab {
namespace {

constexpr int form_width = 844, form_height = 587;  // outer size

// The design's faces are not on Linux. Liberation Sans has Arial's metrics and comes closest
// in width to the small sans serif the window was drawn with.
const QStringList window_face{"Liberation Sans", "Arial", "DejaVu Sans"};

// The system colour of scroll-bar backgrounds of the desktop the stations were designed on.
constexpr QColor scroll_bar_grey(200, 200, 200);
constexpr QColor chart_panel_cream(255, 251, 240);

// A small chart with a red curve: the stations' window icon.
QIcon station_icon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(chart_panel_cream);
  p.drawRect(QRectF(1.5, 1.5, 29, 29));
  p.setPen(QPen(Qt::red, 2.5));
  const QPointF curve[] = {{4, 26}, {10, 26}, {15, 8}, {19, 24}, {24, 26}, {28, 12}};
  p.drawPolyline(curve, std::size(curve));
  return QIcon(pixmap);
}

}  // namespace

void ChartPoints::add(double x, double y) {
  if (points_.empty()) {
    min_x_ = max_x_ = x;
    min_y_ = max_y_ = y;
  } else {
    min_x_ = std::min(min_x_, x);
    max_x_ = std::max(max_x_, x);
    min_y_ = std::min(min_y_, y);
    max_y_ = std::max(max_y_, y);
  }
  points_.append(QPointF(x, y));
}

void ChartPoints::clear() {
  points_.clear();
}

QRectF ChartPoints::bounds() const {
  return QRectF(QPointF(min_x_, min_y_), QPointF(max_x_, max_y_));
}

NumberFormat number_format_of(const QLocale& locale) {
  return NumberFormat{locale.decimalPoint() == QStringLiteral(",") ? ',' : '.'};
}

QString default_factor_text(const Variant& variant, NumberFormat format) {
  std::string text(variant.default_factor_text);
  std::replace(text.begin(), text.end(), ',', format.decimal_separator);
  return QString::fromStdString(text);
}

// The five operations of a run on this window. The points wait in a buffer of their own and
// reach the chart in one batch whenever the window is serviced, and once more at the end.
class TForm1::StationRun final : public RunWindow {
 public:
  explicit StationRun(TForm1& form) : form_(form) { since_refresh_.start(); }

  void set_start_enabled(bool enabled) override { form_.Button1->setEnabled(enabled); }

  void clear_results() override {
    points_.clear();
    form_.ClearResults();
  }

  void add_chart_point(double x, double y) override { points_.add(x, y); }

  void append_response(const std::string& text) override {
    form_.ListBox1->addItem(QString::fromStdString(text));
  }

  // The window answers at every servicing; the chart, whose relayout and repaint cost a few
  // milliseconds, takes the new points at most every chart_refresh_ms, which still shows a
  // long run growing and keeps a short one from paying for pictures nobody could follow.
  void process_pending_messages() override {
    if (since_refresh_.elapsed() >= form_.chart_refresh_ms) {
      show_points();
      since_refresh_.start();
    }
    QCoreApplication::processEvents();
  }

  void show_points() { form_.show_points(points_); }

 private:
  TForm1& form_;
  ChartPoints points_;
  QElapsedTimer since_refresh_;
};

TForm1::TForm1(const Variant& variant, const QLocale& locale, QWidget* parent)
    : QWidget(parent),
      variant_(variant),
      locale_(locale),
      format_(number_format_of(locale)),
      scale_(logicalDpiY() / design_dpi) {
  setWindowTitle(to_qstring(variant.caption));
  setWindowIcon(station_icon());
  move(scaled(variant.left), scaled(variant.top));  // of the frame, where there is one
  resize(scaled(form_width), scaled(form_height));  // until the frame is known
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, scroll_bar_grey);
  setPalette(palette);
  setFont(design_font(window_face, 13));

  build_controls();
  report_error = [this](const QString& message) { show_error(message); };
}

int TForm1::scaled(int design_pixels) const {
  return static_cast<int>(std::lround(design_pixels * scale_));
}

void TForm1::build_controls() {
  // A caption is as large as its text: where the face here is larger than the design's, the
  // label grows to the right and down instead of cutting its text off.
  const auto place_label = [this](QLabel* label, int left, int top, int width) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(design_font(window_face, 15));
    const QSize needed = label->sizeHint();
    label->setGeometry(scaled(left), scaled(top), std::max(scaled(width), needed.width()),
                       std::max(scaled(16), needed.height()));
  };

  Label1 = new QLabel(to_qstring(variant_.response_caption), this);
  place_label(Label1, 528, 11, variant_.response_label_width);

  Label2 = new QLabel(to_qstring(variant_.factor_caption), this);
  Label2->setLayoutDirection(Qt::LeftToRight);
  place_label(Label2, variant_.factor_label_left, 16, variant_.factor_label_width);

  Button1 = new QPushButton(QStringLiteral("Пуск"), this);
  QFont bold = design_font(window_face, 15);
  bold.setBold(true);
  Button1->setFont(bold);
  Button1->setToolTip(QStringLiteral("Нажмите для запуска программы"));
  Button1->setGeometry(scaled(64), scaled(488), scaled(81), scaled(33));
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  ListBox1 = new QListWidget(this);
  ListBox1->setToolTip(QStringLiteral("Значение функции отклика (Y)"));
  // One line tall: a horizontal scroll bar would cover the only line.
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setGeometry(scaled(552), scaled(40), scaled(97), scaled(25));

  build_chart();
  Chart1->setGeometry(scaled(24), scaled(88), scaled(721), scaled(377));

  Edit1 = new QLineEdit(default_factor_text(variant_, format_), this);
  Edit1->setToolTip(QStringLiteral("Поле ввода значения фактора Х"));
  Edit1->setGeometry(scaled(136), scaled(48), scaled(65), scaled(24));

  setTabOrder(Button1, ListBox1);
  setTabOrder(ListBox1, Chart1);
  setTabOrder(Chart1, Edit1);
  Button1->setFocus();
}

void TForm1::build_chart() {
  const StationChart c = make_station_chart(variant_, locale_);
  Series1 = c.series;
  axis_x_ = c.axis_x;
  axis_y_ = c.axis_y;
  QChart* chart = c.chart;

  Chart1 = new QChartView(chart, this);
  // Drawn without antialiasing, as the stations always were: a smoothed curve costs each
  // repaint nearly twice the time.
  Chart1->setRenderHint(QPainter::Antialiasing, false);
  Chart1->setBackgroundBrush(chart_panel_cream);
  Chart1->setFrameShape(QFrame::Box);
  Chart1->setFrameShadow(QFrame::Plain);
  Chart1->setLineWidth(1);
}

// The axes keep their ranges until the new run's points arrive: fitting them to nothing would
// relay the chart out once more for an empty picture.
void TForm1::ClearResults() {
  Series1->clear();
  ListBox1->clear();
  Chart1->viewport()->repaint();
}

void TForm1::show_points(const ChartPoints& points) {
  Series1->clear();
  if (!points.empty())
    fit_station_axes(StationChart{Series1->chart(), Series1, axis_x_, axis_y_}, points.bounds());
  Series1->replace(points.points());
}

void TForm1::Button1Click() {
  if (running_) return;  // Start is disabled during a run; a call from code waits too
  const std::string factor_text = Edit1->text().toStdString();
  std::optional<QString> error;
  running_ = true;
  StationRun run(*this);
  try {
    run_experiment(model_, variant_, factor_text, format_, run);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("Расчёт прерван непредвиденной ошибкой");
  }
  run.show_points();
  running_ = false;

  if (error) report_error(*error);
  if (close_requested_) {
    close_requested_ = false;
    close();
  }
}

// The designed size is the outer one, frame included. A window system tells the frame only once
// it has put one around the shown window (at once offscreen, with the first move under a window
// manager); then the window is made as much smaller, once.
void TForm1::fit_into_frame() {
  if (frame_fitted_ || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  frame_fitted_ = true;
  resize(scaled(form_width) - frame.left() - frame.right(),
         scaled(form_height) - frame.top() - frame.bottom());
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  fit_into_frame();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fit_into_frame();
}

void TForm1::show_error(const QString& message) {
  QMessageBox::critical(this, windowTitle(), message);
}

// The run owns the window until it ends; a close asked for meanwhile is carried out then.
void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    close_requested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace motorlab
