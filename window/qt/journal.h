// The journal's window: the session's runs in a table X | Y (and the message of a failed run),
// newest last, that copies into a spreadsheet and saves as CSV; the station core keeps the rows.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace motorlab {

class JournalChart;
class StationCore;

// One run of the session, as the window's callers read it.
struct JournalEntry {
  QString time;                   // time of day, "14:05:31"
  QString factor;                 // the factor text as it was typed
  QString response;               // the response text, empty when the run failed
  QString message;                // the station's message when it failed, else empty
  bool factor_is_number = false;  // the text was read as a number (the run got past it)
};

// The rows as a spreadsheet takes them from the clipboard (the core's journal_clipboard_text).
QString journal_clipboard_text(const QList<JournalEntry>& rows);

class JournalWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, owned by `owner` (the station's window): closed and deleted with it.
  JournalWindow(QWidget& owner, StationCore& core);

  // Shows the core's rows as they are now.
  void refresh();

  // The selected rows, or every row when none is selected, to the clipboard.
  void copy_rows();
  // Every row to a CSV file of the user's choosing.
  void save_rows();

  QTableWidget* table;
  JournalChart* chart;  // the rows' Y(X), beside the table
  QPushButton* copy_button;
  QPushButton* save_button;

 private:
  StationCore& core_;
};

}  // namespace motorlab
