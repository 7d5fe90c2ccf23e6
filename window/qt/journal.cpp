/*
 * Builds and runs the journal's window: a table of rows beside a chart, with buttons, a context
 * menu and shortcut keys that act on the rows. The window keeps no rows itself. The core owns
 * them, and refresh() copies them into the table and then has the chart refresh. User commands go
 * the other way, from a button, key or header click through a small method to the core. None of
 * these methods calls refresh() itself, so a changed journal shows in the table only once
 * refresh() runs. A table row's number serves as its index in the core's journal, so the two must
 * keep the same order.
 */
#include "window/qt/journal.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "station/journal.h"
#include "station/station.h"
#include "station/texts.h"
#include "window/qt/journal_chart.h"
#include "window/qt/station_chart.h"

namespace motorlab {

QString journal_clipboard_text(const Variant& v, const QList<JournalEntry>& entries) {
  // The entries are turned into the core's row type so that the overload taking those rows
  // composes the text, which keeps the clipboard's format in one place.
  std::vector<JournalRow> rows;
  rows.reserve(entries.size());
  for (const JournalEntry& e : entries) {
    rows.push_back(JournalRow{e.time.toStdString(), e.factor.toStdString(),
                              e.response.toStdString(), e.message.toStdString(),
                              e.factor_is_number});
  }
  return QString::fromStdString(journal_clipboard_text(v, rows));
}

namespace {

// A long title in two lines, broken at the blank nearest its middle: the columns stay as narrow
// as their numbers where the window stands in a narrow room beside the station.
QString in_two_lines(const QString& title) {
  // Titles under 16 characters stay on one line.
  if (title.size() < 16) return title;
  const qsizetype middle = title.size() / 2;
  qsizetype best = -1;
  for (qsizetype i = 0; i < title.size(); ++i) {
    // The comparison is strict, so of two blanks equally near the middle the first wins: in a 20
    // character title with blanks at 7 and 13 the middle is 10, both are 3 away, and 7 is kept.
    if (title[i] == ' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
  }
  QString two = title;
  // The break replaces the blank, so the length stays the same; a title without a blank is
  // returned whole.
  if (best >= 0) two[best] = '\n';
  return two;
}

}  // namespace

// The order of the steps matters: refresh() uses the table, the chart and the delete and clear
// buttons, so it runs after all of them exist, and the splitter's sizes are worked out after it
// because they depend on the filled columns.
JournalWindow::JournalWindow(QWidget& owner, StationCore& core)
    : QWidget(&owner, Qt::Window), core_(core) {
  const Variant& v = core.variant();
  setWindowTitle(QStringLiteral("Журнал опытов — ") + to_qstring(v.caption));
  setWindowIcon(owner.windowIcon());

  // The core's columns; the time heads each row.
  const std::array<std::string, 3> titles = journal_titles(v);
  table = new QTableWidget(0, static_cast<int>(titles.size()), this);
  QStringList labels;
  for (const std::string& t : titles)
    labels << in_two_lines(to_qstring(t));
  table->setHorizontalHeaderLabels(labels);
  table->horizontalHeaderItem(0)->setToolTip(
      QStringLiteral("%1\nЩелчок: по возрастанию X, ещё щелчок: по убыванию")
          .arg(to_qstring(v.factor_caption)));
  table->horizontalHeaderItem(1)->setToolTip(to_qstring(v.response_caption));
  table->horizontalHeader()->setStretchLastSection(true);
  table->horizontalHeader()->setSectionsClickable(true);
  // Only the first column sorts, and the core does it. The table's own sorting stays off, since it
  // would move rows away from their journal indices.
  connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == 0) sort_rows();
  });
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The menu is made of the actions added to the table, so each table_action below adds a menu
  // entry as well as its key.
  table->setContextMenuPolicy(Qt::ActionsContextMenu);
  table->setTabKeyNavigation(false);  // Tab goes on to the buttons
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideRight);

  const auto button = [this](std::string_view text, const QString& tip,
                             void (JournalWindow::*slot)()) {
    auto* b = new QPushButton(to_qstring(text), this);
    b->setToolTip(tip);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  copy_button = button(action_text::copy,
                       QStringLiteral("Выбранные строки (или все) в буфер обмена, со строкой "
                                      "заголовков: X и Y через табуляцию"),
                       &JournalWindow::copy_rows);
  save_button = button(action_text::save_journal, QStringLiteral("Все строки в файл CSV (Ctrl+S)"),
                       &JournalWindow::save_rows);
  delete_button =
      button(action_text::delete_rows, QStringLiteral("Выбранные строки из журнала (Delete)"),
             &JournalWindow::delete_rows);
  clear_button = button(action_text::clear_journal, QStringLiteral("Все строки из журнала"),
                        &JournalWindow::clear_rows);

  const auto table_action = [this](std::string_view text, QKeySequence key,
                                   void (JournalWindow::*slot)()) {
    auto* a = new QAction(to_qstring(text), table);
    a->setShortcut(key);
    // The key works only while the table or a child of it has the focus, so Delete pressed
    // elsewhere in the window removes no rows.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);
    table->addAction(a);
    return a;
  };
  table_action(action_text::copy, QKeySequence::Copy, &JournalWindow::copy_rows);
  // Anywhere in the journal's window.
  table_action(action_text::save_journal, QKeySequence::Save, &JournalWindow::save_rows)
      ->setShortcutContext(Qt::WindowShortcut);
  // An empty key sequence leaves the action in the menu without a shortcut.
  table_action(action_text::sort_journal, QKeySequence(), &JournalWindow::sort_rows);
  table_action(action_text::delete_rows, QKeySequence::Delete, &JournalWindow::delete_rows);
  table_action(action_text::clear_journal, QKeySequence(), &JournalWindow::clear_rows);
  auto* close_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
  connect(close_key, &QShortcut::activated, this, &QWidget::close);
  auto* print_key = new QShortcut(QKeySequence::Print, this);
  // Printing is ignored while the core is running.
  connect(print_key, &QShortcut::activated, this, [this] {
    if (!core_.running()) core_.print();
  });

  // Two rows of buttons: the window stays narrow enough to stand beside the station.
  auto* buttons = new QGridLayout;
  buttons->addWidget(copy_button, 0, 0);
  buttons->addWidget(save_button, 0, 1);
  buttons->addWidget(delete_button, 1, 0);
  buttons->addWidget(clear_button, 1, 1);
  buttons->setColumnStretch(2, 1);
  chart = new JournalChart(core, owner.logicalDpiY() / design_dpi, this);
  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(table);
  splitter->addWidget(chart);
  splitter->setStretchFactor(1, 1);  // a larger window gives the chart the room
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  resize(owner.width(), owner.height() * 3 / 5);
  refresh();
  // The table as wide as its times, X and Y (with a scroll bar's room), the chart the rest:
  // the numbers are what the user reads.
  const int table_width = table->verticalHeader()->sizeHint().width() + table->columnWidth(0) +
                          table->columnWidth(1) + 2 * table->frameWidth() +
                          table->verticalScrollBar()->sizeHint().width();
  const QMargins margins = layout->contentsMargins();
  const int room = width() - margins.left() - margins.right() - splitter->handleWidth();
  // With 777 pixels of room and a table of 300, the chart gets 477. In a narrow window the
  // difference may be small or negative, so the chart's minimum width stands in; the splitter then
  // shares out the shortfall itself.
  splitter->setSizes({table_width, std::max(chart->minimumWidth(), room - table_width)});
}

