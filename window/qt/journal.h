// The journal's window: the session's runs in a report table (the factor and the response with
// their units, and the message of a failed run) that sorts by X, loses the rows chosen or all of
// them, copies into a spreadsheet and saves as CSV; the station core keeps the rows and decides.
// The table sits in a splitter, where other views of the rows can take their place beside it.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <vector>

class QPushButton;
class QSplitter;
class QTableWidget;

#include "variants/variants.h"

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
QString journal_clipboard_text(const Variant& v, const QList<JournalEntry>& rows);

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
  // The rows by X (again: the other way round), the selected ones removed, all removed.
  void sort_rows();
  void delete_rows();
  void clear_rows();

  QSplitter* splitter;
  QTableWidget* table;
  JournalChart* chart;  // the rows' Y(X), beside the table
  QPushButton* copy_button;
  QPushButton* save_button;
  QPushButton* delete_button;
  QPushButton* clear_button;

 private:
  std::vector<std::size_t> selected_rows() const;

  StationCore& core_;
};

}  // namespace motorlab
