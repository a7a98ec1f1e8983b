// The kit's runtime check and its end, and the entry points of the module.
#include "browser/qtwebengine/QtWebEngineKit.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "browser/qtwebengine/KitInternals.h"

namespace corvanta {

QtWebEngineKit::QtWebEngineKit() = default;

QtWebEngineKit::~QtWebEngineKit() = default;

std::vector<KitRuntimeProblem> QtWebEngineKit::DoCheckRuntime() {
    std::vector<KitRuntimeProblem> problems;
    QString helper = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (helper.isEmpty()) {
        helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    }
    const QFileInfo helperInfo(helper);
    if (!helperInfo.isFile() || !helperInfo.isExecutable()) {
        problems.push_back({S(QStringLiteral("浏览器辅助进程 %1").arg(helper)), "libqt6webenginecore6-bin"});
    }
    QString resources = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (resources.isEmpty()) resources = QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources");
    for (const char* pack : {"qtwebengine_resources.pak", "qtwebengine_resources_100p.pak"}) {
        const QFileInfo file(resources + QLatin1Char('/') + QLatin1String(pack));
        if (!file.isFile() || !file.isReadable()) {
            problems.push_back({S(QStringLiteral("浏览器资源文件 %1").arg(file.filePath())), "libqt6webengine6-data"});
        }
    }
    QString locales = qEnvironmentVariable("QTWEBENGINE_LOCALES_PATH");
    if (locales.isEmpty()) {
        locales = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtwebengine_locales");
    }
    if (!QFileInfo(locales + QStringLiteral("/en-US.pak")).isReadable()) {
        problems.push_back({S(QStringLiteral("浏览器语言文件 %1").arg(locales)), "libqt6webengine6-data"});
    }
    return problems;
}

// Qt 6 scales for high DPI on its own; nothing is left to switch on.
void QtWebEngineKit::DoEnableHighDpiSupport() {}

// The engine writes a profile's cookies to disk for good only when the profile goes, and a
// profile may go only after its pages: at the end of the program everything goes in that order,
// so the login of this run is there in the next.
void QtWebEngineKit::ShutDown() {
    auto controllers = std::move(controllers_);
    controllers_.clear();
    for (auto& [handle, controller] : controllers) delete controller->view;
    auto requests = std::move(requests_);
    requests_.clear();
    for (auto& [handle, request] : requests) delete request->page;
    deferrals_.clear();
    delete taskManager_;
    environments_.clear();
    auto profiles = std::move(profiles_);
    profiles_.clear();
    for (auto& [folder, profile] : profiles) {
        delete profile->downloads;
        delete profile->engine;
    }
}

}  // namespace corvanta

extern "C" Q_DECL_EXPORT int CorvantaBrowserKitVersion() { return corvanta::kBrowserKitVersion; }

extern "C" Q_DECL_EXPORT corvanta::BrowserKit* CorvantaBrowserKitInstance() {
    // One engine per process, for the whole run.
    static auto* kit = new corvanta::QtWebEngineKit();
    return kit;
}
