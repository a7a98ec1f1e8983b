#include "browser/qtwebengine/QtWebEngineKit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QMenu>
#include <QNetworkCookie>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <fstream>

#include "browser/CertificateTrust.h"

namespace corvanta {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// A script's answer is awaited this long; a page that never answers gives no result.
constexpr int kScriptTimeoutMs = 30000;

// Resident memory of a process in KiB, 0 when it cannot be read.
long long ResidentKb(long long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    }
    return 0;
}

std::string Undotted(const std::string& domain) {
    return !domain.empty() && domain[0] == '.' ? domain.substr(1) : domain;
}

bool SameCookie(const KitCookie& a, const KitCookie& b) {
    return a.name == b.name && Undotted(a.domain) == Undotted(b.domain) && a.path == b.path;
}

KitCookie FromNetworkCookie(const QNetworkCookie& cookie) {
    return KitCookie{cookie.name().toStdString(), cookie.value().toStdString(), S(cookie.domain()), S(cookie.path())};
}

// window.chrome.webview.postMessage, as pages of the other engine expect it. Messages posted
// before the channel is up wait in a queue.
QString WebMessageScript() {
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    return QStringLiteral("(function () {\n") + QString::fromUtf8(channelScript.readAll()) +
           QStringLiteral(
               "\nif (!window.qt || !window.qt.webChannelTransport) return;\n"
               "var queue = [], target = null;\n"
               "window.chrome = window.chrome || {};\n"
               "window.chrome.webview = { postMessage: function (message) {\n"
               "  var json = JSON.stringify(message);\n"
               "  if (json === undefined) json = 'null';\n"
               "  if (target) target.postMessage(json); else queue.push(json);\n"
               "} };\n"
               "new QWebChannel(window.qt.webChannelTransport, function (channel) {\n"
               "  target = channel.objects.webview;\n"
               "  queue.forEach(function (json) { target.postMessage(json); });\n"
               "  queue = [];\n"
               "});\n"
               "})();");
}

// The last expression's value as JSON text, as the kit promises; a script that throws gives
// nothing.
QString ScriptWrapper(const std::string& script) {
    QJsonArray array{Q(script)};
    QByteArray literal = QJsonDocument(array).toJson(QJsonDocument::Compact);
    literal = literal.mid(1, literal.size() - 2);  // the string literal inside [ ]
    return QStringLiteral(
               "(function () { try { var value = (0, eval)(%1); var json = JSON.stringify(value);"
               " return json === undefined ? 'null' : json; } catch (e) { return undefined; } })()")
        .arg(QString::fromUtf8(literal));
}

}  // namespace

// A page's view: its context menu goes through the kit so the program can add to it.
class KitView : public QWebEngineView {
public:
    KitView(QtWebEngineKit& kit, KitHandle handle, QWidget* parent)
        : QWebEngineView(parent), kit_(kit), handle_(handle) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!kit_.ContextMenusEnabled(handle_)) return;
        QMenu* menu = createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        kit_.ContextMenuFor(handle_, menu);
        menu->popup(event->globalPos());
    }

private:
    QtWebEngineKit& kit_;
    KitHandle handle_;
};

struct QtWebEngineKit::Profile {
    KitHandle handle = 0;
    KitHandle cookieManager = 0;
    QWebEngineProfile* engine = nullptr;
    std::vector<KitCookie> jar;  // in the order the engine reported them
    QString downloadFolder;
    unsigned downloadFileMode = 0;
    std::string trustedRootPem;
    QPointer<QWidget> downloads;
    QTreeWidget* downloadList = nullptr;
};

struct QtWebEngineKit::Controller {
    KitHandle handle = 0;
    Profile* profile = nullptr;
    QPointer<KitView> view;
    QPointer<QWebEnginePage> page;  // the view's page (asking the view would make a default one)
    QWebChannel* channel = nullptr;
    WebMessageBridge* bridge = nullptr;
    std::map<KitEvent, std::vector<KitEventHandler>> handlers;
    KitSettings settings{};
    std::vector<QMetaObject::Connection> pageConnections;
};

struct QtWebEngineKit::Request {
    QPointer<QWebEnginePage> page;  // the page the new window opened in, until a view takes it
    bool deferred = false;
    bool handled = false;
    KitHandle newWindow = 0;
};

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

