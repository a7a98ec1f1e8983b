/*
 * Puts web pages behind plain handles: the caller holds numbers, and the maps at the end of the
 * class turn them back into Qt objects. An environment handle leads to a profile, and profiles are
 * keyed by folder. Controllers hold a view and its page, while page requests and their deferrals
 * have maps of their own. The protected overrides implement the base interface on top of these
 * maps, and ShutDown empties the main ones in dependency order.
 */
#pragma once
// The browser kit on Qt WebEngine (Chromium). Built as a library of its own and loaded at run
// time; only this folder includes Qt WebEngine.
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "browser/BrowserKit.h"

class QAction;
class QMenu;
class QTreeWidget;
class QWebChannel;
class QWebEngineDownloadRequest;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWidget;

namespace corvanta {

class KitView;

// What a page posts through window.chrome.webview.postMessage arrives here (QWebChannel).
class WebMessageBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void(const QString& json)> received;

public slots:
    // A slot, so that the web channel can call it from page script; a message that comes while no
    // receiver is set is dropped.
    void postMessage(const QString& json) {
        if (received) received(json);
    }
};

// The module's entry point creates one instance on first use and never deletes it, so engine
// objects are released by ShutDown and not by the destructor.
class QtWebEngineKit : public BrowserKit {
public:
    // Defined in the .cpp, where Profile, Controller and Request are complete types; the
    // unique_ptr maps below could not destroy their elements from this header alone.
    QtWebEngineKit();
    ~QtWebEngineKit() override;

    // Render process id and resident memory of each open page, for the task manager and the
    // benchmark.
    struct PageProcess {
        std::string title;
        std::string url;
        long long pid = 0;
        // In KiB, read from /proc; 0 when there is no process yet or the read fails. The task
        // manager divides by 1024, so 2560 shows as "2.5 MB".
        long long residentKb = 0;
    };
    // Skips controllers without a view or page. Pages that share a render process each report its
    // whole memory, so adding up the rows can count it twice.
    std::vector<PageProcess> PageProcesses() const;

    // Called by the views.
    void ContextMenuFor(KitHandle controller, QMenu* menu);
    bool ContextMenusEnabled(KitHandle controller) const;

protected:
    // Environment variables take precedence over Qt's own library paths. Each missing file adds
    // one entry, so an empty result means that the helper, both resource packs and the en-US
    // locale were found.
    std::vector<KitRuntimeProblem> DoCheckRuntime() override;
    void DoEnableHighDpiSupport() override;
    KitHandle DoCreateEnvironment(const KitEnvironmentOptions& options) override;
    KitHandle DoCreateController(KitHandle env, QWidget* parent) override;
    void DoCreateControllerAsync(KitHandle env, QWidget* parent, std::function<void(KitHandle)> ready) override;
    KitHandle DoCreateContextMenuItem(KitHandle env, const std::string& label) override;
    void DoSetVisible(KitHandle c, bool visible) override;
    void DoSetBounds(KitHandle c, const QRect& bounds) override;
    void DoClose(KitHandle c) override;
    void DoNavigate(KitHandle c, const std::string& url) override;
    void DoGoBack(KitHandle c) override;
    void DoGoForward(KitHandle c) override;
    void DoReload(KitHandle c) override;
    void DoStop(KitHandle c) override;
    std::string DoUrl(KitHandle c) override;
    std::string DoDocumentTitle(KitHandle c) override;
    std::string DoUserAgent(KitHandle c) override;
    void DoSetUserAgent(KitHandle c, const std::string& agent) override;
    KitSettings DoSettings(KitHandle c) override;
    void DoSetSettings(KitHandle c, const KitSettings& settings) override;
    std::optional<std::string> DoExecuteScript(KitHandle c, const std::string& script) override;
    std::string DoCapturePreview(KitHandle c, KitImageFormat format) override;
    KitHandle DoCookieManager(KitHandle c) override;
    KitHandle DoProfile(KitHandle c) override;
    // One window serves the whole kit: a later call only shows and raises it, and it stays where
    // the first caller's view placed it. The refresh timer is its child and ends with it.
    void DoOpenTaskManager(KitHandle c) override;
    bool DoIsDownloadDialogOpen(KitHandle c) override;
    void DoOpenDownloadDialog(KitHandle c) override;
    void DoCloseDownloadDialog(KitHandle c) override;
    void DoAttach(KitHandle c, KitEvent event, KitEventHandler handler) override;
    KitHandle DoGetDeferral(KitHandle request) override;
    void DoSetHandled(KitHandle request, bool handled) override;
    void DoSetNewWindow(KitHandle request, KitHandle controller) override;
    void DoCompleteDeferral(KitHandle deferral) override;
    void DoAppendMenuItem(KitHandle menu, KitHandle item) override;
    void DoAttachItemSelected(KitHandle item, std::function<void()> selected) override;
    void DoReleaseObject(KitHandle object) override;
    std::string DoMessageAsJson(KitHandle message) override;
    std::vector<KitCookie> DoCookies(KitHandle manager, const std::string& url) override;
    void DoSetCookie(KitHandle manager, const KitCookie& cookie) override;
    void DoClearAllBrowsingData(KitHandle profile, std::function<void()> done) override;
    void DoClearAllBrowsingDataSync(KitHandle profile) override;

private:
    struct Profile;
    struct Controller;
    struct Request;

    // Starts at 1 and counts up without reuse, so 0 is free to mean "none".
    KitHandle NextHandle() { return nextHandle_++; }
    Profile* ProfileFor(const KitEnvironmentOptions& options);
    Controller* Find(KitHandle c);
    const Controller* Find(KitHandle c) const;
    Profile* FindProfile(KitHandle profileOrManager);
    void BindPage(Controller& controller, QWebEnginePage* page);
    void Fire(KitHandle controller, KitEvent event, KitHandle args);
    void OnNewWindow(KitHandle controller, QWebEngineNewWindowRequest& request);
    void FinishRequest(KitHandle request);
    void StartDownload(Profile& profile, QWebEngineDownloadRequest* download);
    // The download list exists from the first download on; shown before one, it starts empty.
    void EnsureDownloadWindow(Profile& profile);
    void ClearProfile(Profile& profile);
    // Moves each owning map into a local before deleting, so a callback fired during deletion
    // finds the member already empty.
    void ShutDown();

    KitHandle nextHandle_ = 1;
    bool engineStarted_ = false;
    std::map<std::string, std::unique_ptr<Profile>> profiles_;  // by folder ("" = in memory)
    // Borrowed pointers into profiles_, hence cleared before the profiles are destroyed.
    std::map<KitHandle, Profile*> environments_;
    std::map<KitHandle, std::unique_ptr<Controller>> controllers_;
    std::map<KitHandle, std::unique_ptr<Request>> requests_;
    std::map<KitHandle, KitHandle> deferrals_;  // deferral -> request
    // QPointer turns null when Qt deletes the menu, but the map entry stays, so test the pointer
    // after a lookup.
    std::map<KitHandle, QPointer<QMenu>> menus_;
    std::map<KitHandle, QPointer<QAction>> items_;
    std::map<KitHandle, std::string> messages_;
    // Closing the window deletes it and nulls this pointer, which makes the next DoOpenTaskManager
    // build a new one.
    QPointer<QWidget> taskManager_;
};

}  // namespace corvanta
