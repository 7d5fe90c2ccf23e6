#include "window/qt/Unit1.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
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
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "station/chart_points.h"
#include "station/chart_svg.h"
#include "station/field.h"
#include "station/help.h"
#include "station/os.h"
#include "station/placement.h"
#include "station/texts.h"
#include "station/useful_range.h"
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

ScreenRect screen_rect(const QRect& r) {
  return ScreenRect{r.x(), r.y(), r.width(), r.height()};
}

std::vector<ChartPoint> chart_points_of(const QList<QPointF>& points) {
  std::vector<ChartPoint> plain;
  plain.reserve(static_cast<std::size_t>(points.size()));
  for (const QPointF& p : points)
    plain.push_back(ChartPoint{p.x(), p.y()});
  return plain;
}

QList<QPointF> qpoints_of(std::span<const ChartPoint> points) {
  QList<QPointF> list;
  list.reserve(static_cast<qsizetype>(points.size()));
  for (const ChartPoint& p : points)
    list.append(QPointF(p.x, p.y));
  return list;
}

}  // namespace

QList<QPointF> drawn_points(const QList<QPointF>& points, double x_min, double x_max, int columns) {
  return qpoints_of(drawn_points(chart_points_of(points), x_min, x_max, columns));
}

QList<QPointF> without_level_runs(const QList<QPointF>& points) {
  return qpoints_of(without_level_runs(chart_points_of(points)));
}

namespace {

// The series dialog: the factor's caption above its two ends and the number of runs.
std::optional<SeriesTexts> series_dialog(const SeriesDialog& d, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(to_qstring(d.caption));
  auto* from = new QLineEdit(to_qstring(d.texts.from), &dialog);
  auto* to = new QLineEdit(to_qstring(d.texts.to), &dialog);
  auto* count = new QLineEdit(to_qstring(d.texts.count), &dialog);
  auto* fields = new QFormLayout;
  fields->addRow(to_qstring(series_text::from), from);
  fields->addRow(to_qstring(series_text::to), to);
  fields->addRow(to_qstring(series_text::count), count);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(to_qstring(series_text::run), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(to_qstring(series_text::cancel), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(to_qstring(d.factor_caption), &dialog));
  layout->addLayout(fields);
  layout->addWidget(buttons);
  from->selectAll();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return SeriesTexts{from->text().toStdString(), to->text().toStdString(),
                     count->text().toStdString()};
}

}  // namespace

QPoint place_inside(const QRect& frame, const QRect& available) {
  const ScreenPoint at = place_inside(screen_rect(frame), screen_rect(available));
  return QPoint(at.x, at.y);
}

NumberFormat number_format_of(const QLocale& locale) {
  return number_format_of_decimal_point(locale.decimalPoint().toStdString());
}

// The station core's view on this window: its widgets, its dialogs, its clipboard.
class TForm1::View final : public StationView {
 public:
  explicit View(TForm1& form) : form_(form) {}

  // Disabled with the focus, Start would hand it on to the list, which would paint itself
  // focused and, when the run's end gives Start its focus back, unfocused again: the window
  // itself holds it meanwhile.
  void set_start_enabled(bool enabled) override {
    if (!enabled && form_.Button1->hasFocus()) form_.setFocus(Qt::OtherFocusReason);
    form_.Button1->setEnabled(enabled);
  }
  void clear_results() override { form_.ClearResults(); }
  // The list would lay its new line out at a later pass of the event loop and only then ask
  // for its paint: laid out now, the line is on the screen with the rest of the run's end.
  // Its size given, the line needs no layout of its text, which costs the delegate more than
  // the rest of the list's work: the list, made wide enough for any response, stretches its
  // line across, and the height of a line of digits is the face's. The delegate measures the
  // first line; a new face measures again.
  void show_response(const std::string& text) override {
    QListWidget* list = form_.ListBox1;
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    const bool measured = line_size_.isValid() && line_font_ == list->font();
    if (measured) item->setSizeHint(line_size_);
    list->addItem(item);
    list->doItemsLayout();
    if (!measured) {
      line_font_ = list->font();
      line_size_ = QSize(list->sizeHintForColumn(0), list->sizeHintForRow(0));
    }
  }

