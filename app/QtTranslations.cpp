#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvanta {

namespace {
bool Install(QCoreApplication& application, const QLocale& locale, const QString& catalog) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(locale, catalog, QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
}  // namespace

bool InstallQtTranslations(QCoreApplication& application) {
    const QLocale system = QLocale::system();
    const QLocale chinese = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    const bool base = Install(application, chinese, QStringLiteral("qtbase"));
    // The web page's own context menu (后退, 重新加载, 查看网页源代码...) comes from Qt WebEngine.
    const bool web = Install(application, chinese, QStringLiteral("qtwebengine"));
    return base && web;
}

}  // namespace corvanta