// Refills the whole table from the core's journal, whatever has changed. Setting the row count
// first drops surplus rows and makes room for new ones.
void JournalWindow::refresh() {
  const std::vector<JournalRow>& rows = core_.journal();
  table->setRowCount(static_cast<int>(rows.size()));
  QStringList times;
  for (int i = 0; i < table->rowCount(); ++i) {
    const JournalRow& r = rows[static_cast<std::size_t>(i)];
    const std::array<std::string, 3> cells = journal_cells(r);
    for (int column = 0; column < 3; ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
      if (column < 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces, so repeated
      // refreshes do not pile up items.
      table->setItem(i, column, item);
    }
    times << QString::fromStdString(r.time);
  }
  table->setVerticalHeaderLabels(times);
  // As wide as the title or the widest number, but not as wide as a pasted page.
  for (int column : {0, 1}) {
    // The width is fitted to the contents first and then capped at 20 font heights: with a height
    // of 15, a column of 420 pixels is cut to 300 and longer texts are elided.
    table->resizeColumnToContents(column);
    table->setColumnWidth(column,
                          std::min(table->columnWidth(column), 20 * fontMetrics().height()));
  }
  delete_button->setEnabled(!rows.empty());
  clear_button->setEnabled(!rows.empty());
  // Keeps the last row in view, at the cost of the user's scroll position.
  if (!rows.empty()) table->scrollToBottom();
  chart->refresh();
}

std::vector<std::size_t> JournalWindow::selected_rows() const {
  std::vector<std::size_t> selected;
  // Whole rows are selected, so each gives one index. The indices come in the selection's order,
  // which need not be ascending, and the list is empty when nothing is selected.
  for (const QModelIndex& index : table->selectionModel()->selectedRows())
    selected.push_back(static_cast<std::size_t>(index.row()));
  return selected;
}

void JournalWindow::copy_rows() {
  core_.copy_journal_rows(selected_rows());
}

void JournalWindow::save_rows() {
  core_.save_journal();
}

void JournalWindow::sort_rows() {
  core_.sort_journal_by_factor();
}

void JournalWindow::delete_rows() {
  core_.delete_journal_rows(selected_rows());
  // The selection is cleared only after its indices have been read; left in place, it could mark
  // other rows that have moved up into the deleted positions.
  table->clearSelection();
}

void JournalWindow::clear_rows() {
  core_.clear_journal();
}

}  // namespace motorlab
