#include "window/qt/journal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstddef>
#include <vector>

#include "station/journal.h"
#include "station/station.h"
#include "station/texts.h"
#include "window/qt/journal_chart.h"
#include "window/qt/station_chart.h"

namespace motorlab {

QString journal_clipboard_text(const QList<JournalEntry>& entries) {
  std::vector<JournalRow> rows;
  rows.reserve(entries.size());
  for (const JournalEntry& e : entries) {
    rows.push_back(JournalRow{e.time.toStdString(), e.factor.toStdString(),
                              e.response.toStdString(), e.message.toStdString(),
                              e.factor_is_number});
  }
  return QString::fromStdString(journal_clipboard_text(rows));
}

JournalWindow::JournalWindow(QWidget& owner, StationCore& core)
    : QWidget(&owner, Qt::Window), core_(core) {
  const Variant& v = core.variant();
  setWindowTitle(QStringLiteral("Журнал опытов — ") + to_qstring(v.caption));
  setWindowIcon(owner.windowIcon());

  // The core's columns but the time, which heads each row.
  const auto columns = journal_columns().subspan(1);
  table = new QTableWidget(0, static_cast<int>(columns.size()), this);
  QStringList titles;
  for (const JournalColumn& c : columns)
    titles << to_qstring(c.title);
  table->setHorizontalHeaderLabels(titles);
  table->horizontalHeaderItem(0)->setToolTip(to_qstring(v.factor_caption));
  table->horizontalHeaderItem(1)->setToolTip(to_qstring(v.response_caption));
  table->horizontalHeader()->setStretchLastSection(true);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setContextMenuPolicy(Qt::ActionsContextMenu);
  table->setTabKeyNavigation(false);  // Tab goes on to the buttons

  copy_button = new QPushButton(to_qstring(action_text::copy), this);
  copy_button->setToolTip(
      QStringLiteral("Выбранные строки (или все) в буфер обмена: X и Y через табуляцию"));
  save_button = new QPushButton(to_qstring(action_text::save_journal), this);
  save_button->setToolTip(QStringLiteral("Все строки в файл CSV"));
  connect(copy_button, &QPushButton::clicked, this, &JournalWindow::copy_rows);
  connect(save_button, &QPushButton::clicked, this, &JournalWindow::save_rows);

  auto* copy = new QAction(to_qstring(action_text::copy), table);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy, &QAction::triggered, this, &JournalWindow::copy_rows);
  table->addAction(copy);
  auto* save = new QAction(to_qstring(action_text::save_journal), table);
  connect(save, &QAction::triggered, this, &JournalWindow::save_rows);
  table->addAction(save);
  save->setShortcut(QKeySequence::Save);  // anywhere in the journal's window
  auto* close_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
  connect(close_key, &QShortcut::activated, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy_button);
  buttons->addWidget(save_button);
  buttons->addStretch();
  chart = new JournalChart(core, owner.logicalDpiY() / design_dpi, this);
  auto* table_and_chart = new QSplitter(Qt::Horizontal, this);
  table_and_chart->addWidget(table);
  table_and_chart->addWidget(chart);
  table_and_chart->setStretchFactor(1, 1);  // a larger window gives the chart the room
  table_and_chart->setChildrenCollapsible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_and_chart);
  layout->addLayout(buttons);
  resize(owner.width(), owner.height() * 3 / 5);
  refresh();
}

void JournalWindow::refresh() {
  const std::vector<JournalRow>& rows = core_.journal();
  table->setRowCount(static_cast<int>(rows.size()));
  QStringList times;
  for (int i = 0; i < table->rowCount(); ++i) {
    const JournalRow& r = rows[static_cast<std::size_t>(i)];
    const QString cells[] = {QString::fromStdString(r.factor), QString::fromStdString(r.response),
                             QString::fromStdString(r.message)};
    for (int column = 0; column < 3; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column < 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(i, column, item);
    }
    times << QString::fromStdString(r.time);
  }
  table->setVerticalHeaderLabels(times);
  table->resizeColumnToContents(0);
  table->resizeColumnToContents(1);
  if (!rows.empty()) table->scrollToBottom();
  chart->refresh();
}

void JournalWindow::copy_rows() {
  std::vector<std::size_t> selected;
  for (const QModelIndex& index : table->selectionModel()->selectedRows())
    selected.push_back(static_cast<std::size_t>(index.row()));
  core_.copy_journal_rows(selected);
}

void JournalWindow::save_rows() {
  core_.save_journal();
}

}  // namespace motorlab
