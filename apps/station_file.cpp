// The program for experiments of one's own: `motorlab-station FILE.toml` opens the station window
// of the experiment the file describes (or of a station, by its name), until it is closed. A file
// that describes none is said in a box, and on the standard error, and the program ends with 2;
// so is how to start it, when it is not given one argument.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "motorlab_version.h"
#include "station/opening.h"
#include "variants/experiment_file.h"
#include "window/qt/Unit1.h"
#include "window/qt/translations.h"

namespace {

constexpr const char* program = "motorlab-station";

// Whether Qt has somewhere to show a window: a platform asked for, or a display to connect to.
// Without one QApplication would end the program, so what is wrong is said on stderr only.
bool has_display(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return true;
  }
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void say(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  if (!text.ends_with('\n')) std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const bool display = has_display(argc, argv);
  std::unique_ptr<QApplication> application;
  QStringList arguments;
  if (display) {
    application = std::make_unique<QApplication>(argc, argv);  // takes Qt's own options out
    motorlab::install_qt_translations(QLocale());
    arguments = QCoreApplication::arguments();
  } else {
    for (int i = 0; i < argc; ++i)
      arguments.push_back(QString::fromLocal8Bit(argv[i]));
  }
  if (arguments.size() != 2 || arguments[1] == QStringLiteral("--help")) {
    const std::string usage = motorlab::experiment_usage(program);
    say(usage);
    if (display)
      QMessageBox::information(nullptr, QString::fromUtf8(program), QString::fromStdString(usage));
    return 2;
  }
  std::shared_ptr<const motorlab::Variant> variant;
  try {
    // The name as the system has it, whatever the locale makes of its bytes.
    const QByteArray file = QFile::encodeName(arguments[1]);
    variant = motorlab::open_experiment(std::filesystem::path(file.toStdString()));
  } catch (const std::exception& e) {
    say(std::string(program) + ": " + e.what());
    if (display) {
      QMessageBox::critical(nullptr,
                            QString::fromUtf8(motorlab::open_failure_caption.data(),
                                              motorlab::open_failure_caption.size()),
                            QString::fromUtf8(e.what()));
    }
    return 2;
  }
  if (!display) {
    say(std::string(program) + ": no display to show the window on (DISPLAY is not set)");
    return 1;
  }
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(motorlab::version.data(), motorlab::version.size()));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(program));
  // The icon of the experiment's family, as its stations have it installed.
  const std::string_view icon = motorlab::icon_station(*variant).name;
  QApplication::setWindowIcon(QIcon::fromTheme(QString::fromUtf8(icon.data(), icon.size())));
  motorlab::TForm1 Form1(*variant);
  Form1.show();
  // What an earlier window of this experiment left unsaved is offered back; from now on the
  // journal's rows are kept for the next start until they are saved.
  Form1.keep_journal_for_recovery();
  return application->exec();
}