QtWebEngineKit::Profile* QtWebEngineKit::ProfileFor(const KitEnvironmentOptions& options) {
    if (!engineStarted_) {
        // The engine reads its switches once, when the first profile starts it; later
        // environments share that engine and its switches.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!options.additionalArguments.empty()) flags += ' ' + QByteArray::fromStdString(options.additionalArguments);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
        if (options.disableSandbox) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        engineStarted_ = true;
    }
    if (profiles_.empty()) {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] { ShutDown(); });
    }
    const std::string key = options.userDataFolder.string();
    auto& slot = profiles_[key];
    if (!slot) {
        auto profile = std::make_unique<Profile>();
        profile->handle = NextHandle();
        profile->cookieManager = NextHandle();
        if (key.empty()) {
            profile->engine = new QWebEngineProfile();
        } else {
            QDir().mkpath(Q(key));
            // The storage name only tells profiles apart; the folders below say where they live.
            profile->engine = new QWebEngineProfile(QStringLiteral("corvanta"));
            profile->engine->setPersistentStoragePath(Q(key));
            profile->engine->setCachePath(Q(key) + QStringLiteral("/cache"));
            // Session cookies too: the console's login cookies carry no expiry, and a login must
            // survive a restart.
            profile->engine->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        }
        if (!options.language.empty()) profile->engine->setHttpAcceptLanguage(Q(options.language));
        profile->downloadFolder = Q(options.downloadFolder.string());

        QWebEngineScript messages;
        messages.setName(QStringLiteral("corvanta-webview"));
        messages.setSourceCode(WebMessageScript());
        messages.setInjectionPoint(QWebEngineScript::DocumentCreation);
        messages.setWorldId(QWebEngineScript::MainWorld);
        messages.setRunsOnSubFrames(false);
        profile->engine->scripts()->insert(messages);

        Profile* raw = profile.get();
        QWebEngineCookieStore* store = profile->engine->cookieStore();
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store, [raw](const QNetworkCookie& added) {
            const KitCookie cookie = FromNetworkCookie(added);
            const auto same = std::find_if(raw->jar.begin(), raw->jar.end(),
                                           [&](const KitCookie& held) { return SameCookie(held, cookie); });
            if (same != raw->jar.end()) {
                *same = cookie;
            } else {
                raw->jar.push_back(cookie);
            }
        });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store, [raw](const QNetworkCookie& removed) {
            const KitCookie cookie = FromNetworkCookie(removed);
            std::erase_if(raw->jar, [&](const KitCookie& held) { return SameCookie(held, cookie); });
        });
        // The cookies kept on disk arrive as cookieAdded, so the jar starts full.
        store->loadAllCookies();
        QObject::connect(profile->engine, &QWebEngineProfile::downloadRequested, profile->engine,
                         [this, raw](QWebEngineDownloadRequest* download) { StartDownload(*raw, download); });
        slot = std::move(profile);
    }
    // The last environment's roots count: a run has one deployment (and a demo one simulator).
    slot->trustedRootPem = options.trustedRootPem;
    if (!options.downloadFolder.empty()) slot->downloadFolder = Q(options.downloadFolder.string());
    slot->downloadFileMode = options.downloadFileMode;
    return slot.get();
}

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

KitHandle QtWebEngineKit::DoCreateEnvironment(const KitEnvironmentOptions& options) {
    const KitHandle env = NextHandle();
    environments_[env] = ProfileFor(options);
    return env;
}

QtWebEngineKit::Controller* QtWebEngineKit::Find(KitHandle c) {
    const auto found = controllers_.find(c);
    return found == controllers_.end() || !found->second->view || !found->second->page ? nullptr : found->second.get();
}

const QtWebEngineKit::Controller* QtWebEngineKit::Find(KitHandle c) const {
    const auto found = controllers_.find(c);
    return found == controllers_.end() || !found->second->view || !found->second->page ? nullptr : found->second.get();
}

QtWebEngineKit::Profile* QtWebEngineKit::FindProfile(KitHandle profileOrManager) {
    for (auto& [folder, profile] : profiles_) {
        if (profile->handle == profileOrManager || profile->cookieManager == profileOrManager) return profile.get();
    }
    return nullptr;
}