  // The chart's width, not the plot area's (which depends on the axis labels), gives the same
  // points for the same run whatever ran before.
  int chart_columns() const override {
    const ChartWidget* chart = form_.Chart1;
    return static_cast<int>(std::ceil(std::max(chart->width(), 1) * chart->devicePixelRatioF()));
  }

  void show_chart(std::span<const ChartPoint> drawn, const ChartAxes& axes) override {
    form_.Chart1->set_curve(drawn, axes);
  }

  void process_pending_messages() override { QCoreApplication::processEvents(); }

  void show_error(const ErrorReport& error) override {
    form_.report(QString::fromStdString(error.message), QString::fromStdString(error.hint));
  }

  std::string choose_file_to_save(const SaveDialog& d) override {
    return form_
        .choose_file_to_save(to_qstring(d.caption), to_qstring(d.filters), to_qstring(d.suggested))
        .toStdString();
  }

  PixelSize chart_size() const override {
    return PixelSize{form_.Chart1->width(), form_.Chart1->height()};
  }

  // As a picture file draws it (chart_png).
  TextMetrics measure_text(const ChartFont& font, std::string_view text) const override {
    return measure_chart_text(font, text, 96);
  }

  std::string chart_picture(PictureFormat format, const ChartDrawing& drawing) override {
    return format == PictureFormat::svg ? chart_svg(drawing) : chart_png(drawing);
  }

  void show_status(const std::string& text) override {
    form_.show_status(QString::fromStdString(text));
  }

  void journal_changed() override {
    if (form_.journal_window_ != nullptr) form_.journal_window_->refresh();
  }

  void put_on_clipboard(const std::string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }

  void close() override { form_.close(); }

  std::size_t ask(const Question& question) override { return form_.ask(question); }

  void print(const PrintedReport& report) override { form_.print_report(report); }

  std::optional<SeriesTexts> ask_series(const SeriesDialog& dialog) override {
    return form_.ask_series(dialog);
  }

  void show_series_progress(std::optional<SeriesProgress> progress) override {
    form_.show_series_progress(progress);
  }

  // Under the run's curve, which keeps its points and axes.
  void show_comparison(const ChartComparison& comparison) override {
    ChartDescription chart = form_.Chart1->chart();
    chart.curves.resize(1);
    chart.curves.front().label = std::string(form_.variant_.chart_title);
    chart.legend = false;
    add_comparison(chart, comparison);
    form_.Chart1->set_chart(std::move(chart));
  }

 private:
  TForm1& form_;
  QSize line_size_;  // of the response's line, as the list's delegate measured it
  QFont line_font_;  // the list's face then
};

TForm1::TForm1(const Variant& variant, const QLocale& locale, QWidget* parent)
    : QWidget(parent),
      variant_(variant),
      locale_(locale),
      scale_(logicalDpiY() / design_dpi),
      view_(std::make_unique<View>(*this)),
      core_(variant, number_format_of(locale), *view_) {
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
  // Every control whole, the chart at its designed size.
  std::vector<ScreenRect> controls;
  for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    controls.push_back(screen_rect(w->geometry()));
  const ScreenSize least = extent_of(controls, scaled(16));
  setMinimumSize(least.width, least.height);
  report_error = [this](const QString& message) { show_error(message); };
  ask = [this](const Question& q) {
    QMessageBox box(QMessageBox::Question, to_qstring(q.caption), to_qstring(q.text),
                    QMessageBox::NoButton, isVisible() ? this : nullptr);
    std::vector<QPushButton*> buttons;
    for (const std::string& answer : q.answers)
      buttons.push_back(box.addButton(to_qstring(answer), QMessageBox::ActionRole));
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons[q.cancel]);
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? q.cancel : static_cast<std::size_t>(chosen - buttons.begin());
  };
  choose_printer = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(to_qstring(action_text::print));
    return dialog.exec() == QDialog::Accepted;
  };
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
  ask_series = [this](const SeriesDialog& d) { return series_dialog(d, this); };
}

