#include "widgets/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

void InstallRussianTranslations()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        auto t = std::make_unique<QTranslator>(QCoreApplication::instance());
        if (t->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(t.release());  // the application's child now
            return;
        }
    }
}