KitHandle QtWebEngineKit::DoCreateController(KitHandle env, QWidget* parent) {
    const auto found = environments_.find(env);
    if (found == environments_.end()) return 0;
    auto controller = std::make_unique<Controller>();
    const KitHandle handle = NextHandle();
    controller->handle = handle;
    controller->profile = found->second;
    controller->settings.fill(true);
    SettingOf(controller->settings, KitSetting::ReputationCheckingRequired) = false;
    controller->view = new KitView(*this, handle, parent);
    controller->bridge = new WebMessageBridge(controller->view);
    controller->channel = new QWebChannel(controller->view);
    controller->channel->registerObject(QStringLiteral("webview"), controller->bridge);
    controller->bridge->received = [this, handle](const QString& json) {
        Controller* self = Find(handle);
        if (!self || !SettingOf(self->settings, KitSetting::WebMessageEnabled)) return;
        const KitHandle message = NextHandle();
        messages_[message] = S(json);
        Fire(handle, KitEvent::WebMessageReceived, message);
        messages_.erase(message);
    };
    // A view that goes with its window takes its handle along.
    QObject::connect(controller->view, &QObject::destroyed, [this, handle] { controllers_.erase(handle); });
    BindPage(*controller, new QWebEnginePage(controller->profile->engine, controller->view));
    controller->view->show();
    controllers_[handle] = std::move(controller);
    return handle;
}

void QtWebEngineKit::DoCreateControllerAsync(KitHandle env, QWidget* parent, std::function<void(KitHandle)> ready) {
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(
        0, [this, env, guard, ready = std::move(ready)] { ready(guard ? DoCreateController(env, guard) : 0); });
}

void QtWebEngineKit::BindPage(Controller& controller, QWebEnginePage* page) {
    for (const auto& connection : controller.pageConnections) QObject::disconnect(connection);
    controller.pageConnections.clear();
    QPointer<QWebEnginePage> old = controller.page;
    controller.page = page;
    page->setParent(controller.view);
    page->setWebChannel(controller.channel);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled,
                                   SettingOf(controller.settings, KitSetting::ScriptEnabled));
    const KitHandle handle = controller.handle;
    Profile* profile = controller.profile;
    auto& connections = controller.pageConnections;
    connections.push_back(QObject::connect(page, &QWebEnginePage::titleChanged, page,
                                           [this, handle] { Fire(handle, KitEvent::DocumentTitleChanged, 0); }));
    connections.push_back(QObject::connect(page, &QWebEnginePage::urlChanged, page,
                                           [this, handle] { Fire(handle, KitEvent::SourceChanged, 0); }));
    // Queued: the handler closes the page, which must not go while it is still signalling.
    connections.push_back(QObject::connect(
        page, &QWebEnginePage::windowCloseRequested, page,
        [this, handle] { Fire(handle, KitEvent::WindowCloseRequested, 0); }, Qt::QueuedConnection));
    connections.push_back(
        QObject::connect(page, &QWebEnginePage::newWindowRequested, page,
                         [this, handle](QWebEngineNewWindowRequest& request) { OnNewWindow(handle, request); }));
    connections.push_back(QObject::connect(
        page, &QWebEnginePage::certificateError, page, [profile](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError answer = error;
            std::vector<std::string> chain;
            for (const QSslCertificate& certificate : answer.certificateChain()) {
                chain.push_back(certificate.toDer().toStdString());
            }
            // Only an issuer the engine does not know is looked at again, against the roots the
            // request routine trusts; every other fault (a revoked or malformed certificate, a
            // pinning failure) stays refused. The engine reports the issuer before the name or
            // the dates, and the check below tests those itself.
            if (answer.type() == QWebEngineCertificateError::CertificateAuthorityInvalid &&
                ChainLeadsToTrustedRoot(chain, profile->trustedRootPem, S(answer.url().host()))) {
                answer.acceptCertificate();
            } else {
                answer.rejectCertificate();
            }
        }));
    controller.view->setPage(page);
    if (old && old != page) old->deleteLater();
}

void QtWebEngineKit::Fire(KitHandle controller, KitEvent event, KitHandle args) {
    Controller* self = Find(controller);
    if (!self) return;
    // A copy: a handler may attach, close or open pages.
    const std::vector<KitEventHandler> handlers = self->handlers[event];
    for (const KitEventHandler& handler : handlers) handler(controller, args);
}

