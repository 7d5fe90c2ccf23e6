// One station program: the window of its catalogue row, until the window is closed. Compiled
// once for all nine; each program's own entry point (station_main.cpp.in) names its station.
#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <cstdio>
#include <string_view>

#include "apps/station_main.h"
#include "motorlab_version.h"
#include "variants/variants.h"
#include "window/qt/Unit1.h"
#include "window/qt/translations.h"

int motorlab::station_main(std::string_view station_name, int& argc, char** argv) {
  QApplication application(argc, argv);  // Qt's own options only; a station reads none
  // Qt's dialogs speak the user's language, as the station does (Russian under ru_RU).
  motorlab::install_qt_translations(QLocale());
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(motorlab::version.data(), motorlab::version.size()));
  const QString program = QString::fromUtf8(station_name.data(), station_name.size());
  QGuiApplication::setDesktopFileName(program);
  // The installed icon of the station (its family's), also for task bars that do not go by the
  // desktop entry; without an installed one the window keeps the platform's default.
  QApplication::setWindowIcon(QIcon::fromTheme(program));
  const motorlab::Variant* variant = motorlab::find_variant(station_name);
  if (variant == nullptr) {
    std::fprintf(stderr, "%.*s: the catalogue has no such station\n",
                 static_cast<int>(station_name.size()), station_name.data());
    return 1;
  }
  motorlab::TForm1 Form1(*variant);
  Form1.show();
  // What an earlier window of this station left unsaved is offered back; from now on the
  // journal's rows are kept for the next start until they are saved.
  Form1.keep_journal_for_recovery();
  return application.exec();
}