TForm1::~TForm1() = default;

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

  Button1 = new QPushButton(to_qstring(control_text::start), this);
  QFont bold = design_font(window_face, 15);
  bold.setBold(true);
  Button1->setFont(bold);
  Button1->setToolTip(to_qstring(control_text::start_hint));
  Button1->setGeometry(scaled(64), scaled(488), scaled(81), scaled(33));
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  ListBox1 = new QListWidget(this);
  ListBox1->setToolTip(to_qstring(control_text::response_hint));
  // One line tall: a scroll bar would cover the only line.
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // At its designed place, as wide as the widest response needs (the design's 97 pixels held
  // nine digits), and never less high than its line.
  const QFontMetrics metrics(ListBox1->font());
  int text_width = 0;
  for (const std::string& t : widest_responses(core_.number_format()))
    text_width = std::max(text_width, metrics.horizontalAdvance(QString::fromStdString(t)));
  const int text_margin =
      ListBox1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox1) + 1;
  const int frame = ListBox1->frameWidth();
  const QRect list(scaled(552), scaled(40),
                   std::max(scaled(97), text_width + 2 * (text_margin + frame) + scaled(8)),
                   std::max(scaled(25), metrics.height() + 2 * frame + 4));
  const ScreenRect snapped = on_device_pixels(screen_rect(list), devicePixelRatioF());
  ListBox1->setGeometry(snapped.x, snapped.y, snapped.width, snapped.height);
  // The frame is drawn under the list's inner area, which at a fractional scale reaches into
  // the frame's last pixel: filled itself, the inner area would paint the right and bottom
  // lines over. The list fills its whole rectangle instead.
  ListBox1->setBackgroundRole(QPalette::Base);
  ListBox1->setAutoFillBackground(true);
  ListBox1->viewport()->setAutoFillBackground(false);

  build_chart();
  Chart1->setGeometry(scaled(24), scaled(88), scaled(721), scaled(377));

  Edit1 = new QLineEdit(QString::fromStdString(core_.factor_default()), this);
  Edit1->setToolTip(to_qstring(factor_hint(variant_, core_.number_format())));
  Edit1->setGeometry(scaled(136), scaled(48), scaled(65), scaled(24));

  // In the free room right of Start, below the chart; made after the designed controls,
  // so that their order stays the design's.
  status_label = new QLabel(this);
  status_label->setGeometry(scaled(160), scaled(488), scaled(745 - 160), scaled(33));
  status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  status_label->hide();
  status_timer_ = new QTimer(this);
  status_timer_->setSingleShot(true);
  status_timer_->setInterval(20000);  // long enough to read a path, short enough to go stale
  connect(status_timer_, &QTimer::timeout, status_label, &QLabel::hide);

  setTabOrder(Button1, ListBox1);
  setTabOrder(ListBox1, Chart1);
  setTabOrder(Chart1, Edit1);
  Button1->setFocus();

  // Beside Start, shown only while a series runs: the designed window has neither.
  series_progress = new QProgressBar(this);
  series_progress->setGeometry(scaled(160), scaled(492), scaled(300), scaled(25));
  series_progress->setTextVisible(true);
  series_progress->hide();
  series_cancel = new QPushButton(to_qstring(series_text::cancel), this);
  series_cancel->setToolTip(to_qstring(series_text::cancel_hint));
  series_cancel->setGeometry(scaled(472), scaled(488), scaled(81), scaled(33));
  series_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  series_cancel->hide();
  connect(series_cancel, &QPushButton::clicked, this, &TForm1::cancel_series);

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
  QAction* copy = action(response_menu, to_qstring(action_text::copy), &TForm1::copy_response);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetShortcut);
  ListBox1->addAction(copy);  // Ctrl+C on the list copies the whole line too
  action(response_menu, to_qstring(action_text::journal), &TForm1::show_journal)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  action(response_menu, to_qstring(series_text::action), &TForm1::start_series)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  response_menu->addSeparator();
  action(response_menu, to_qstring(action_text::help), &TForm1::show_help)
      ->setShortcut(QKeySequence::HelpContents);
  action(response_menu, to_qstring(action_text::about), &TForm1::show_about);

  chart_menu = new QMenu(this);
  action(chart_menu, to_qstring(action_text::save_chart), &TForm1::save_chart);
  action(chart_menu, to_qstring(action_text::save_points), &TForm1::save_points);
  action(chart_menu, to_qstring(action_text::journal), &TForm1::show_journal)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
  action(chart_menu, to_qstring(series_text::action), &TForm1::start_series)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  comparison_action = chart_menu->addAction(to_qstring(comparison_text::action));
  comparison_action->setCheckable(true);
  connect(comparison_action, &QAction::toggled, this,
          [this](bool on) { core_.set_comparison(on); });
  chart_menu->addSeparator();
  action(chart_menu, to_qstring(action_text::help), &TForm1::show_help)
      ->setShortcut(QKeySequence::HelpContents);
  action(chart_menu, to_qstring(action_text::about), &TForm1::show_about);

  // A menu's own loop would hold a run up while it is open: during a run there is none.
  const auto open_at = [this](QWidget* widget, QMenu* menu) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, menu](QPoint at) {
      if (core_.running()) return;
      const QList<QAction*> actions = menu->actions();
      if (menu == chart_menu) actions[1]->setEnabled(core_.has_last_run());
      if (menu == response_menu) actions[0]->setEnabled(core_.has_response());
      menu->popup(widget->mapToGlobal(at));
    });
  };
  open_at(ListBox1, response_menu);
  open_at(Chart1, chart_menu);

  auto* journal_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
  connect(journal_key, &QShortcut::activated, this, &TForm1::show_journal);
  auto* help_key = new QShortcut(QKeySequence::HelpContents, this);
  connect(help_key, &QShortcut::activated, this, &TForm1::show_help);
  auto* print_key = new QShortcut(QKeySequence::Print, this);
  connect(print_key, &QShortcut::activated, this, &TForm1::print);
  auto* series_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
  connect(series_key, &QShortcut::activated, this, &TForm1::start_series);
}

