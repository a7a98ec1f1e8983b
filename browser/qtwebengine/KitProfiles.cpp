// The kit's profiles: one engine profile per data folder, with its cookie jar, its page script
// and its browsing data.
#include "browser/qtwebengine/KitInternals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>

namespace corvanta {

namespace {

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

}  // namespace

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

KitHandle QtWebEngineKit::DoCreateEnvironment(const KitEnvironmentOptions& options) {
    const KitHandle env = NextHandle();
    environments_[env] = ProfileFor(options);
    return env;
}

QtWebEngineKit::Profile* QtWebEngineKit::FindProfile(KitHandle profileOrManager) {
    for (auto& [folder, profile] : profiles_) {
        if (profile->handle == profileOrManager || profile->cookieManager == profileOrManager) return profile.get();
    }
    return nullptr;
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

}  // namespace corvanta
