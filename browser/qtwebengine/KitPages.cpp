// The kit's pages: each in its view, with its events, new windows, context menu, messages,
// navigation and scripts.
#include "browser/qtwebengine/KitInternals.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>

#include "browser/CertificateTrust.h"

namespace corvanta {

namespace {

// A script's answer is awaited this long; a page that never answers gives no result.
constexpr int kScriptTimeoutMs = 30000;

// The last expression's value as JSON text, as the kit promises; a script that throws gives
// nothing.
QString ScriptWrapper(const std::string& script) {
    // Encoding the script as JSON escapes its quotes, backslashes and line breaks, so it arrives
    // in eval as one string. The array is needed because QJsonDocument takes only an array or an
    // object at the top.
    QJsonArray array{Q(script)};
    QByteArray literal = QJsonDocument(array).toJson(QJsonDocument::Compact);
    literal = literal.mid(1, literal.size() - 2);  // the string literal inside [ ]
    // Calling eval indirectly runs the script in the page's global scope, not inside this
    // function. The script 1+1 returns the text 2, and one without a value returns null as text. A
    // throw returns undefined, which DoExecuteScript can tell apart because it is not a string.
    return QStringLiteral(
               "(function () { try { var value = (0, eval)(%1); var json = JSON.stringify(value);"
               " return json === undefined ? 'null' : json; } catch (e) { return undefined; } })()")
        .arg(QString::fromUtf8(literal));
}

}  // namespace

void KitView::contextMenuEvent(QContextMenuEvent* event) {
    if (!kit_.ContextMenusEnabled(handle_)) return;
    QMenu* menu = createStandardContextMenu();
    // popup() returns at once, so the menu outlives this call and must delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    kit_.ContextMenuFor(handle_, menu);
    menu->popup(event->globalPos());
}

// Gives a record only while both its view and its page are alive, so callers use the two without
// checking again. Qt may destroy either one on its own, which is why the handle being in the map
// is not enough.
QtWebEngineKit::Controller* QtWebEngineKit::Find(KitHandle c) {
    const auto found = controllers_.find(c);
    return found == controllers_.end() || !found->second->view || !found->second->page ? nullptr : found->second.get();
}

const QtWebEngineKit::Controller* QtWebEngineKit::Find(KitHandle c) const {
    const auto found = controllers_.find(c);
    return found == controllers_.end() || !found->second->view || !found->second->page ? nullptr : found->second.get();
}

KitHandle QtWebEngineKit::DoCreateController(KitHandle env, QWidget* parent) {
    const auto found = environments_.find(env);
    if (found == environments_.end()) return 0;
    auto controller = std::make_unique<Controller>();
    const KitHandle handle = NextHandle();
    controller->handle = handle;
    controller->profile = found->second;
    // Every setting starts on except the reputation check. BindPage reads these values, so they
    // must be filled in before it is called.
    controller->settings.fill(true);
    SettingOf(controller->settings, KitSetting::ReputationCheckingRequired) = false;
    controller->view = new KitView(*this, handle, parent);
    // The bridge and the channel are children of the view, not of the page, so they survive when
    // BindPage exchanges the page.
    controller->bridge = new WebMessageBridge(controller->view);
    controller->channel = new QWebChannel(controller->view);
    controller->channel->registerObject(QStringLiteral("webview"), controller->bridge);
    // Captures the handle, not the record, and looks it up for each message, so a message arriving
    // after the controller is closed is dropped. The message handle is valid only while the
    // handlers run; they must read the text with DoMessageAsJson before they return.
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
    // The record enters the map only after this, so an event fired while the page is being bound
    // finds no controller and goes nowhere.
    BindPage(*controller, new QWebEnginePage(controller->profile->engine, controller->view));
    controller->view->show();
    controllers_[handle] = std::move(controller);
    return handle;
}

void QtWebEngineKit::DoCreateControllerAsync(KitHandle env, QWidget* parent, std::function<void(KitHandle)> ready) {
    // The parent may be destroyed before the timer fires; `ready` is then called with 0, as it is
    // when the environment is unknown.
    QPointer<QWidget> guard(parent);
    QTimer::singleShot(
        0, [this, env, guard, ready = std::move(ready)] { ready(guard ? DoCreateController(env, guard) : 0); });
}

// Makes `page` the controller's page, both for the first page and when a new window's page is
// taken over. Handlers and settings belong to the controller, so they carry over; what lives on
// the page itself (parent, channel, script switch, connections) is set up again here.
void QtWebEngineKit::BindPage(Controller& controller, QWebEnginePage* page) {
    // The outgoing page must stop first, or its late signals would still be fired under this
    // controller's handle.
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
    // The profile is captured, not a copy of its roots, so each error is checked against the roots
    // the profile holds at that moment. The answer is given before the handler returns.
    connections.push_back(QObject::connect(
        page, &QWebEnginePage::certificateError, page, [profile](const QWebEngineCertificateError& error) {
            // The signal passes a const object, while accepting and rejecting need one that can be
            // changed; the copy answers the same error.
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
    // QWebEngineView deletes its previous page if that page is its child, so `old` may already be
    // null afterwards. That is why it is a guarded pointer and is tested before deleteLater().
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
    // Looked up again because a handler may take a deferral and complete it inside Fire, which
    // already erases the request. If nobody took a deferral, the request ends here; otherwise it
    // waits for DoCompleteDeferral.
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
    // This flag stops OnNewWindow from finishing the request as soon as the handlers return. The
    // page then stays held until the deferral is completed.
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
    // A request whose page has been taken, or has died, is left alone, so one page can never be
    // bound to two controllers.
    if (found == requests_.end() || !target || !found->second->page) return;
    found->second->newWindow = controller;
    // The target's view becomes the page's parent, and the page the target had until now is
    // discarded by BindPage.
    BindPage(*target, found->second->page);
    found->second->page = nullptr;
}

void QtWebEngineKit::DoCompleteDeferral(KitHandle deferral) {
    const auto found = deferrals_.find(deferral);
    if (found == deferrals_.end()) return;
    const KitHandle request = found->second;
    // Erased before the request is finished, so completing the same deferral twice does nothing
    // the second time.
    deferrals_.erase(found);
    FinishRequest(request);
}

KitHandle QtWebEngineKit::DoCreateContextMenuItem(KitHandle env, const std::string& label) {
    if (!environments_.count(env)) return 0;
    const KitHandle item = NextHandle();
    // The action has no parent yet and belongs to the kit until a menu takes it; DoReleaseObject
    // depends on that difference.
    items_[item] = new QAction(Q(label));
    return item;
}

// The menu's handle exists only during Fire, so handlers must append their items before they
// return; later the handle finds nothing.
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
    // Only an action that no menu has taken is deleted. One already in a menu may still be clicked
    // after its handle is released, and it goes when the menu does.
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
    // Copied out first, because erasing the record destroys the pointer it holds.
    QPointer<KitView> view = self->view;
    // From here Find no longer knows the handle, so signals still on their way are dropped. When
    // the view is finally destroyed, its own handler erases the handle again, which has no effect.
    controllers_.erase(c);
    if (view) {
        view->hide();
        // Deferred because the close may come from a handler running inside a signal of this very
        // view or its page.
        view->deleteLater();
    }
}

void QtWebEngineKit::DoNavigate(KitHandle c, const std::string& url) {
    Controller* self = Find(c);
    if (!self) return;
    // Only an absolute address is loaded; any other text loads nothing, as the kit promises.
    const QUrl target(Q(url), QUrl::StrictMode);
    // The text goods/list has no scheme, counts as relative and loads nothing, while about:blank
    // has one and loads.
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
    // Kept in the record so that BindPage can apply them to a later page. Only the script switch
    // is passed to the engine; the message and context menu settings are read from the record when
    // such an event arrives.
    self->settings = settings;
    self->page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled,
                                         SettingOf(self->settings, KitSetting::ScriptEnabled));
}

// Turns the engine's asynchronous answer into a return value by running a nested event loop. Other
// events are handled meanwhile, so the controller may be closed during the wait; `self` is
// therefore not used after the loop starts.
std::optional<std::string> QtWebEngineKit::DoExecuteScript(KitHandle c, const std::string& script) {
    Controller* self = Find(c);
    if (!self) return std::nullopt;
    QPointer<QWebEnginePage> page = self->page;
    struct Answer {
        bool done = false;
        QVariant value;
        QEventLoop loop;
    };
    // Shared with the callback, since an answer that comes after the timeout still writes to it
    // when this function has long returned.
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(ScriptWrapper(script), [answer](const QVariant& value) {
        answer->done = true;
        answer->value = value;
        answer->loop.quit();
    });
    // A page that goes away during the wait ends it early instead of holding the caller for the
    // full 30 seconds.
    QObject::connect(page, &QObject::destroyed, &answer->loop, &QEventLoop::quit);
    QTimer::singleShot(kScriptTimeoutMs, &answer->loop, &QEventLoop::quit);
    // Quitting a loop that has not started has no effect, so an answer that is already there must
    // skip exec() or the call would sit until the timeout.
    if (!answer->done) answer->loop.exec();
    // The wrapper returns a string for every script that ran through, so anything else means it
    // threw or could not be run.
    if (!answer->done || answer->value.typeId() != QMetaType::QString) return std::nullopt;
    return S(answer->value.toString());
}

std::string QtWebEngineKit::DoCapturePreview(KitHandle c, KitImageFormat format) {
    Controller* self = Find(c);
    if (!self) return {};
    // Captures the view as the widget draws it, so the picture covers the visible area and not the
    // whole length of the page.
    const QImage image = self->view->grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format == KitImageFormat::Png ? "PNG" : "JPG")) return {};
    return bytes.toStdString();
}

void QtWebEngineKit::DoAttach(KitHandle c, KitEvent event, KitEventHandler handler) {
    // Stored with the controller, not connected to the page, so a handler stays attached when the
    // page is exchanged. Attaching the same handler twice makes it run twice.
    if (Controller* self = Find(c)) self->handlers[event].push_back(std::move(handler));
}

}  // namespace corvanta