void QtWebEngineKit::OnNewWindow(KitHandle controller, QWebEngineNewWindowRequest& request) {
    Controller* self = Find(controller);
    if (!self) return;
    // The engine wants the page now; the program answers later (deferral), so the new window
    // opens in a page of its own that the program's new tab then takes over.
    auto* page = new QWebEnginePage(self->profile->engine);
    request.openIn(page);
    const KitHandle handle = NextHandle();
    requests_[handle] = std::make_unique<Request>();
    requests_[handle]->page = page;
    Fire(controller, KitEvent::NewWindowRequested, handle);
    const auto found = requests_.find(handle);
    if (found != requests_.end() && !found->second->deferred) FinishRequest(handle);
}

void QtWebEngineKit::FinishRequest(KitHandle request) {
    const auto found = requests_.find(request);
    if (found == requests_.end()) return;
    // A window nobody took is not opened at all.
    if (found->second->page && !found->second->newWindow) found->second->page->deleteLater();
    requests_.erase(found);
}

KitHandle QtWebEngineKit::DoGetDeferral(KitHandle request) {
    const auto found = requests_.find(request);
    if (found == requests_.end()) return 0;
    found->second->deferred = true;
    const KitHandle deferral = NextHandle();
    deferrals_[deferral] = request;
    return deferral;
}

void QtWebEngineKit::DoSetHandled(KitHandle request, bool handled) {
    if (const auto found = requests_.find(request); found != requests_.end()) found->second->handled = handled;
}

void QtWebEngineKit::DoSetNewWindow(KitHandle request, KitHandle controller) {
    const auto found = requests_.find(request);
    Controller* target = Find(controller);
    if (found == requests_.end() || !target || !found->second->page) return;
    found->second->newWindow = controller;
    BindPage(*target, found->second->page);
    found->second->page = nullptr;
}

void QtWebEngineKit::DoCompleteDeferral(KitHandle deferral) {
    const auto found = deferrals_.find(deferral);
    if (found == deferrals_.end()) return;
    const KitHandle request = found->second;
    deferrals_.erase(found);
    FinishRequest(request);
}

KitHandle QtWebEngineKit::DoCreateContextMenuItem(KitHandle env, const std::string& label) {
    if (!environments_.count(env)) return 0;
    const KitHandle item = NextHandle();
    items_[item] = new QAction(Q(label));
    return item;
}

void QtWebEngineKit::ContextMenuFor(KitHandle controller, QMenu* menu) {
    const KitHandle handle = NextHandle();
    menus_[handle] = menu;
    Fire(controller, KitEvent::ContextMenuRequested, handle);
    menus_.erase(handle);
}

bool QtWebEngineKit::ContextMenusEnabled(KitHandle controller) const {
    const Controller* self = Find(controller);
    return self && self->settings[static_cast<std::size_t>(KitSetting::DefaultContextMenusEnabled)];
}

void QtWebEngineKit::DoAppendMenuItem(KitHandle menu, KitHandle item) {
    const auto foundMenu = menus_.find(menu);
    const auto foundItem = items_.find(item);
    if (foundMenu == menus_.end() || foundItem == items_.end() || !foundMenu->second || !foundItem->second) return;
    foundMenu->second->addAction(foundItem->second);
    foundItem->second->setParent(foundMenu->second);  // the menu keeps it
}

void QtWebEngineKit::DoAttachItemSelected(KitHandle item, std::function<void()> selected) {
    const auto found = items_.find(item);
    if (found == items_.end() || !found->second) return;
    QObject::connect(found->second, &QAction::triggered, found->second,
                     [selected = std::move(selected)] { selected(); });
}

void QtWebEngineKit::DoReleaseObject(KitHandle object) {
    const auto found = items_.find(object);
    if (found == items_.end()) return;
    if (found->second && !found->second->parent()) delete found->second;
    items_.erase(found);
}

std::string QtWebEngineKit::DoMessageAsJson(KitHandle message) {
    const auto found = messages_.find(message);
    return found == messages_.end() ? std::string() : found->second;
}

void QtWebEngineKit::DoSetVisible(KitHandle c, bool visible) {
    if (Controller* self = Find(c)) self->view->setVisible(visible);
}

void QtWebEngineKit::DoSetBounds(KitHandle c, const QRect& bounds) {
    if (Controller* self = Find(c)) self->view->setGeometry(bounds);
}

void QtWebEngineKit::DoClose(KitHandle c) {
    Controller* self = Find(c);
    if (!self) return;
    QPointer<KitView> view = self->view;
    controllers_.erase(c);
    if (view) {
        view->hide();
        view->deleteLater();
    }
}

