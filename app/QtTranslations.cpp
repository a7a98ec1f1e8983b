#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvanta {

namespace {
bool Install(QCoreApplication& application, const QLocale& locale, const QString& catalog) {
    auto* translator = new QTranslator(&application);
    // Qt's own folder, else a "translations" folder beside the program (Windows: the Qt DLLs
    // are deployed there, and Qt's folder is wherever the build machine had it).
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(locale, catalog, QStringLiteral("_"), folder)) {
            return QCoreApplication::installTranslator(translator);
        }
    }
    delete translator;
    return false;
}
}  // namespace

bool InstallQtTranslations(QCoreApplication& application) {
    const QLocale system = QLocale::system();
    const QLocale chinese = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    const bool base = Install(application, chinese, QStringLiteral("qtbase"));
    // The web page's own context menu (后退, 重新加载, 查看网页源代码...) comes from Qt WebEngine;
    // a build without it (Windows) has no such catalog.
    Install(application, chinese, QStringLiteral("qtwebengine"));
    return base;
}

}  // namespace corvanta
