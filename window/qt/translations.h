// Qt's own texts in the user's language: the buttons and questions of the file dialogs, the
// message boxes and the context menus of the text fields.
#pragma once

#include <QLocale>

namespace motorlab {

// Installs Qt's translation for `locale` (qtbase_ru under ru_RU) into the running application,
// from where Qt keeps its translations; true when there is one. Without it the texts stay
// English.
bool install_qt_translations(const QLocale& locale);

}  // namespace motorlab