void TForm1::build_chart() {
  ChartDescription chart = station_chart(variant_, core_.number_format());
  chart.axes = readable_chart_axes(ChartBounds{0, 1, 0, 1});  // until a run's points arrive
  Chart1 = new ChartWidget(std::move(chart), scale_, this);
  Series1 = Chart1->series();
}

// The axes keep their ranges until the new run's points arrive: fitting them to nothing would
// show an empty picture on other scales for a moment. Only the plot area changes, so only it is
// repainted. The list goes first, so that the repaint, which brings every part of the window
// waiting for one up to date, shows it empty too, and not its last line once more.
void TForm1::ClearResults() {
  ListBox1->clear();
  // Laid out now rather than at the next pass of the event loop, which would paint the empty
  // list a second time, during the run.
  ListBox1->doItemsLayout();
  Chart1->clear_curves_now();
}

void TForm1::show_status(const QString& text) {
  status_label->setToolTip(text);
  status_label->setText(
      status_label->fontMetrics().elidedText(text, Qt::ElideMiddle, status_label->width()));
  status_label->show();
  status_timer_->start();
}

void TForm1::start_from_key() {
  if (!core_.running() && Button1->isEnabled()) Button1->click();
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
  if (core_.running()) return;  // Start is disabled during a run; a call from code waits too
  const bool start_had_focus = Button1->hasFocus();
  core_.chart_refresh = std::chrono::milliseconds(chart_refresh_ms);
  core_.start(Edit1->text().toStdString());
  // Disabled for the run, Start gave its focus away; Enter on it runs again.
  if (start_had_focus) Button1->setFocus();
}

