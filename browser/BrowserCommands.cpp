// The "M" menu of the browser window: navigation, and the tools that act on the current tab's
// page. Every tool does nothing at all (no dialog, no message) when no tab is open.
#include <QMenu>

#include "browser/BrowserDialogs.h"
#include "browser/BrowserWindow.h"
#include "browser/TestCookieText.h"
#include "platform/AtomicFile.h"

namespace corvanta {

namespace {
// Results this long or longer (UTF-16 bytes) are not shown.
constexpr int kScriptResultLimitBytes = 16384;
}  // namespace

void BrowserWindow::BuildMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("菜单"));
    auto add = [](QMenu* menu, const QString& text, auto slot) {
        QAction* action = menu->addAction(text);
        action->setObjectName(text);
        QObject::connect(action, &QAction::triggered, menu, slot);
    };
    add(menu_, QStringLiteral("新标签"), [this] { OpenTab(settings_.homePage, true); });
    add(menu_, QStringLiteral("后退"), [this] { kit_.GoBack(CurrentPage()); });
    add(menu_, QStringLiteral("前进"), [this] { kit_.GoForward(CurrentPage()); });
    add(menu_, QStringLiteral("刷新"), [this] { kit_.Reload(CurrentPage()); });
    add(menu_, QStringLiteral("停止"), [this] { kit_.Stop(CurrentPage()); });
    add(menu_, QStringLiteral("载入URL"), [this] { LoadUrl(); });
    menu_->addSeparator();
    add(menu_, QStringLiteral("清除浏览数据"), [this] { ClearBrowsingData(); });
    add(menu_, QStringLiteral("任务管理器"), [this] { ShowTaskManager(); });
    add(menu_, QStringLiteral("下载"), [this] { ToggleDownloads(); });
    QMenu* tests = menu_->addMenu(QStringLiteral("测试"));
    tests->setObjectName(QStringLiteral("测试"));
    add(tests, QStringLiteral("网页截图"), [this] { SaveScreenshot(); });
    add(tests, QStringLiteral("设置UA"), [this] { SetUserAgent(); });
    add(tests, QStringLiteral("取cookies"), [this] { ShowCookies(); });
    add(tests, QStringLiteral("执行js取返回值"), [this] { RunScript(); });
    add(tests, QStringLiteral("置cookie"), [this] { PlantTestCookies(); });
}

void BrowserWindow::LoadUrl() {
    const KitHandle page = CurrentPage();
    kit_.Stop(page);
    if (!page) return;
    const auto url = BrowserDialogs::Input(this, QStringLiteral("载入URL"), QString::fromStdString(settings_.homePage));
    if (url) kit_.Navigate(page, AddressToOpen(url->toStdString()));
}

void BrowserWindow::ClearBrowsingData() { kit_.ClearAllBrowsingDataSync(kit_.Profile(CurrentPage())); }

void BrowserWindow::ShowTaskManager() { kit_.OpenTaskManager(CurrentPage()); }

void BrowserWindow::ToggleDownloads() {
    const KitHandle page = CurrentPage();
    if (kit_.IsDefaultDownloadDialogOpen(page)) {
        kit_.CloseDefaultDownloadDialog(page);
    } else {
        kit_.OpenDefaultDownloadDialog(page);
    }
}

void BrowserWindow::SaveScreenshot() {
    const KitHandle page = CurrentPage();
    if (!page) return;
    // A failed capture leaves an empty file, so an old picture is never taken for a new one.
    WriteFileAtomically("screenshot.png", kit_.CapturePreview(page, KitImageFormat::Png));
}

void BrowserWindow::SetUserAgent() {
    const KitHandle page = CurrentPage();
    if (!page) return;
    const auto agent =
        BrowserDialogs::Input(this, QStringLiteral("设置UA"), QString::fromStdString(kit_.UserAgent(page)));
    // Cancel keeps the user agent as it is.
    if (agent) kit_.SetUserAgent(page, agent->toStdString());
}

void BrowserWindow::ShowCookies() {
    if (!CurrentPage()) return;
    BrowserDialogs::Message(QStringLiteral("取cookies"), QString::fromStdString(CaptureCookies()));
}

void BrowserWindow::RunScript() {
    const KitHandle page = CurrentPage();
    if (!page) return;
    const auto script = BrowserDialogs::Input(this, QStringLiteral("执行js取返回值"), QString());
    // Cancel runs nothing.
    if (!script) return;
    const QString result = QString::fromStdString(kit_.ExecuteScript(page, script->toStdString()).value_or(""));
    const bool tooLong = result.size() * 2 >= kScriptResultLimitBytes;
    BrowserDialogs::Message(QString(), tooLong ? QStringLiteral("数据过长，不予显示") : result);
}

void BrowserWindow::PlantTestCookies() {
    if (!CurrentPage()) return;
    PlantCookies(std::string(kTestCookieText), "", "");
}

}  // namespace corvanta
