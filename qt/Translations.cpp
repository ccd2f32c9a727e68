/*
 * Makes Russian the default locale, then installs the first qtbase Russian translation it finds,
 * trying Qt's own translations folder before the folder beside the executable.
 */
#include "qt/Translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rm {

bool InstallRussianQtTranslations(QCoreApplication& app) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    // Parented to app, so it lives as long as the application; it is deleted when no folder has
    // the file.
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

}  // namespace rm
