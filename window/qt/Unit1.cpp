#include "window/qt/Unit1.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMargins>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTime>
#include <QWindow>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/rks_unit.h"
#include "run/run_driver.h"
#include "run/trace_csv.h"
#include "window/qt/journal.h"
#include "window/qt/station_chart.h"

namespace motorlab {
namespace {

constexpr int form_width = 844, form_height = 587;  // outer size

// The layout's design pixels assume a small sans serif of Arial's metrics; Liberation Sans has
// them and comes with Debian.
const QStringList window_face{"Liberation Sans", "Arial", "DejaVu Sans"};

// The light grey the layout is drawn on: a fixed colour, so that every desktop theme shows the
// window alike.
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

// The widest text a response can be: 15 significant digits in the general format, with a sign
// and the separator, in each of its shapes (a small value written out, one with an exponent,
// four digits before the separator as the temperatures have). Digits are all as wide as '8' in
// the faces used here.
QStringList widest_responses(NumberFormat format) {
  QStringList texts{"-0,000888888888888888", "-8,88888888888888e-88", "-8888,88888888888",
                    "-888888888888888"};
  for (QString& t : texts)
    t.replace(',', QChar(format.decimal_separator));
  return texts;
}

// A logical coordinate near `at` that falls on a whole device pixel at `dpr` (at 150 % every
// other one, at 125 % every fourth): a frame that starts or ends inside a device pixel loses
// that line. `up` takes the next such coordinate, otherwise the nearest.
int on_device_pixel(int at, double dpr, bool up) {
  const auto whole = [dpr](int c) {
    const double device = c * dpr;
    return std::abs(device - std::round(device)) < 1e-6;
  };
  for (int k = 0; k < 8; ++k) {
    if (whole(at + k)) return at + k;
    if (!up && whole(at - k)) return at - k;
  }
  return at;  // a ratio without such a coordinate nearby
}

QRect on_device_pixels(const QRect& r, double dpr) {
  const int left = on_device_pixel(r.left(), dpr, false);
  const int top = on_device_pixel(r.top(), dpr, false);
  const int right = on_device_pixel(left + r.width(), dpr, true);
  const int bottom = on_device_pixel(top + r.height(), dpr, true);
  return QRect(left, top, right - left, bottom - top);
}

// The hint below a run's error: what to type instead.
QString hint_for_conversion(const Variant& v, NumberFormat format) {
  const QString separator =
      format.decimal_separator == ',' ? QStringLiteral("запятая") : QStringLiteral("точка");
  return QStringLiteral("Введите число; десятичный разделитель — %1, например %2.")
      .arg(separator, default_factor_text(v, format));
}

QString hint_for_model_error(const Variant& v, NumberFormat format) {
  return QStringLiteral(
             "Модель не смогла досчитать опыт с этим значением фактора. Попробуйте значение "
             "ближе к %1.")
      .arg(default_factor_text(v, format));
}

// The response of the list as the CSV writes it.
std::string point_text(real value) {
  return format_real(value, NumberFormat{'.'});
}

}  // namespace

QList<QPointF> drawn_points(const QList<QPointF>& points, double x_min, double x_max, int columns) {
  if (columns < 1 || points.size() <= 4 * static_cast<qsizetype>(columns) || !(x_max > x_min))
    return points;
  QList<QPointF> drawn;
  drawn.reserve(4 * columns + 4);
  const double per_column = columns / (x_max - x_min);
  qsizetype first = 0;
  while (first < points.size()) {
    const double column = std::floor((points[first].x() - x_min) * per_column);
    qsizetype last = first, lowest = first, highest = first;
    while (last + 1 < points.size() &&
           std::floor((points[last + 1].x() - x_min) * per_column) == column) {
      ++last;
      if (points[last].y() < points[lowest].y()) lowest = last;
      if (points[last].y() > points[highest].y()) highest = last;
    }
    qsizetype kept[] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
    for (std::size_t i = 0; i < std::size(kept); ++i) {
      if (i == 0 || kept[i] != kept[i - 1]) drawn.append(points[kept[i]]);
    }
    first = last + 1;
  }
  return drawn;
}

QList<QPointF> without_level_runs(const QList<QPointF>& points) {
  QList<QPointF> kept;
  kept.reserve(points.size());
  for (qsizetype i = 0; i < points.size(); ++i) {
    const bool inside_level_run = i > 0 && i + 1 < points.size() &&
                                  points[i - 1].y() == points[i].y() &&
                                  points[i + 1].y() == points[i].y();
    if (!inside_level_run) kept.append(points[i]);
  }
  return kept;
}

QPoint place_inside(const QRect& frame, const QRect& available) {
  const auto fit = [](int at, int size, int low, int length) {
    return std::max(low, std::min(at, low + length - size));
  };
  return QPoint(fit(frame.x(), frame.width(), available.x(), available.width()),
                fit(frame.y(), frame.height(), available.y(), available.height()));
}

void write_file_atomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    throw std::runtime_error(file.errorString().toStdString());
  }
}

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
    form_.points_.clear();
    form_.ClearResults();
  }

  void add_chart_point(double x, double y) override { form_.points_.add(x, y); }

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

  void show_points() { form_.show_points(); }

 private:
  TForm1& form_;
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
  // The designed place, of the frame where there is one, unless it reaches past the screen.
  const QRect designed(scaled(variant.left), scaled(variant.top), scaled(form_width),
                       scaled(form_height));
  const QScreen* screen = QGuiApplication::screenAt(designed.topLeft());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  move(screen != nullptr ? place_inside(designed, screen->availableGeometry())
                         : designed.topLeft());
  resize(designed.size());  // until the frame is known
  designed_client_ = designed.size();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, scroll_bar_grey);
  setPalette(palette);
  setFont(design_font(window_face, 13));

  build_controls();
  build_menus();
  report_error = [this](const QString& message) { show_error(message); };
  choose_file_to_save = [this](const QString& caption, const QString& filters,
                               const QString& suggested) {
    QFileDialog dialog(this, caption, suggested, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets the chosen type's ("Рисунок PNG (*.png)": png).
    const auto ending_of = [](const QString& filter) {
      const qsizetype at = filter.lastIndexOf(QStringLiteral("(*."));
      return at < 0 ? QString() : filter.mid(at + 3).chopped(1);
    };
    dialog.setDefaultSuffix(ending_of(dialog.selectedNameFilter()));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString& filter) { dialog.setDefaultSuffix(ending_of(filter)); });
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
  };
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
  // One line tall: a scroll bar would cover the only line.
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // At its designed place, as wide as the widest response needs (the design's 97 pixels held
  // nine digits), and never less high than its line.
  const QFontMetrics metrics(ListBox1->font());
  int text_width = 0;
  for (const QString& t : widest_responses(format_))
    text_width = std::max(text_width, metrics.horizontalAdvance(t));
  const int text_margin =
      ListBox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox1) + 1;
  const int frame = ListBox1->frameWidth();
  const QRect list(scaled(552), scaled(40),
                   std::max(scaled(97), text_width + 2 * (text_margin + frame) + scaled(8)),
                   std::max(scaled(25), metrics.height() + 2 * frame + 4));
  ListBox1->setGeometry(on_device_pixels(list, devicePixelRatioF()));
  // The frame is drawn under the list's inner area, which at a fractional scale reaches into
  // the frame's last pixel: filled itself, the inner area would paint the right and bottom
  // lines over. The list fills its whole rectangle instead.
  ListBox1->setBackgroundRole(QPalette::Base);
  ListBox1->setAutoFillBackground(true);
  ListBox1->viewport()->setAutoFillBackground(false);

  build_chart();
  Chart1->setGeometry(scaled(24), scaled(88), scaled(721), scaled(377));

  Edit1 = new QLineEdit(default_factor_text(variant_, format_), this);
  Edit1->setToolTip(QStringLiteral("Поле ввода значения фактора Х"));
  Edit1->setGeometry(scaled(136), scaled(48), scaled(65), scaled(24));

  setTabOrder(Button1, ListBox1);
  setTabOrder(ListBox1, Chart1);
  setTabOrder(Chart1, Edit1);
  Button1->setFocus();

  // Enter runs the experiment as Start does, in the field and on Start.
  connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::start_from_key);
  Button1->installEventFilter(this);
}

