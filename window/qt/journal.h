// The journal of a station's runs in one session: a second window with a table X | Y (and the
// message of a failed run), newest last, that copies into a spreadsheet and saves as CSV.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <ostream>

#include "numeric/number_text.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"

class QPushButton;
class QTableWidget;

namespace motorlab {

// The rows as a spreadsheet takes them from the clipboard: X, Y and the message separated by
// tabs, one line per run, numbers with the user's separator as the window shows them.
QString journal_clipboard_text(const QList<JournalEntry>& rows);

// The rows as CSV: '#' lines that say what the file holds, a header with units, then time of
// day, factor, response and message per run, numbers with '.' (`user` is the separator the
// texts were typed and shown with).
void write_journal_csv(std::ostream& csv, const Variant& v, const QList<JournalEntry>& rows,
                       NumberFormat user);

class JournalWindow : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, owned by `form`: closed and deleted with it.
  JournalWindow(TForm1& form, const Variant& v, NumberFormat user);

  void set_rows(const QList<JournalEntry>& rows);

  // The selected rows, or every row when none is selected, to the clipboard.
  void copy_rows();
  // Every row to a CSV file of the user's choosing.
  void save_rows();

  QTableWidget* table;
  QPushButton* copy_button;
  QPushButton* save_button;

 private:
  TForm1& form_;
  const Variant& variant_;
  NumberFormat user_;
  QList<JournalEntry> rows_;
};

}  // namespace motorlab