QList<QPointF> TForm1::chart_points() const {
  return qpoints_of(core_.chart_points().points());
}

QList<JournalEntry> TForm1::journal() const {
  QList<JournalEntry> entries;
  for (const JournalRow& r : core_.journal()) {
    entries.append(JournalEntry{QString::fromStdString(r.time), QString::fromStdString(r.factor),
                                QString::fromStdString(r.response),
                                QString::fromStdString(r.message), r.factor_is_number});
  }
  return entries;
}

void TForm1::report(const QString& message, const QString& hint) {
  error_hint_ = hint;
  report_error(message);
  error_hint_.clear();
}

void TForm1::copy_response() {
  core_.copy_response();
}

void TForm1::save_chart() {
  core_.save_chart();
}

void TForm1::save_points() {
  core_.save_points();
}

void TForm1::show_journal() {
  if (journal_window_ == nullptr) {
    journal_window_ = new JournalWindow(*this, core_);
    // Beside the station's window, inside the screen; its frame as large as the station's.
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize wanted = journal_window_->size() + extra;
    // At its least the journal holds its chart below the table, not beside it.
    journal_window_->splitter->setOrientation(Qt::Vertical);
    const QSize least = journal_window_->minimumSizeHint() + extra;
    journal_window_->splitter->setOrientation(Qt::Horizontal);
    if (const QScreen* s = screen()) {
      const Beside at = place_beside(
          screen_rect(frameGeometry()), ScreenSize{wanted.width(), wanted.height()},
          ScreenSize{least.width(), least.height()}, screen_rect(s->availableGeometry()));
      if (at.station.x != frameGeometry().x() || at.station.y != frameGeometry().y())
        move(at.station.x, at.station.y);
      const QSize given(at.second.width - extra.width(), at.second.height - extra.height());
      journal_window_->splitter->setOrientation(given.width() >= given.height() ? Qt::Horizontal
                                                                                : Qt::Vertical);
      journal_window_->resize(given);
      journal_window_->move(at.second.x, at.second.y);
    }
  }
  journal_window_->show();
  journal_window_->raise();
  journal_window_->activateWindow();
}

