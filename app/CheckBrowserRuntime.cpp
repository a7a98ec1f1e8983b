/*
 * Loads the browser kit, asks it what it lacks at run time, and installs it for the rest of the
 * program only when nothing is missing. A failed load and an incomplete runtime each end in one
 * message box with an apt-get line, except on Windows, where a failed load is only remembered as a
 * reason and start-up goes on. That reason is kept in one static text, which a later successful
 * check clears.
 */
#include "app/CheckBrowserRuntime.h"

#include <QStringList>

#include "app/MessageBox.h"
#include "browser/BrowserKitLoader.h"
#include "browser/OpenBrowser.h"

namespace corvanta {

namespace {
// What Debian needs for the kit library itself to load.
const QString kEnginePackages =
    QStringLiteral("libqt6webenginewidgets6 libqt6webenginecore6 libqt6webenginecore6-bin libqt6webengine6-data");

QString& MissingReason() {
    static QString reason;
    return reason;
}
}  // namespace

QString MissingBrowserReason() { return MissingReason(); }

bool CheckBrowserRuntime() { return CheckBrowserRuntime(DefaultBrowserKitPath()); }

bool CheckBrowserRuntime(const std::filesystem::path& kitFile) {
    std::string error;
    BrowserKit* kit = LoadBrowserKit(kitFile, &error);
    if (!kit) {
#ifdef _WIN32
        // Every feature but the store login works without the browser; the login says why.
        MissingReason() = QStringLiteral("本 Windows 版本暂不含内置浏览器（%1）。").arg(QString::fromStdString(error));
        return true;
#endif
        MessageBox::Critical(
            nullptr, QStringLiteral("内置浏览器无法使用：%1\n\n请安装浏览器组件后再启动本程序：\napt-get install %2")
                         .arg(QString::fromStdString(error), kEnginePackages));
        return false;
    }
    const std::vector<KitRuntimeProblem> problems = kit->CheckRuntime();
    if (!problems.empty()) {
        QStringList missing;
        QStringList packages;
        for (const KitRuntimeProblem& problem : problems) {
            missing << QStringLiteral("缺少%1（软件包 %2）")
                           .arg(QString::fromStdString(problem.missing), QString::fromStdString(problem.package));
            // Several problems may name the same package: two missing things that both come from
            // package p give two lines in the message but p only once in the install command.
            if (!packages.contains(QString::fromStdString(problem.package))) {
                packages << QString::fromStdString(problem.package);
            }
        }
        MessageBox::Critical(nullptr,
                             QStringLiteral("内置浏览器无法使用：\n%1\n\n请安装后再启动本程序：\napt-get install %2")
                                 .arg(missing.join(QLatin1Char('\n')), packages.join(QLatin1Char(' '))));
        return false;
    }
    kit->EnableHighDpiSupport();
    InstallBrowser(kit);
    // A reason left by an earlier failed load would otherwise still be reported after this
    // success.
    MissingReason().clear();
    return true;
}

}  // namespace corvanta
