// The browser window on the real engine (the kit library, Chromium) against the simulator:
// the login through the form, the page events, the tab rules and every menu command.
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <thread>

#include "browser/BrowserDialogs.h"
#include "browser/BrowserKitLoader.h"
#include "browser/BrowserWindow.h"
#include "browser/OpenBrowser.h"
#include "browser/TestCookieText.h"
#include "collect/ListColumns.h"
#include "net/NetworkSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MemoryWindow.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Simulator.h"
#include "store/StoreConfig.h"
#include "store/StoreControls.h"
#include "store/StoreProductListing.h"
#include "store/StoreSession.h"

using namespace corvanta;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::string bytes;
    ReadWholeFile(file, bytes);
    return bytes;
}

// Until `done`, within a deadline. Each round drains every pending event (QTest::qWaitFor takes
// one pass of the event loop per round, too few for a page that opens a hundred windows).
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(50);
    }
    return true;
}

BrowserWindow* FindBrowserWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<BrowserWindow*>(widget)) return window;
    }
    return nullptr;
}

QAction* MenuAction(BrowserWindow* window, const QString& text) {
    return window->Menu()->findChild<QAction*>(text, Qt::FindChildrenRecursively);
}

// A name the other platform's certificate does not hold, mapped to that platform.
constexpr const char* kUnnamedHost = "unnamed.other.test";

// The view of the current page: the engine's widget, seen through its meta-object only (this
// program does not link the engine).
QWidget* PageView(BrowserWindow* window) {
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->inherits("QWebEngineView") && child->isVisible()) return child;
    }
    return nullptr;
}

// Whether the current page shows something besides its background: its first frame is painted.
bool Painted(BrowserWindow* window) {
    const std::string png = window->Kit().CapturePreview(window->CurrentPage(), KitImageFormat::Png);
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG")) {
        return false;
    }
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != background) return true;
        }
    }
    return false;
}

sim::SimulatorOptions OtherHosts() {
    sim::SimulatorOptions options;
    options.hosts.miniProgram = "mini.other.test";
    options.hosts.app = "app.other.test";
    options.hosts.merchant = "merchant.other.test";
    options.hosts.login = "login.other.test";
    options.hosts.shortLink = "v.other.test";
    options.hosts.miniProgramFrame = "frame.other.test";
    return options;
}

}  // namespace

class BrowserEngineTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    std::unique_ptr<sim::Simulator> sim_;
    std::unique_ptr<sim::Simulator> stranger_;  // a platform whose CA this run does not trust
    BrowserKit* kit_ = nullptr;
    BrowserSettings settings_;

    std::string AppUrl(const std::string& path) const { return "https://" + sim_->Hosts().app + path; }

    BrowserWindow* Open(const std::string& url) { return Open(url, settings_); }

    BrowserWindow* Open(const std::string& url, const BrowserSettings& settings) {
        BrowserOpenRequest request;
        request.url = url;
        auto* window = new BrowserWindow(*kit_, settings, request);
        window->show();
        return window;
    }

    bool TitleIs(BrowserWindow* window, const std::string& title, int timeoutMs = 30000) {
        const bool shown =
            WaitFor([&] { return window->Kit().DocumentTitle(window->CurrentPage()) == title; }, timeoutMs);
        if (!shown) {
            qWarning("waited for \"%s\"; the page is %s titled \"%s\"", title.c_str(),
                     window->Kit().Url(window->CurrentPage()).c_str(),
                     window->Kit().DocumentTitle(window->CurrentPage()).c_str());
        }
        return shown;
    }

    std::string Script(BrowserWindow* window, const std::string& script) {
        return window->Kit().ExecuteScript(window->CurrentPage(), script).value_or("");
    }

    void CloseAndWait(BrowserWindow* window) {
        QPointer<BrowserWindow> guard(window);
        window->close();
        QVERIFY(WaitFor([&] { return guard.isNull(); }));
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        BrowserDialogs::AnswerByThemselves(true);
        sim_ = std::make_unique<sim::Simulator>();
        stranger_ = std::make_unique<sim::Simulator>(OtherHosts());
        std::string error;
        QVERIFY2(sim_->Start(&error), error.c_str());
        QVERIFY2(stranger_->Start(&error), error.c_str());
        kit_ = LoadBrowserKit(DefaultBrowserKitPath(), &error);
        QVERIFY2(kit_, error.c_str());
        QVERIFY(kit_->CheckRuntime().empty());

        const std::filesystem::path home = home_.path().toStdString();
        settings_.homePage = AppUrl("/");
        settings_.cookieDomain = ".sim.corvanta.test";
        settings_.profileFolder = home / "profile";
        settings_.downloadFolder = home / "Downloads";
        std::vector<std::string> overrides = sim_->ConnectOverrides();
        for (const std::string& line : stranger_->ConnectOverrides()) overrides.push_back(line);
        const std::string strangerApp = stranger_->ConnectOverrides().front();
        overrides.push_back(kUnnamedHost + strangerApp.substr(strangerApp.find(':')));
        settings_.hostResolverRules = HostResolverRules(overrides);
        settings_.trustedRootPem = ReadFile(sim_->CaFile());
        settings_.disableSandbox = geteuid() == 0;
        InstallBrowser(kit_, settings_);
        // "网页截图" writes into the working directory.
        QVERIFY(QDir::setCurrent(home_.path()));
    }

    // Runs first: a certificate Chromium once accepted stays accepted for the run.
    // The browser trusts what the request routine trusts: every certificate of the deployment's
    // CA bundle (a file, or PEM text) beside the system's roots. A chain to another CA, or to a
    // trusted CA for a name its certificate does not hold, loads nothing: no request reaches
    // the server behind it.
    void certificatesAreTrustedAsTheDeploymentsBundleSays() {
        const std::string ours = ReadFile(sim_->CaFile());
        const std::string theirs = ReadFile(stranger_->CaFile());
        const std::filesystem::path bothFile = home_.filePath(QStringLiteral("bundle.pem")).toStdString();
        QVERIFY(WriteFileAtomically(bothFile, ours + theirs));
        const std::string strangerApp = stranger_->Hosts().app;
        struct Case {
            const char* what;
            std::string bundle;
            std::string host;
            bool loads;
        };
        const Case cases[] = {
            {"the bundle lacks the CA", ours, strangerApp, false},
            {"a trusted CA, a name its certificate lacks", bothFile.string(), kUnnamedHost, false},
            {"the CA second in the bundle", bothFile.string(), strangerApp, true},
        };
        for (const Case& c : cases) {
            DeploymentSettings deployment;
            deployment.caBundle = c.bundle;
            BrowserSettings settings = settings_;
            settings.trustedRootPem = BrowserSettingsFor(deployment, false).trustedRootPem;
            const std::size_t before = stranger_->Server().Requests().size();
            BrowserWindow* window = Open("https://" + c.host + "/", settings);
            QSignalSpy finished(PageView(window), SIGNAL(loadFinished(bool)));
            QVERIFY2(finished.wait(60000), c.what);
            QVERIFY2(finished.first().first().toBool() == c.loads, c.what);
            if (c.loads) {
                QVERIFY2(TitleIs(window, "快手小店"), c.what);
            } else {
                QVERIFY2(stranger_->Server().Requests().size() == before, c.what);
            }
            CloseAndWait(window);
        }
    }

    void loginThroughTheFormReturnsTheSessionCookies() {
        const std::string loginUrl = "https://" + sim_->Hosts().login + "/?biz=zone&redirect_url=https%3A%2F%2F" +
                                     sim_->Hosts().merchant + "%2Fzone%2Fgoods%2Flist";
        std::string captured;
        // From a worker thread, as a feature might call it; the window lives on this thread.
        std::jthread caller([&] { captured = OpenBrowser(loginUrl, "登录完成后手动关闭窗口更新cookie"); });
        // A failed check returns early: the window must still go, or the caller never ends.
        auto closeAll = qScopeGuard([] { delete FindBrowserWindow(); });
        BrowserWindow* window = nullptr;
        QVERIFY(WaitFor([&] { return (window = FindBrowserWindow()) != nullptr; }));
        QCOMPARE(window->windowTitle(), QStringLiteral("登录完成后手动关闭窗口更新cookie"));
        QVERIFY(TitleIs(window, "快手小店商家登录"));
        QVERIFY(RaiseBrowserWindow());
        const sim::Credentials& creds = sim_->Creds();
        Script(window, "document.querySelector('[name=account]').value = '" + creds.merchantUser +
                           "'; document.querySelector('[name=password]').value = '" + creds.merchantPassword +
                           "'; document.forms[0].submit(); 1");
        QVERIFY(TitleIs(window, "商品管理"));
        QVERIFY(window->Kit().Url(window->CurrentPage()).find("/zone/goods/list") != std::string::npos);
        CloseAndWait(window);
        caller.join();
        QVERIFY(!RaiseBrowserWindow());
        QVERIFY2(captured.find("kuaishou.shop.b_st=") != std::string::npos, "session cookie missing");
        QVERIFY(captured.find("KS-CSRF-Token=") != std::string::npos);
        QVERIFY(captured.ends_with("; "));
        QCOMPARE(CapturedCookies(), captured);

        // The captured login is a working store session: refreshed as the login does, it lists the shop.
        {
            const DeploymentSettings deployment = SimulatedDeployment(*sim_);
            std::string error;
            QVERIFY2(SetNetworkSettings(deployment.Network(), &error), error.c_str());
            auto restore = qScopeGuard([] { SetNetworkSettings(NetworkSettings{}); });
            const StoreConfig config = StoreConfigFrom(deployment);
            StoreSession session;
            session.Replace(captured);
            RefreshStoreSession(session, config);
            MemoryWindow shop;
            DeclareMainWindow(shop, deployment.shortLinkHost);
            std::jthread([&] { StoreProductListing(*shop.PortFor(), config, session); }).join();
            QCOMPARE(shop.RowCount(store::kProductList), 120);
        }

        // Opened again, the console finds the login kept by the profile.
        std::jthread again(
            [&] { captured = OpenBrowser("https://" + sim_->Hosts().merchant + "/zone/goods/list", ""); });
        QVERIFY(WaitFor([&] { return (window = FindBrowserWindow()) != nullptr; }));
        QCOMPARE(window->windowTitle(), QStringLiteral("浏览器"));
        QCOMPARE(window->Tabs().Count(), 1);
        QVERIFY(TitleIs(window, "商品管理"));
        CloseAndWait(window);
        again.join();
        QVERIFY(captured.find("kuaishou.shop.b_st=") != std::string::npos);
    }

    // Demo mode plants a login of the simulated merchant before the page loads: the login page
    // knows the session at once and shows the demo account, and closing the window hands the
    // session back.
    void aPlantedMerchantLoginOpensLoggedIn() {
        const std::string loginUrl = "https://" + sim_->Hosts().login + "/?biz=zone&redirect_url=https%3A%2F%2F" +
                                     sim_->Hosts().merchant + "%2Fzone%2Fgoods%2Flist";
        std::string captured;
        {
            std::jthread caller([&] {
                captured = OpenBrowser(loginUrl, "登录完成后手动关闭窗口更新cookie", sim_->MerchantLogin(), true);
            });
            auto closeAll = qScopeGuard([] { delete FindBrowserWindow(); });
            BrowserWindow* window = nullptr;
            QVERIFY(WaitFor([&] { return (window = FindBrowserWindow()) != nullptr; }));
            QVERIFY(TitleIs(window, "快手小店商家登录"));
            QVERIFY(WaitFor([&] { return Script(window, "document.querySelector('.session') ? 1 : 0") == "1"; }));
            const std::string account = Script(window, "document.getElementById('demo-account').textContent");
            QVERIFY2(account.find(sim_->Creds().merchantUser) != std::string::npos, account.c_str());
            CloseAndWait(window);
        }
        QVERIFY2(captured.find("kuaishou.shop.b_st=") != std::string::npos, "session cookie missing");
    }

    // The profile lives on disk: a login made in one run of the program is there in the next,
    // and nobody but its owner can read it.
    void loginSurvivesARestartInAProfileForItsOwnerOnly() {
        QTemporaryDir profile;
        const std::string rules = HostResolverRules(sim_->ConnectOverrides());
        const std::string console = "https://" + sim_->Hosts().merchant + "/zone/goods/list";
        const std::string login = "https://" + sim_->Hosts().login + "/?biz=zone&redirect_url=https%3A%2F%2F" +
                                  sim_->Hosts().merchant + "%2Fzone%2Fgoods%2Flist";
        const sim::Credentials& creds = sim_->Creds();
        const std::string fill = "document.querySelector('[name=account]').value = '" + creds.merchantUser +
                                 "'; document.querySelector('[name=password]').value = '" + creds.merchantPassword +
                                 "'; document.forms[0].submit(); 1";
        auto run = [&](const std::string& url, const std::string& script) {
            QProcess program;
            QStringList arguments{QStringLiteral("--program"), QString::fromStdString(url), profile.path(),
                                  QString::fromStdString(rules), QString::fromStdString(sim_->CaFile().string())};
            if (!script.empty()) arguments << QString::fromStdString(script);
            program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            program.start(QCoreApplication::applicationFilePath(), arguments);
            program.waitForFinished(60000);
            return QString::fromUtf8(program.readAllStandardOutput());
        };
        const QString first = run(login, fill);
        QVERIFY2(first.contains(QStringLiteral("title: 商品管理")), qPrintable(first));
        const QString again = run(console, "");
        QVERIFY2(again.contains(QStringLiteral("title: 商品管理")), qPrintable(again));

        // What the engine wrote there (the login's cookies, the visited pages) is its owner's
        // only, as the program's main arranges it (this test's main does the same).
        std::vector<std::string> open;
        int entries = 0;
        const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(profile.path().toStdString())) {
            ++entries;
            const auto mode = entry.symlink_status().permissions();
            if (!entry.is_symlink() && (mode & others) != std::filesystem::perms::none) {
                open.push_back(entry.path().string());
            }
        }
        QVERIFY(entries > 10);
        QVERIFY2(open.empty(), open.empty() ? "" : open.front().c_str());
    }

    void newWindowBecomesTheCurrentTab() {
        BrowserWindow* window = Open(AppUrl("/browser/opens-window"));
        QVERIFY(WaitFor([&] { return window->Tabs().Count() == 2; }));
        QCOMPARE(window->Tabs().Current(), 2);
        QVERIFY(TitleIs(window, "child1"));
        // The tab hears of the title when the page's event comes, just after the page has it.
        QVERIFY(WaitFor([&] { return window->Tabs().Tab(2).title == "child1"; }));
        QVERIFY(window->Kit().Url(window->CurrentPage()).find("/browser/titled") != std::string::npos);

        // The close button of the current, rightmost tab: its left neighbour becomes current.
        const std::vector<TabPlacement> places =
            LayOutTabs(window->Tabs().Tabs(), window->Tabs().Current(), window->width());
        window->PressStrip(QPoint(places[1].x + places[1].width - 30 + 7, 13));
        QCOMPARE(window->Tabs().Count(), 1);
        QCOMPARE(window->Tabs().Current(), 1);
        QVERIFY(TitleIs(window, "打开新窗口"));

        // A page that closes itself loses its tab (a page may close itself when it is its
        // tab's first); closing the last tab leaves an empty strip until "新标签".
        window->OpenTab(AppUrl("/browser/closes-itself"), true);
        QCOMPARE(window->Tabs().Count(), 2);
        QVERIFY(WaitFor([&] { return window->Tabs().Count() == 1; }));
        QCOMPARE(window->Tabs().Current(), 1);
        window->Kit().Close(window->CurrentPage());
        window->CloseTab(1);
        QCOMPARE(window->Tabs().Count(), 0);
        QCOMPARE(window->CurrentPage(), KitHandle{0});
        QVERIFY(window->isVisible());
        MenuAction(window, QStringLiteral("新标签"))->trigger();
        QVERIFY(TitleIs(window, "快手小店"));
        CloseAndWait(window);

        // A window whose only page closes itself keeps no tab.
        window = Open(AppUrl("/browser/closes-itself"));
        QVERIFY(WaitFor([&] { return window->Tabs().Count() == 0; }));
        CloseAndWait(window);
    }

    void webMessageIsShownAsJson() {
        const int before = BrowserDialogs::MessageCount();
        BrowserWindow* window = Open(AppUrl("/browser/posts-message"));
        QVERIFY(WaitFor([&] { return BrowserDialogs::MessageCount() > before; }));
        QCOMPARE(BrowserDialogs::LastMessage(), QStringLiteral("{\"kind\":\"hello\",\"text\":\"你好\",\"n\":2}"));
        CloseAndWait(window);
    }

    void scriptResultsAndTheirLimit() {
        BrowserWindow* window = Open(AppUrl("/browser/titled?title=script"));
        QVERIFY(TitleIs(window, "script"));
        QAction* run = MenuAction(window, QStringLiteral("执行js取返回值"));
        struct Case {
            QString script;
            QString shown;
        };
        const QString shown16382 = QStringLiteral("\"%1\"").arg(QString(8189, QLatin1Char('x')));
        const Case cases[] = {
            {QStringLiteral("'a\"b' + 1"), QStringLiteral("\"a\\\"b1\"")},
            {QStringLiteral("({n: 2, s: '你好'})"), QStringLiteral("{\"n\":2,\"s\":\"你好\"}")},
            {QStringLiteral("undefined"), QStringLiteral("null")},
            {QStringLiteral("throw new Error('x')"), QString()},
            {QStringLiteral("'x'.repeat(8189)"), shown16382},  // 8191 units: 16 382 bytes
            {QStringLiteral("'x'.repeat(8190)"), QStringLiteral("数据过长，不予显示")},
        };
        for (const Case& c : cases) {
            BrowserDialogs::QueueInput(c.script);
            run->trigger();
            QCOMPARE(BrowserDialogs::LastMessage(), c.shown);
        }
        // Cancel runs nothing and shows nothing.
        const int before = BrowserDialogs::MessageCount();
        BrowserDialogs::QueueInput(std::nullopt);
        run->trigger();
        QCOMPARE(BrowserDialogs::MessageCount(), before);
        CloseAndWait(window);
    }

    void commandsOnTheCurrentPage() {
        BrowserWindow* window = Open(AppUrl("/"));
        QVERIFY(TitleIs(window, "快手小店"));
        QVERIFY(WaitFor([&] { return Painted(window); }));

        QFile::remove("screenshot.png");
        MenuAction(window, QStringLiteral("网页截图"))->trigger();
        QImage shot;
        QVERIFY(shot.load("screenshot.png", "PNG"));
        QCOMPARE(shot.width(), window->width());
        QCOMPARE(shot.height(), window->height() - 60);

        const std::string agent = window->Kit().UserAgent(window->CurrentPage());
        BrowserDialogs::QueueInput(std::nullopt);
        MenuAction(window, QStringLiteral("设置UA"))->trigger();
        QCOMPARE(window->Kit().UserAgent(window->CurrentPage()), agent);
        BrowserDialogs::QueueInput(QStringLiteral("CorvantaTest/1.0"));
        MenuAction(window, QStringLiteral("设置UA"))->trigger();
        window->Kit().Reload(window->CurrentPage());
        QVERIFY(WaitFor([&] { return Script(window, "navigator.userAgent") == "\"CorvantaTest/1.0\""; }));
        BrowserDialogs::QueueInput(QString::fromStdString(agent));
        MenuAction(window, QStringLiteral("设置UA"))->trigger();

        MenuAction(window, QStringLiteral("置cookie"))->trigger();
        MenuAction(window, QStringLiteral("取cookies"))->trigger();
        const QString shown = BrowserDialogs::LastMessage();
        QCOMPARE(shown, QString::fromStdString(CapturedCookies()));
        QVERIFY(shown.contains(QStringLiteral("web_ft=a=1&b=2&c=3; ")));
        const auto planted = window->Kit().Cookies(window->Kit().CookieManager(window->CurrentPage()), "");
        const auto onDemoDomain = std::count_if(planted.begin(), planted.end(), [](const KitCookie& cookie) {
            return cookie.domain == ".sim.corvanta.test" && cookie.path == "/";
        });
        QVERIFY(onDemoDomain >= 23);
        // The page itself sees them.
        QVERIFY(WaitFor([&] {
            window->Kit().Reload(window->CurrentPage());
            return Script(window, "document.cookie").find("kpn=KUAISHOU_ZONE") != std::string::npos;
        }));

        MenuAction(window, QStringLiteral("清除浏览数据"))->trigger();
        QVERIFY(window->Kit().Cookies(window->Kit().CookieManager(window->CurrentPage()), "").empty());
        MenuAction(window, QStringLiteral("取cookies"))->trigger();
        QCOMPARE(BrowserDialogs::LastMessage(), QString());

        MenuAction(window, QStringLiteral("任务管理器"))->trigger();
        QWidget* tasks = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("任务管理器") && widget->isVisible()) tasks = widget;
        }
        QVERIFY(tasks);
        QVERIFY(tasks->screen()->availableGeometry().contains(tasks->frameGeometry()));
        auto* rows = tasks->findChild<QTreeWidget*>(QStringLiteral("列表_任务"));
        QVERIFY(WaitFor([&] {
            for (int i = 0; i < rows->topLevelItemCount(); ++i) {
                if (rows->topLevelItem(i)->text(0) == QStringLiteral("快手小店") &&
                    rows->topLevelItem(i)->text(2).toLongLong() > 0) {
                    return true;
                }
            }
            return false;
        }));
        tasks->close();

        CloseAndWait(window);
    }

    // A download lands in the download folder and shows in the list; "下载" toggles the list.
    void downloadLandsInTheDownloadFolder() {
        BrowserWindow* window = Open(AppUrl("/browser/download"));
        QVERIFY(TitleIs(window, "下载"));
        const std::filesystem::path file = settings_.downloadFolder / "report.csv";
        const bool arrived = WaitFor([&] { return ReadFile(file) == "商品,价格\r\n连衣裙,59.9\r\n"; });
        if (!arrived) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = widget->findChild<QTreeWidget*>(QStringLiteral("列表_下载"))) {
                    for (int i = 0; i < found->topLevelItemCount(); ++i) {
                        qWarning("download %s %s %s", qPrintable(found->topLevelItem(i)->text(0)),
                                 qPrintable(found->topLevelItem(i)->text(1)),
                                 qPrintable(found->topLevelItem(i)->text(2)));
                    }
                }
            }
            qWarning("page %s", window->Kit().Url(window->CurrentPage()).c_str());
        }
        QVERIFY(arrived);
        QAction* downloads = MenuAction(window, QStringLiteral("下载"));
        downloads->trigger();
        QWidget* list = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("下载")) list = widget;
        }
        QVERIFY(list && list->isVisible());
        QVERIFY(list->screen()->availableGeometry().contains(list->frameGeometry()));
        auto* items = list->findChild<QTreeWidget*>(QStringLiteral("列表_下载"));
        QVERIFY(
            WaitFor([&] { return items->topLevelItemCount() == 1 && items->topLevelItem(0)->text(2) == "已完成"; }));
        QCOMPARE(items->topLevelItem(0)->text(0), QStringLiteral("report.csv"));
        // The user's document, with the mode the user's umask gives it, not the profile's.
        QCOMPARE(static_cast<int>(std::filesystem::status(file).permissions() & std::filesystem::perms::all), 0644);
        QVERIFY(items->topLevelItem(0)->toolTip(0).endsWith(QStringLiteral("/report.csv")));
        downloads->trigger();
        QVERIFY(!list->isVisible());
        CloseAndWait(window);
    }

    void commandsDoNothingWithoutATab() {
        BrowserWindow* window = Open(AppUrl("/"));
        QVERIFY(TitleIs(window, "快手小店"));
        window->Kit().Close(window->CurrentPage());
        window->CloseTab(window->Tabs().Current());
        QCOMPARE(window->Tabs().Count(), 0);
        const int before = BrowserDialogs::MessageCount();
        QFile::remove("screenshot.png");
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        for (const char* command : {"网页截图", "设置UA", "取cookies", "执行js取返回值", "置cookie", "清除浏览数据",
                                    "任务管理器", "下载", "后退", "前进", "刷新", "停止", "载入URL"}) {
            BrowserDialogs::QueueInput(QStringLiteral("1"));
            MenuAction(window, QString::fromUtf8(command))->trigger();
        }
        QCOMPARE(BrowserDialogs::MessageCount(), before);
        QVERIFY(!QFile::exists("screenshot.png"));
        int visibleNew = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !windowsBefore.contains(widget)) {
                ++visibleNew;
            }
        }
        QCOMPARE(visibleNew, 0);
        // Enter in the address box with no tab: nothing, and nothing breaks.
        QTest::keyClick(window->findChild<QLineEdit*>(QStringLiteral("编辑框1")), Qt::Key_Return);
        CloseAndWait(window);
    }

    void addressBoxNavigatesTheCurrentTabOnly() {
        BrowserWindow* window = Open(AppUrl("/browser/titled?title=first"));
        QVERIFY(TitleIs(window, "first"));
        MenuAction(window, QStringLiteral("新标签"))->trigger();
        QVERIFY(TitleIs(window, "快手小店"));
        auto* address = window->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
        QCOMPARE(address->text(), QString::fromStdString(AppUrl("/")));
        address->setText(QString::fromStdString(AppUrl("/browser/titled?title=second")));
        QTest::keyClick(address, Qt::Key_Return);
        QVERIFY(TitleIs(window, "second"));
        QVERIFY(WaitFor([&] { return window->Tabs().Tab(2).title == "second"; }));
        QVERIFY(!address->text().contains(QLatin1Char('\n')));
        QCOMPARE(window->Tabs().Tab(1).title, std::string("first"));
        // Not an address at all: nothing loads, nothing breaks. The kit turns it away before any
        // load starts, so the page is still the one before.
        const std::string second = window->Kit().Url(window->CurrentPage());
        address->setText(QStringLiteral("http://[::1"));
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(window->Kit().Url(window->CurrentPage()), second);
        QCOMPARE(window->Tabs().Tab(2).title, std::string("second"));
        // An address typed without a scheme opens over https.
        const std::string plain = AppUrl("/browser/titled?title=plain");
        QVERIFY(plain.starts_with("https://"));
        address->setText(QString::fromStdString(plain.substr(8)));
        QTest::keyClick(address, Qt::Key_Return);
        QVERIFY(TitleIs(window, "plain"));
        CloseAndWait(window);
    }

    void contextMenuHasTheCustomItem() {
        BrowserWindow* window = Open(AppUrl("/browser/titled?title=menu"));
        QVERIFY(TitleIs(window, "menu"));
        QWidget* view = nullptr;
        QVERIFY(WaitFor([&] {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                if (child->inherits("QWebEngineView") && child->isVisible()) view = child;
            }
            return view && view->focusProxy();
        }));
        // The renderer takes input only once it is ready, and a click before that is lost: left
        // clicks, which open nothing, go first until the page has seen one. A right click made
        // again while a late menu opens would close it.
        QVERIFY(Script(window,
                       "window.clicks = 0; document.addEventListener('mousedown', function () {"
                       " ++window.clicks; }); 1") == "1");
        QVERIFY(WaitFor(
            [&] {
                QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
                return WaitFor([&] { return Script(window, "window.clicks") != "0"; }, 2000);
            },
            60000));
        QMenu* menu = nullptr;
        const auto popup = [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; };
        QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, QPoint(200, 200));
        QVERIFY(WaitFor(popup, 60000));
        QAction* item = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("自定义菜单项")) item = action;
        }
        QVERIFY(item);
        QCOMPARE(menu->actions().last(), item);
        item->trigger();
        menu->close();
        QVERIFY(WaitFor([] { return BrowserDialogs::LastMessage() == QStringLiteral("选择菜单项：1000"); }));
        CloseAndWait(window);
    }

    // A picture for a person to look at: three tabs, the middle one current.
    void threeTabsPicture() {
        BrowserWindow* window = Open(AppUrl("/"));
        QVERIFY(TitleIs(window, "快手小店"));
        window->OpenTab(AppUrl("/browser/titled?title=商品管理页面标题很长很长很长很长很长"), true);
        window->OpenTab(AppUrl("/browser/titled?title=third"), true);
        QVERIFY(TitleIs(window, "third"));
        QVERIFY(WaitFor([&] { return window->Tabs().Tab(2).title.starts_with("商品管理"); }));
        window->SelectTab(2, false);
        QVERIFY(WaitFor([&] { return Painted(window); }));
        QVERIFY(window->grab().save(QStringLiteral(CORVANTA_TEST_OUTPUT_DIR "/browser_three_tabs.png")));

        // A tab looks current exactly while it is current, also after it has been current once.
        auto* strip = window->findChild<QWidget*>(QStringLiteral("动画框_导航栏"));
        auto middleOf = [&](int slot) {
            const auto places = LayOutTabs(window->Tabs().Tabs(), window->Tabs().Current(), strip->width());
            const TabPlacement& place = places[static_cast<std::size_t>(slot - 1)];
            return strip->grab().toImage().pixelColor(place.x + place.width / 2, 24);
        };
        QCOMPARE(middleOf(2), QColor(Qt::white));
        QVERIFY(middleOf(3) != QColor(Qt::white));
        window->SelectTab(3, false);
        QCOMPARE(middleOf(3), QColor(Qt::white));
        QVERIFY(middleOf(2) != QColor(Qt::white));
        CloseAndWait(window);
    }

    // An opening that plants cookies loads its page with them; the clear-data flag first empties
    // the profile.
    void openingPlantsCookiesAndClearsData() {
        std::string captured;
        {
            std::jthread caller([&] {
                captured = OpenBrowser(AppUrl("/browser/titled?title=planted"), "", "a = 1; b=x=2; noequals", true);
            });
            auto closeAll = qScopeGuard([] { delete FindBrowserWindow(); });
            BrowserWindow* window = nullptr;
            QVERIFY(WaitFor([&] { return (window = FindBrowserWindow()) != nullptr; }));
            QVERIFY(TitleIs(window, "planted"));
            QVERIFY(WaitFor([&] {
                const std::string cookies = Script(window, "document.cookie");
                return cookies.find("a=1") != std::string::npos && cookies.find("b=x=2") != std::string::npos;
            }));
            CloseAndWait(window);
        }
        QCOMPARE(captured, std::string("a=1; b=x=2; "));
    }

    void aPageOpeningManyWindowsFillsAHundredTabsAtMost() {
        BrowserWindow* window = Open(AppUrl("/browser/opens-window?count=150"));
        QVERIFY2(WaitFor([&] { return window->Tabs().Count() == TabTable::kSlots; }, 120000),
                 qPrintable(QStringLiteral("%1 tabs").arg(window->Tabs().Count())));
        // Once the opener answers a script its loop has run to the end: every window it asks for
        // has been asked for, and the 50 the table has no room for are not added.
        QCOMPARE(window->Kit().ExecuteScript(window->Tabs().Tab(1).controller, "1").value_or(""), std::string("1"));
        QCOMPARE(window->Tabs().Count(), TabTable::kSlots);
        CloseAndWait(window);
    }
};

