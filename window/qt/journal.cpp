#include "window/qt/journal.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <sstream>
#include <string>

#include "run/trace_csv.h"
#include "window/qt/station_chart.h"

namespace motorlab {
namespace {

// A cell must not break the row or the column it sits in.
QString one_cell(QString text) {
  for (QChar& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// A number text of the user's in the CSV's '.'.
std::string with_point(const QString& text, NumberFormat user) {
  std::string s = text.trimmed().toStdString();
  std::replace(s.begin(), s.end(), user.decimal_separator, '.');
  return s;
}

}  // namespace

QString journal_clipboard_text(const QList<JournalEntry>& rows) {
  QString text;
  for (const JournalEntry& r : rows) {
    text += one_cell(r.factor.trimmed()) + '\t' + one_cell(r.response);
    if (!r.message.isEmpty()) text += '\t' + one_cell(r.message);
    text += '\n';
  }
  return text;
}

void write_journal_csv(std::ostream& csv, const Variant& v, const QList<JournalEntry>& rows,
                       NumberFormat user) {
  csv << "# station: " << v.name << " (" << v.caption << ")\n"
      << "# runs of one session, oldest first; a failed run has no response and says why\n"
      << "time," << column_name(factor_info(v)) << ',' << column_name(response_info(v))
      << ",message\n";
  for (const JournalEntry& r : rows) {
    const std::string factor =
        r.factor_is_number ? with_point(r.factor, user) : r.factor.toStdString();
    csv << r.time.toStdString() << ',' << csv_field(factor) << ','
        << csv_field(with_point(r.response, user)) << ',' << csv_field(r.message.toStdString())
        << '\n';
  }
}

JournalWindow::JournalWindow(TForm1& form, const Variant& v, NumberFormat user)
    : QWidget(&form, Qt::Window), form_(form), variant_(v), user_(user) {
  setWindowTitle(QStringLiteral("Журнал опытов — ") + to_qstring(v.caption));
  setWindowIcon(form.windowIcon());

  table = new QTableWidget(0, 3, this);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Сообщение")});
  table->horizontalHeaderItem(0)->setToolTip(to_qstring(v.factor_caption));
  table->horizontalHeaderItem(1)->setToolTip(to_qstring(v.response_caption));
  table->horizontalHeader()->setStretchLastSection(true);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setContextMenuPolicy(Qt::ActionsContextMenu);
  table->setTabKeyNavigation(false);  // Tab goes on to the buttons

  copy_button = new QPushButton(QStringLiteral("Копировать"), this);
  copy_button->setToolTip(
      QStringLiteral("Выбранные строки (или все) в буфер обмена: X и Y через табуляцию"));
  save_button = new QPushButton(QStringLiteral("Сохранить…"), this);
  save_button->setToolTip(QStringLiteral("Все строки в файл CSV"));
  connect(copy_button, &QPushButton::clicked, this, &JournalWindow::copy_rows);
  connect(save_button, &QPushButton::clicked, this, &JournalWindow::save_rows);

  auto* copy = new QAction(QStringLiteral("Копировать"), table);
  copy->setShortcut(QKeySequence::Copy);
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy, &QAction::triggered, this, &JournalWindow::copy_rows);
  table->addAction(copy);
  auto* save = new QAction(QStringLiteral("Сохранить…"), table);
  connect(save, &QAction::triggered, this, &JournalWindow::save_rows);
  table->addAction(save);
  save->setShortcut(QKeySequence::Save);  // anywhere in the journal's window
  auto* close_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this);
  connect(close_key, &QShortcut::activated, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy_button);
  buttons->addWidget(save_button);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table);
  layout->addLayout(buttons);
  resize(form.width() * 4 / 5, form.height() * 3 / 5);
}

void JournalWindow::set_rows(const QList<JournalEntry>& rows) {
  rows_ = rows;
  table->setRowCount(static_cast<int>(rows.size()));
  QStringList times;
  for (int i = 0; i < rows.size(); ++i) {
    const JournalEntry& r = rows[i];
    const QString cells[] = {r.factor, r.response, r.message};
    for (int column = 0; column < 3; ++column) {
      auto* item = new QTableWidgetItem(cells[column]);
      if (column < 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table->setItem(i, column, item);
    }
    times << r.time;
  }
  table->setVerticalHeaderLabels(times);
  table->resizeColumnToContents(0);
  table->resizeColumnToContents(1);
  if (!rows.isEmpty()) table->scrollToBottom();
}

void JournalWindow::copy_rows() {
  QList<JournalEntry> chosen;
  const QModelIndexList selected = table->selectionModel()->selectedRows();
  if (selected.isEmpty()) {
    chosen = rows_;
  } else {
    QList<int> indices;
    for (const QModelIndex& index : selected)
      indices << index.row();
    std::sort(indices.begin(), indices.end());
    for (int i : indices)
      chosen << rows_[i];
  }
  QGuiApplication::clipboard()->setText(journal_clipboard_text(chosen));
}

void JournalWindow::save_rows() {
  form_.save_as(QStringLiteral("Сохранить журнал опытов"), QStringLiteral("CSV (*.csv)"),
                QString::fromUtf8(variant_.name.data(), variant_.name.size()) +
                    QStringLiteral("-journal.csv"),
                [this](const QString& path) {
                  std::ostringstream csv;
                  write_journal_csv(csv, variant_, rows_, user_);
                  write_file_atomically(path, QByteArray::fromStdString(csv.str()));
                });
}

}  // namespace motorlab