void QtWebEngineKit::DoNavigate(KitHandle c, const std::string& url) {
    Controller* self = Find(c);
    if (!self) return;
    // Only an absolute address is loaded; any other text loads nothing, as the kit promises.
    const QUrl target(Q(url), QUrl::StrictMode);
    if (target.isValid() && !target.isRelative()) self->page->load(target);
}

void QtWebEngineKit::DoGoBack(KitHandle c) {
    if (Controller* self = Find(c)) self->page->triggerAction(QWebEnginePage::Back);
}

void QtWebEngineKit::DoGoForward(KitHandle c) {
    if (Controller* self = Find(c)) self->page->triggerAction(QWebEnginePage::Forward);
}

void QtWebEngineKit::DoReload(KitHandle c) {
    if (Controller* self = Find(c)) self->page->triggerAction(QWebEnginePage::Reload);
}

void QtWebEngineKit::DoStop(KitHandle c) {
    if (Controller* self = Find(c)) self->page->triggerAction(QWebEnginePage::Stop);
}

std::string QtWebEngineKit::DoUrl(KitHandle c) {
    Controller* self = Find(c);
    return self ? S(self->page->url().toString()) : std::string();
}

std::string QtWebEngineKit::DoDocumentTitle(KitHandle c) {
    Controller* self = Find(c);
    return self ? S(self->page->title()) : std::string();
}

std::string QtWebEngineKit::DoUserAgent(KitHandle c) {
    Controller* self = Find(c);
    return self ? S(self->profile->engine->httpUserAgent()) : std::string();
}

void QtWebEngineKit::DoSetUserAgent(KitHandle c, const std::string& agent) {
    // The engine keeps one user agent per profile: every tab of the window gets it.
    if (Controller* self = Find(c)) self->profile->engine->setHttpUserAgent(Q(agent));
}

KitSettings QtWebEngineKit::DoSettings(KitHandle c) {
    Controller* self = Find(c);
    return self ? self->settings : KitSettings{};
}

void QtWebEngineKit::DoSetSettings(KitHandle c, const KitSettings& settings) {
    Controller* self = Find(c);
    if (!self) return;
    self->settings = settings;
    self->page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled,
                                         SettingOf(self->settings, KitSetting::ScriptEnabled));
}

std::optional<std::string> QtWebEngineKit::DoExecuteScript(KitHandle c, const std::string& script) {
    Controller* self = Find(c);
    if (!self) return std::nullopt;
    QPointer<QWebEnginePage> page = self->page;
    struct Answer {
        bool done = false;
        QVariant value;
        QEventLoop loop;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(ScriptWrapper(script), [answer](const QVariant& value) {
        answer->done = true;
        answer->value = value;
        answer->loop.quit();
    });
    QObject::connect(page, &QObject::destroyed, &answer->loop, &QEventLoop::quit);
    QTimer::singleShot(kScriptTimeoutMs, &answer->loop, &QEventLoop::quit);
    if (!answer->done) answer->loop.exec();
    if (!answer->done || answer->value.typeId() != QMetaType::QString) return std::nullopt;
    return S(answer->value.toString());
}

std::string QtWebEngineKit::DoCapturePreview(KitHandle c, KitImageFormat format) {
    Controller* self = Find(c);
    if (!self) return {};
    const QImage image = self->view->grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format == KitImageFormat::Png ? "PNG" : "JPG")) return {};
    return bytes.toStdString();
}

KitHandle QtWebEngineKit::DoCookieManager(KitHandle c) {
    Controller* self = Find(c);
    return self ? self->profile->cookieManager : 0;
}

KitHandle QtWebEngineKit::DoProfile(KitHandle c) {
    Controller* self = Find(c);
    return self ? self->profile->handle : 0;
}

std::vector<KitCookie> QtWebEngineKit::DoCookies(KitHandle manager, const std::string& url) {
    Profile* profile = FindProfile(manager);
    if (!profile) return {};
    if (url.empty()) return profile->jar;
    const std::string host = S(QUrl(Q(url)).host());
    std::vector<KitCookie> matching;
    for (const KitCookie& cookie : profile->jar) {
        const std::string domain = Undotted(cookie.domain);
        if (host == domain || (host.size() > domain.size() && host.ends_with("." + domain))) matching.push_back(cookie);
    }
    return matching;
}