namespace {

// A run of the program of its own, for the restart test: "--program URL PROFILE RULES CAFILE
// [SCRIPT]" opens the browser at URL with that profile, runs SCRIPT once the page is there,
// waits for the console's page, prints its title and the capture, and ends as the program does.
int RunAsProgram(char** argv) {
    BrowserSettings settings;
    settings.profileFolder = argv[3];
    settings.hostResolverRules = argv[4];
    ReadWholeFile(argv[5], settings.trustedRootPem);
    settings.disableSandbox = geteuid() == 0;
    std::string error;
    BrowserKit* kit = LoadBrowserKit(DefaultBrowserKitPath(), &error);
    if (!kit) return 2;
    const std::string url = argv[2];
    const std::string script = argv[6] ? argv[6] : "";
    // Inside the event loop, and then out of it, as the program ends.
    QTimer::singleShot(0, [&] {
        BrowserOpenRequest request;
        request.url = url;
        auto* window = new BrowserWindow(*kit, settings, request);
        window->show();
        if (!script.empty()) {
            WaitFor([&] { return kit->DocumentTitle(window->CurrentPage()) == "快手小店商家登录"; });
            kit->ExecuteScript(window->CurrentPage(), script);
        }
        WaitFor([&] { return kit->DocumentTitle(window->CurrentPage()) == "商品管理"; }, 20000);
        std::printf("title: %s\n", kit->DocumentTitle(window->CurrentPage()).c_str());
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // As the program starts, for a user whose files are 0644.
    umask(022);
    KeepNewFilesOwnerOnly();
    // The engine shares OpenGL contexts with the windows: set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc >= 6 && std::string_view(argv[1]) == "--program") return RunAsProgram(argv);
    BrowserEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "BrowserEngineTest.moc"