void TForm1::build_menus() {
  const auto action = [this](QMenu* menu, const QString& text, auto slot) {
    QAction* a = menu->addAction(text);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  response_menu = new QMenu(this);
  QAction* copy = action(response_menu, QStringLiteral("Копировать"), &TForm1::copy_response);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  ListBox1->addAction(copy);  // Ctrl+C on the list copies the whole line too
  action(response_menu, QStringLiteral("Журнал опытов…"), &TForm1::show_journal)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  response_menu->addSeparator();
  action(response_menu, QStringLiteral("О программе"), &TForm1::show_about);

  chart_menu = new QMenu(this);
  action(chart_menu, QStringLiteral("Сохранить график…"), &TForm1::save_chart);
  action(chart_menu, QStringLiteral("Сохранить точки…"), &TForm1::save_points);
  action(chart_menu, QStringLiteral("Журнал опытов…"), &TForm1::show_journal)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  chart_menu->addSeparator();
  action(chart_menu, QStringLiteral("О программе"), &TForm1::show_about);

  // A menu's own loop would hold a run up while it is open: during a run there is none.
  const auto open_at = [this](QWidget* widget, QMenu* menu) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, menu](QPoint at) {
      if (running_) return;
      const QList<QAction*> actions = menu->actions();
      if (menu == chart_menu) actions[1]->setEnabled(last_run_.has_value());
      if (menu == response_menu) actions[0]->setEnabled(ListBox1->count() > 0);
      menu->popup(widget->mapToGlobal(at));
    });
  };
  open_at(ListBox1, response_menu);
  open_at(Chart1, chart_menu);

  auto* journal_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
  connect(journal_key, &QShortcut::activated, this, &TForm1::show_journal);
}

