// The station's help (F1 and the context menus) and Qt's own texts in Russian.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "station/help.h"
#include "tests/support/station_names.h"
#include "window/qt/Unit1.h"
#include "window/qt/translations.h"

namespace motorlab {
namespace {

using testing::station;

// Drives real station windows by key press and menu action and reads back the help window's
// caption, text and visibility, then checks the button texts of Qt's save dialog. The help window
// is reached through form.help_window(), null until help is first asked for, and text_of turns it
// into plain text. The comma locale is passed to each form and made the default for the dialog
// test.
const QLocale comma_locale(QLocale::Russian, QLocale::Russia);

QString text_of(const QWidget* help) {
  const auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("help_text"));
  return browser != nullptr ? browser->toPlainText() : QString();
}

// F1 opens the help, captioned after the window; the text tells twins of one caption apart.
TEST(HelpWindow, F1OpensTheStationsHelp) {
  for (const char* name : {"motorlab-3", "motorlab-3b"}) {
    SCOPED_TRACE(name);
    TForm1 form(station(name), comma_locale);
    form.show();
    // Qt matches a window's shortcuts only while that window is active.
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.help_window(), nullptr);
    QTest::keyClick(&form, Qt::Key_F1);
    const QWidget* help = form.help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), "Справка — ДВС 3");
    const QString text = text_of(help);
    // The full stop matters: without it, motorlab-3 would also be found in the text of
    // motorlab-3b.
    EXPECT_TRUE(text.contains(QStringLiteral("это %1.").arg(name))) << text.toStdString();
    for (const HelpSection& section : station_help(station(name), {','})) {
      EXPECT_TRUE(text.contains(QString::fromStdString(section.title)));
      for (const std::string& p : section.paragraphs)
        EXPECT_TRUE(text.contains(QString::fromStdString(p))) << p;
    }
    form.close();
    EXPECT_FALSE(help->isVisible());  // it closes with the station
  }
}

TEST(HelpWindow, BothContextMenusOfferIt) {
  TForm1 form(station("motorlab-8"), comma_locale);
  form.show();
  for (QMenu* menu : {form.response_menu, form.chart_menu}) {
    QAction* help = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "Справка") help = a;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    help->trigger();
    ASSERT_NE(form.help_window(), nullptr);
    EXPECT_TRUE(form.help_window()->isVisible());
    // Closed so that the visibility check for the second menu proves that menu opened it again.
    form.help_window()->close();
  }
}

// Under ru_RU Qt's own file dialog asks in Russian once its translation is installed.
TEST(QtTranslations, TheSaveDialogsButtonsAreRussian) {
  const QLocale before;
  // Set before the call below, because QLocale() is a copy of the current default.
  QLocale::setDefault(comma_locale);
  ASSERT_TRUE(install_qt_translations(QLocale())) << "Qt's Russian translation is not installed";
  QFileDialog dialog(nullptr, "Сохранить график", QString(), "Рисунок PNG (*.png)");
  // A native dialog has no QDialogButtonBox for findChild to find.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.show();
  const auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QStringList texts;
  // The & marks the mnemonic letter and would break the comparison with the plain word.
  for (const QAbstractButton* b : box->buttons())
    texts << b->text().remove('&');
  EXPECT_TRUE(texts.contains("Сохранить")) << texts.join(", ").toStdString();
  EXPECT_TRUE(texts.contains("Отмена")) << texts.join(", ").toStdString();
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace motorlab