// A window of its own beside the station, so that the student can read it while running.
void TForm1::show_help() {
  if (help_window_ == nullptr) {
    help_window_ = new QWidget(this, Qt::Window);
    help_window_->setWindowTitle(to_qstring(help_title(variant_)));
    auto* text = new QTextBrowser(help_window_);
    text->setObjectName(QStringLiteral("help_text"));
    QString html;
    for (const HelpSection& section : station_help(variant_, core_.number_format())) {
      html += QStringLiteral("<h3>%1</h3>").arg(to_qstring(section.title).toHtmlEscaped());
      for (const std::string& p : section.paragraphs)
        html += QStringLiteral("<p>%1</p>").arg(to_qstring(p).toHtmlEscaped());
    }
    text->setHtml(html);
    auto* layout = new QVBoxLayout(help_window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    help_window_->resize(scaled(620), scaled(560));
    // Beside the station, right or else left, where the screen has room; over it otherwise.
    const QRect station = frameGeometry();
    QRect beside(station.topRight() + QPoint(1, 0), help_window_->size());
    if (const QScreen* s = screen()) {
      const QRect available = s->availableGeometry();
      if (beside.right() > available.right()) beside.moveTopRight(station.topLeft() - QPoint(1, 0));
      if (beside.left() < available.left())
        beside.moveTopLeft(station.topLeft() + QPoint(scaled(40), scaled(40)));
      beside.moveTopLeft(place_inside(beside, available));
    }
    help_window_->move(beside.topLeft());
  }
  help_window_->show();
  help_window_->raise();
  help_window_->activateWindow();
}

void TForm1::print() {
  if (!core_.running()) core_.print();
}

// A page or more: the heading, the chart as the window shows it across the page, the journal's
// table below it, continued on further pages.
void TForm1::print_report(const PrintedReport& report) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(windowTitle());
  if (!choose_printer(printer)) return;
  QPainter p;
  if (!p.begin(&printer)) throw std::runtime_error("the printer did not start");
  const QRectF page =
      printer.pageLayout()
          .paintRectPixels(printer.resolution())
          .toRectF()
          .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
  QFont font = design_font(window_face, 15);
  font.setPointSizeF(10);
  QFont bold = font;
  bold.setBold(true);
  p.setFont(bold);
  const qreal line = QFontMetricsF(font, &printer).height() * 1.3;
  qreal y = 0;
  p.drawText(QRectF(0, y, page.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
             to_qstring(report.heading));
  y += line * 1.5;

  const QSizeF chart = Chart1->size();
  const qreal chart_height = page.width() * chart.height() / chart.width();
  p.save();
  p.translate(0, y);
  p.scale(page.width() / chart.width(), page.width() / chart.width());
  Chart1->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
  p.restore();
  y += chart_height + line;

  // Time, X, Y and the message across the page; a long text is cut with an ellipsis.
  const qreal shares[] = {0.12, 0.2, 0.22, 0.46};
  const auto row = [&](const std::array<std::string, 4>& cells, const QFont& face) {
    if (y + line > page.height()) {
      printer.newPage();
      y = 0;
    }
    p.setFont(face);
    const QFontMetricsF metrics(face, &printer);
    qreal x = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const qreal width = page.width() * shares[i];
      const QRectF cell(x, y, width - line * 0.3, line);
      p.drawText(cell, (i == 1 || i == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                 metrics.elidedText(to_qstring(cells[i]), Qt::ElideRight, cell.width()));
      x += width;
    }
    y += line;
    p.drawLine(QPointF(0, y), QPointF(page.width(), y));
  };
  row(report.titles, bold);
  for (const std::array<std::string, 4>& cells : report.rows)
    row(cells, font);
  if (!p.end()) throw std::runtime_error("the printer did not finish");
}

void TForm1::keep_journal_for_recovery(const QString& folder) {
  core_.keep_journal_for_recovery(folder.isEmpty() ? os::path_from_utf8(os::data_folder())
                                                   : os::path_from_utf8(folder.toStdString()));
}

void TForm1::start_series() {
  const bool start_had_focus = Button1->hasFocus();
  core_.start_series();
  if (start_had_focus) Button1->setFocus();
}

void TForm1::cancel_series() {
  core_.cancel_series();
}

void TForm1::show_series_progress(std::optional<SeriesProgress> progress) {
  if (!progress) {
    series_progress->hide();
    series_cancel->hide();
    return;
  }
  status_label->hide();  // it shares the room right of Start
  series_progress->setRange(0, static_cast<int>(progress->count));
  series_progress->setValue(static_cast<int>(progress->done));
  series_progress->setFormat(
      QString::fromStdString(series_progress_text(progress->done, progress->count)));
  series_progress->show();
  series_cancel->show();
}

void TForm1::show_about() {
  QString text = QStringLiteral("<b>%1</b><br>motorlab").arg(windowTitle().toHtmlEscaped());
  const QString version = QCoreApplication::applicationVersion();
  if (!version.isEmpty()) text += QStringLiteral(", версия ") + version.toHtmlEscaped();
  text += QStringLiteral("<br><br>") + to_qstring(variant_.factor_caption).toHtmlEscaped() +
          QStringLiteral("<br>") + to_qstring(variant_.response_caption).toHtmlEscaped();
  QMessageBox::about(this, to_qstring(action_text::about), text);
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
  core_.chart_resized();  // as many columns as the chart has now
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

// The run owns the window until it ends; a close asked for meanwhile is carried out then. With
// rows not yet saved the core asks first. The journal closes with the station.
void TForm1::closeEvent(QCloseEvent* event) {
  if (!core_.may_close()) {
    event->ignore();
    return;
  }
  if (journal_window_ != nullptr) journal_window_->close();
  if (help_window_ != nullptr) help_window_->close();
  QWidget::closeEvent(event);
}

}  // namespace motorlab