void TForm1::build_chart() {
  const StationChart c = make_station_chart(variant_, locale_);
  Series1 = c.series;
  axis_x_ = c.axis_x;
  axis_y_ = c.axis_y;
  QChart* chart = c.chart;

  Chart1 = new QChartView(chart, this);
  // Drawn without antialiasing: a smoothed curve costs each repaint nearly twice the time.
  Chart1->setRenderHint(QPainter::Antialiasing, false);
  Chart1->setBackgroundBrush(chart_panel_cream);
  Chart1->setFrameShape(QFrame::Box);
  Chart1->setFrameShadow(QFrame::Plain);
  Chart1->setLineWidth(1);
}

// The axes keep their ranges until the new run's points arrive: fitting them to nothing would
// relay the chart out once more for an empty picture. The curve is drawn only inside the plot
// area (its pen reaching less than a pixel past it), so repainting that area puts the empty chart
// on the screen without drawing the titles and labels again.
void TForm1::ClearResults() {
  const QChart* chart = Chart1->chart();
  const QRect curve = Chart1->viewportTransform()
                          .mapRect(chart->mapRectToScene(chart->plotArea()))
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1);
  Series1->clear();
  ListBox1->clear();
  Chart1->viewport()->repaint(curve);
}

// The chart is handed what its pixel columns can show of the points (every extreme kept), less
// the points inside level stretches: a series costs time in proportion to its points at every
// change (it outlines the whole curve for the mouse) and at every repaint.
void TForm1::show_points() {
  Series1->clear();
  if (points_.empty()) return;
  const QRectF bounds = points_.bounds();
  QChart* chart = Series1->chart();
  fit_station_axes(StationChart{chart, Series1, axis_x_, axis_y_}, bounds);
  // Laid out for the new axes now, while the series is empty: a layout after the points would
  // outline the whole curve once more.
  chart->layout()->activate();
  // The chart's width, not the plot area's (which depends on the axis labels), gives the same
  // points for the same run whatever ran before.
  const int columns =
      static_cast<int>(std::ceil(std::max(Chart1->width(), 1) * Chart1->devicePixelRatioF()));
  Series1->replace(
      without_level_runs(drawn_points(points_.points(), bounds.left(), bounds.right(), columns)));
}

void TForm1::start_from_key() {
  if (!running_ && Button1->isEnabled()) Button1->click();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Button1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      start_from_key();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::Button1Click() {
  if (running_) return;  // Start is disabled during a run; a call from code waits too
  const QString factor = Edit1->text();
  const std::string factor_text = factor.toStdString();
  const bool start_had_focus = Button1->hasFocus();
  std::optional<QString> error;
  QString hint;
  bool factor_is_number = true;
  real response = 0;
  running_ = true;
  StationRun run(*this);
  try {
    response = run_experiment(model_, variant_, factor_text, format_, run);
  } catch (const ConversionError& e) {
    error = QString::fromUtf8(e.what());
    hint = hint_for_conversion(variant_, format_);
    factor_is_number = false;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    hint = hint_for_model_error(variant_, format_);
  } catch (...) {
    error = QStringLiteral("Расчёт прерван непредвиденной ошибкой");
  }
  run.show_points();
  running_ = false;
  // Disabled for the run, Start gave its focus away; Enter on it runs again.
  if (start_had_focus) Button1->setFocus();

  last_run_ =
      LastRun{factor, factor_is_number,
              error ? std::optional<std::string>(error->toStdString()) : std::nullopt, response};
  record_run(factor, factor_is_number,
             error ? QString() : QString::fromStdString(format_real(response, format_)),
             error.value_or(QString()));
  if (error) report(*error, hint);
  if (close_requested_) {
    close_requested_ = false;
    close();
  }
}

void TForm1::record_run(const QString& factor, bool factor_is_number, const QString& response,
                        const QString& message) {
  journal_.append(JournalEntry{QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), factor,
                               response, message, factor_is_number});
  if (journal_window_ != nullptr) journal_window_->set_rows(journal_);
}

void TForm1::report(const QString& message, const QString& hint) {
  error_hint_ = hint;
  report_error(message);
  error_hint_.clear();
}

void TForm1::copy_response() {
  if (ListBox1->count() == 0) return;
  QGuiApplication::clipboard()->setText(ListBox1->item(ListBox1->count() - 1)->text());
}

