// Qt's own texts in Russian: the standard buttons, the file dialog and the other dialogs Qt
// draws itself, whatever language the system is set to.
#pragma once

#include <QCoreApplication>

namespace rm {

// Loads Qt's Russian translations (qtbase_ru) from Qt's translations folder, or from a
// "translations" folder beside the executable, and makes Russian the default locale. False
// when no translation file was found; the window then works with Qt's English texts.
bool InstallRussianQtTranslations(QCoreApplication& app);

}  // namespace rm
