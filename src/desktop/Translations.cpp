/*
 * Installs Qt's own qtbase translations for the current locale, taken from Qt's translations
 * folder.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void Translations::Install(QCoreApplication& application) {
    // The application object is the parent. The translator is deleted again when no file loads, so
    // nothing is installed.
    auto* qtTexts = new QTranslator(&application);
    // QLocale(): the desktop's locale, unless the application set another.
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}
