// The lines of a station window's response list, as the window tests read them.
#pragma once

#include <QListWidget>
#include <QStringList>

#include "window/qt/Unit1.h"

namespace motorlab::testing {

inline QStringList list_lines(const TForm1& form) {
  QStringList lines;
  for (int i = 0; i < form.ListBox1->count(); ++i)
    lines << form.ListBox1->item(i)->text();
  return lines;
}

}  // namespace motorlab::testing
