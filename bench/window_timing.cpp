// The cost of the window on a run: "Пуск" in a shown station window (with the paint it leaves
// behind) against the same run headless, alternated in one sitting, medians printed. Each
// round runs a factor of its own (the default times 1 + i/1000), so that no cache of a repeated
// run, ours or the toolkit's, flatters the figure. With --recovery the window keeps its journal
// for recovery, as the station programs do, in a folder of its own that goes at the end: every
// run's row is then written to the disk before the run ends.
//   QT_QPA_PLATFORM=offscreen window_timing [--recovery] [STATION] [ROUNDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/number_text.h"
#include "run/run_driver.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool recovery = !args.empty() && args.front() == "--recovery";
  if (recovery) args.erase(args.begin());
  const std::string name = !args.empty() ? args[0] : "motorlab-8";
  const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 15;
  const motorlab::Variant* v = motorlab::find_variant(name);
  if (v == nullptr) return 2;

  motorlab::TForm1 form(*v, QLocale(QLocale::Russian, QLocale::Russia));
  // Empty, so that the station finds no rows left behind to offer back.
  const QTemporaryDir recovery_folder;
  if (recovery) {
    if (!recovery_folder.isValid()) return 2;
    form.keep_journal_for_recovery(recovery_folder.path());
  }
  form.show();
  QApplication::processEvents();
  motorlab::Model m;
  motorlab::NoWindow none;
  const motorlab::NumberFormat comma{','};
  const motorlab::real default_factor = motorlab::parse_real(v->default_factor_text, comma);
  std::vector<double> window_ms, headless_ms;
  for (int i = 0; i < rounds; ++i) {
    const std::string factor =
        motorlab::format_real(default_factor * (1 + (i + 1) / 1000.0L), comma);
    form.Edit1->setText(QString::fromStdString(factor));
    // The field shows what is typed as it is typed, before Start: its repaint is no part of the
    // run.
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    form.Button1Click();
    QApplication::processEvents();  // the paint the run leaves pending belongs to it
    window_ms.push_back(t.nsecsElapsed() / 1e6);

    t.start();
    motorlab::run_experiment(m, *v, factor, comma, none);
    headless_ms.push_back(t.nsecsElapsed() / 1e6);
  }
  const double w = median(window_ms), h = median(headless_ms);
  // Each window run against the headless run beside it: the machine's pace drifts less within a
  // pair than over the sitting, so this shows the window's own cost more steadily.
  std::vector<double> extra_ms;
  for (int i = 0; i < rounds; ++i)
    extra_ms.push_back(window_ms[i] - headless_ms[i]);
  std::printf("%s%s: window %.2f ms, headless %.2f ms, window overhead %.1f %% (median of %d)\n",
              name.c_str(), recovery ? " with its recovery file" : "", w, h, (w / h - 1) * 100,
              rounds);
  std::printf("%s: the window's own cost %.2f ms per run (median of the pairs)\n", name.c_str(),
              median(extra_ms));
}