void QtWebEngineKit::DoSetCookie(KitHandle manager, const KitCookie& cookie) {
    Profile* profile = FindProfile(manager);
    if (!profile || cookie.name.empty()) return;
    QNetworkCookie planted(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
    planted.setDomain(Q(cookie.domain));
    planted.setPath(Q(cookie.path));
    profile->engine->cookieStore()->setCookie(planted);
    // The jar shows it at once; the engine's confirmation later lands on the same entry.
    const auto same = std::find_if(profile->jar.begin(), profile->jar.end(),
                                   [&](const KitCookie& held) { return SameCookie(held, cookie); });
    if (same != profile->jar.end()) {
        same->value = cookie.value;
    } else {
        profile->jar.push_back(cookie);
    }
}

void QtWebEngineKit::ClearProfile(Profile& profile) {
    profile.engine->cookieStore()->deleteAllCookies();
    // The HTTP cache stays: with Qt WebEngine 6.4, clearHttpCache() leaves the profile unable to
    // load any further page (tested), which would make the clear-data opening show nothing.
    profile.engine->clearAllVisitedLinks();
    profile.jar.clear();
}

void QtWebEngineKit::DoClearAllBrowsingData(KitHandle profile, std::function<void()> done) {
    Profile* self = FindProfile(profile);
    if (!self) return;
    ClearProfile(*self);
    if (done) QTimer::singleShot(0, std::move(done));
}

// The engine takes its orders in sequence: a request made after this call no longer sees the
// deleted cookies or the cache.
void QtWebEngineKit::DoClearAllBrowsingDataSync(KitHandle profile) {
    if (Profile* self = FindProfile(profile)) ClearProfile(*self);
}

void QtWebEngineKit::DoAttach(KitHandle c, KitEvent event, KitEventHandler handler) {
    if (Controller* self = Find(c)) self->handlers[event].push_back(std::move(handler));
}

std::vector<QtWebEngineKit::PageProcess> QtWebEngineKit::PageProcesses() const {
    std::vector<PageProcess> pages;
    for (const auto& [handle, controller] : controllers_) {
        if (!controller->view) continue;
        QWebEnginePage* page = controller->page;
        if (!page) continue;
        PageProcess process;
        process.title = S(page->title());
        process.url = S(page->url().toString());
        process.pid = page->renderProcessPid();
        process.residentKb = process.pid > 0 ? ResidentKb(process.pid) : 0;
        pages.push_back(std::move(process));
    }
    return pages;
}

namespace {
// Puts a tool window beside `anchor`'s window: to its right when the screen has room there, else
// to its left, else over its right edge; always wholly on the screen `anchor` is on.
void PlaceBeside(QWidget& tool, const QWidget* anchor) {
    const QWidget* owner = anchor ? anchor->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect room = screen->availableGeometry();
    // A window never shown has no frame yet: take the frame of `anchor`'s window as its own.
    QSize size = tool.frameGeometry().size();
    if (owner) size = size.expandedTo(tool.size() + owner->frameGeometry().size() - owner->geometry().size());
    size = size.boundedTo(room.size());
    QPoint at = room.center() - QPoint(size.width() / 2, size.height() / 2);
    if (owner) {
        const QRect frame = owner->frameGeometry();
        at = QPoint(frame.right() + 1, frame.top());
        if (at.x() + size.width() > room.right() + 1) at.setX(frame.left() - size.width());
        if (at.x() < room.left()) at.setX(frame.right() + 1 - size.width());
    }
    at.setX(std::clamp(at.x(), room.left(), room.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), room.top(), room.bottom() + 1 - size.height()));
    tool.move(at);
}
}  // namespace

// The engine has no task manager of its own: a small window lists the open pages with their
// render process and its memory, refreshed every second while it is shown.
void QtWebEngineKit::DoOpenTaskManager(KitHandle c) {
    if (!Find(c)) return;
    if (!taskManager_) {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("任务管理器"));
        window->setWindowTitle(QStringLiteral("任务管理器"));
        window->resize(720, 320);
        auto* list = new QTreeWidget(window);
        list->setObjectName(QStringLiteral("列表_任务"));
        list->setRootIsDecorated(false);
        list->setHeaderLabels(
            {QStringLiteral("标题"), QStringLiteral("网址"), QStringLiteral("进程"), QStringLiteral("内存")});
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(list);
        auto refresh = [this, list] {
            list->clear();
            for (const PageProcess& page : PageProcesses()) {
                list->addTopLevelItem(new QTreeWidgetItem(
                    {Q(page.title), Q(page.url), page.pid > 0 ? QString::number(page.pid) : QStringLiteral("-"),
                     QStringLiteral("%1 MB").arg(static_cast<double>(page.residentKb) / 1024.0, 0, 'f', 1)}));
            }
        };
        auto* timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, window, refresh);
        timer->start(1000);
        refresh();
        taskManager_ = window;
        PlaceBeside(*window, Find(c)->view);
    }
    taskManager_->show();
    taskManager_->raise();
}