void TForm1::save_as(const QString& caption, const QString& filters, const QString& suggested,
                     const std::function<void(const QString& path)>& write) {
  const QString folder = last_folder_.isEmpty() ? QDir::homePath() : last_folder_;
  const QString path = choose_file_to_save(caption, filters, QDir(folder).filePath(suggested));
  if (path.isEmpty()) return;
  try {
    write(path);
    last_folder_ = QFileInfo(path).absolutePath();
  } catch (const std::exception& e) {
    report(QStringLiteral("Файл «%1» не сохранён: %2")
               .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
           QStringLiteral("Выберите другую папку или другое имя файла."));
  }
}

QString TForm1::station_name() const {
  return to_qstring(variant_.name);
}

void TForm1::save_chart() {
  save_as(QStringLiteral("Сохранить график"),
          QStringLiteral("Рисунок PNG (*.png);;Рисунок SVG (*.svg)"), station_name() + ".png",
          [this](const QString& path) {
            write_picture(path, Chart1->size(), [this](QPainter& p) { Chart1->render(&p); });
          });
}

void TForm1::save_points() {
  if (!last_run_) return;
  save_as(QStringLiteral("Сохранить точки графика"), QStringLiteral("Таблица CSV (*.csv)"),
          station_name() + "-points.csv", [this](const QString& path) {
            const LastRun& r = *last_run_;
            // The factor as the runner shows it, so that both files read alike.
            std::string factor = r.factor.trimmed().toStdString();
            if (r.factor_is_number)
              std::replace(factor.begin(), factor.end(), format_.decimal_separator, '.');
            std::vector<std::pair<double, double>> points;
            points.reserve(points_.points().size());
            for (const QPointF& p : points_.points())
              points.emplace_back(p.x(), p.y());
            std::ostringstream csv;
            // 15 digits, as the runner writes by default and the list shows the response.
            write_trace(csv, variant_, factor, points, 15);
            write_outcome(csv, r.failure, response_info(variant_), point_text(r.response));
            write_file_atomically(path, QByteArray::fromStdString(csv.str()));
          });
}

void TForm1::show_journal() {
  if (journal_window_ == nullptr) {
    journal_window_ = new JournalWindow(*this, variant_, format_);
    journal_window_->set_rows(journal_);
    // Beside the station's window where the screen has room, inside it in any case.
    QRect beside(frameGeometry().topRight() + QPoint(1, 0), journal_window_->size());
    if (const QScreen* s = screen()) {
      const QRect available = s->availableGeometry();
      if (beside.right() > available.right())
        beside.moveTopLeft(frameGeometry().topLeft() + QPoint(scaled(40), scaled(40)));
      beside.moveTopLeft(place_inside(beside, available));
    }
    journal_window_->move(beside.topLeft());
  }
  journal_window_->show();
  journal_window_->raise();
  journal_window_->activateWindow();
}

void TForm1::show_about() {
  QString text = QStringLiteral("<b>%1</b><br>motorlab").arg(windowTitle().toHtmlEscaped());
  const QString version = QCoreApplication::applicationVersion();
  if (!version.isEmpty()) text += QStringLiteral(", версия ") + version.toHtmlEscaped();
  text += QStringLiteral("<br><br>") + to_qstring(variant_.factor_caption).toHtmlEscaped() +
          QStringLiteral("<br>") + to_qstring(variant_.response_caption).toHtmlEscaped();
  QMessageBox::about(this, QStringLiteral("О программе"), text);
}

// The designed size is the outer one, frame included. A window system tells the frame only once
// it has put one around the shown window (at once offscreen, with the first move under a window
// manager); then the window is made as much smaller, once.
void TForm1::fit_into_frame() {
  if (frame_fitted_ || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) return;
  frame_fitted_ = true;
  designed_client_ = QSize(scaled(form_width) - frame.left() - frame.right(),
                           scaled(form_height) - frame.top() - frame.bottom());
  resize(designed_client_);
}

// A larger window gives the chart the room; the other controls keep their places.
void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (Chart1 == nullptr) return;
  const QSize extra = (size() - designed_client_).expandedTo(QSize(0, 0));
  const QRect chart(scaled(24), scaled(88), scaled(721) + extra.width(),
                    scaled(377) + extra.height());
  if (Chart1->geometry() == chart) return;
  Chart1->setGeometry(chart);
  if (!running_) show_points();  // as many columns as the chart has now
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
  QMessageBox box(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
  box.setInformativeText(error_hint_);
  box.exec();
}

// The run owns the window until it ends; a close asked for meanwhile is carried out then. The
// journal closes with the station.
void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    close_requested_ = true;
    event->ignore();
    return;
  }
  if (journal_window_ != nullptr) journal_window_->close();
  QWidget::closeEvent(event);
}

}  // namespace motorlab
