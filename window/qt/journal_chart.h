// The journal's Y(X) chart beside its table: the station core's journal_chart on a chart widget,
// refreshed whenever the journal changes, with a menu that saves it and copies its points.
#pragma once

#include "window/qt/chart_widget.h"

class QMenu;

namespace motorlab {

class StationCore;

class JournalChart : public ChartWidget {
  Q_OBJECT

 public:
  // `scale`: the widget's pixels to the design pixel.
  JournalChart(StationCore& core, double scale, QWidget* parent = nullptr);

  // The core's journal as it is now.
  void refresh();

  QMenu* menu = nullptr;  // "Сохранить график…", "Копировать точки"

 private:
  StationCore& core_;
};

}  // namespace motorlab
