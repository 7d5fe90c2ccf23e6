/*
 * Shows the journal's rows as a chart built from the station core's variant, rows and number
 * format, once at construction and again on refresh(). The widget follows no changes by itself:
 * whoever alters the journal calls refresh() afterwards. Its menu actions hand the work back to
 * the core, which has to outlive the widget.
 */
#include "window/qt/journal_chart.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "station/journal_curve.h"
#include "station/station.h"
#include "station/texts.h"
#include "window/qt/station_chart.h"

namespace motorlab {

JournalChart::JournalChart(StationCore& core, double scale, QWidget* parent)
    : ChartWidget(journal_chart(core.variant(), core.journal(), core.number_format()), scale,
                  parent),
      core_(core) {
  setMinimumSize(180, 100);  // narrow enough to stand below the table beside a station at 150 %
  menu = new QMenu(this);
  QAction* save = menu->addAction(to_qstring(action_text::save_chart));
  connect(save, &QAction::triggered, this, [this] { core_.save_journal_chart(); });
  QAction* copy = menu->addAction(to_qstring(journal_chart_text::copy_points));
  connect(copy, &QAction::triggered, this, [this] { core_.copy_journal_points(); });
  copy->setShortcut(QKeySequence::Copy);
  // Widget scope: the key works while the chart has the focus and stays free for the table beside
  // it.
  copy->setShortcutContext(Qt::WidgetShortcut);
  addAction(copy);  // Ctrl+C on the chart
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { menu->popup(mapToGlobal(at)); });
}

void JournalChart::refresh() {
  set_chart(journal_chart(core_.variant(), core_.journal(), core_.number_format()));
}

}  // namespace motorlab