void QtWebEngineKit::EnsureDownloadWindow(Profile& profile) {
    if (profile.downloads) return;
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("下载"));
    window->setWindowTitle(QStringLiteral("下载"));
    window->resize(640, 260);
    profile.downloadList = new QTreeWidget(window);
    profile.downloadList->setObjectName(QStringLiteral("列表_下载"));
    profile.downloadList->setRootIsDecorated(false);
    profile.downloadList->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("进度"), QStringLiteral("状态")});
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(profile.downloadList);
    profile.downloads = window;
}

void QtWebEngineKit::StartDownload(Profile& profile, QWebEngineDownloadRequest* download) {
    if (!profile.downloadFolder.isEmpty()) {
        QDir().mkpath(profile.downloadFolder);
        download->setDownloadDirectory(profile.downloadFolder);
    }
    EnsureDownloadWindow(profile);
    auto* row = new QTreeWidgetItem(profile.downloadList);
    QPointer<QTreeWidget> list = profile.downloadList;
    auto update = [download, row, list] {
        if (!list) return;
        // The name, which a long folder would push out of sight; the whole path on hovering.
        row->setText(0, download->downloadFileName());
        row->setToolTip(0, QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
        const qint64 total = download->totalBytes();
        const qint64 received = download->receivedBytes();
        row->setText(1, total > 0 ? QStringLiteral("%1%").arg(received * 100 / total)
                                  : QStringLiteral("%1 KB").arg(received / 1024));
        switch (download->state()) {
            case QWebEngineDownloadRequest::DownloadRequested:
            case QWebEngineDownloadRequest::DownloadInProgress:
                row->setText(2, QStringLiteral("下载中"));
                break;
            case QWebEngineDownloadRequest::DownloadCompleted:
                row->setText(2, QStringLiteral("已完成"));
                break;
            case QWebEngineDownloadRequest::DownloadCancelled:
                row->setText(2, QStringLiteral("已取消"));
                break;
            case QWebEngineDownloadRequest::DownloadInterrupted:
                row->setText(2, QStringLiteral("失败：") + download->interruptReasonString());
                break;
        }
    };
    // The finished file is the user's document: the mode the user's own umask gives it, before
    // the list says it is there.
    if (const unsigned mode = profile.downloadFileMode; mode != 0) {
        QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, profile.downloadList,
                         [download, mode](QWebEngineDownloadRequest::DownloadState state) {
                             if (state != QWebEngineDownloadRequest::DownloadCompleted) return;
                             const QString file =
                                 QDir(download->downloadDirectory()).filePath(download->downloadFileName());
                             ::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(mode));
                         });
    }
    QObject::connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, profile.downloadList, update);
    QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, profile.downloadList, update);
    download->accept();
    update();
}

bool QtWebEngineKit::DoIsDownloadDialogOpen(KitHandle c) {
    Controller* self = Find(c);
    return self && self->profile->downloads && self->profile->downloads->isVisible();
}

void QtWebEngineKit::DoOpenDownloadDialog(KitHandle c) {
    Controller* self = Find(c);
    if (!self) return;
    Profile& profile = *self->profile;
    EnsureDownloadWindow(profile);
    if (!profile.downloads->isVisible()) PlaceBeside(*profile.downloads, self->view);
    profile.downloads->show();
    profile.downloads->raise();
}

void QtWebEngineKit::DoCloseDownloadDialog(KitHandle c) {
    Controller* self = Find(c);
    if (self && self->profile->downloads) self->profile->downloads->hide();
}

}  // namespace corvanta

extern "C" Q_DECL_EXPORT int CorvantaBrowserKitVersion() { return corvanta::kBrowserKitVersion; }

extern "C" Q_DECL_EXPORT corvanta::BrowserKit* CorvantaBrowserKitInstance() {
    // One engine per process, for the whole run.
    static auto* kit = new corvanta::QtWebEngineKit();
    return kit;
}
