#pragma once
// The browser kit: the web engine seen as plain operations on opaque handles. The program
// reaches the engine only through this interface; the engine itself lives in a library loaded
// at run time (browser/qtwebengine), so a machine without it still starts the program.
//
// Every operation on handle 0 does nothing and answers 0, false or empty, without reaching the
// implementation: a command with no tab open is harmless. Texts are UTF-8. Everything runs on
// the UI thread, and so do the event handlers.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

class QWidget;

namespace corvanta {

using KitHandle = std::uint32_t;

// Raised when the interface changes, so that a kit library of another build is refused.
inline constexpr int kBrowserKitVersion = 2;

struct KitEnvironmentOptions {
    std::string additionalArguments;  // engine command-line switches, blank separated
    std::string language;
    std::string targetVersion;
    bool singleSignOn = false;
    // Where the profile lives on disk (cookies, cache), so a login survives a restart.
    std::filesystem::path userDataFolder;
    std::filesystem::path downloadFolder;
    // The mode a finished download gets, as any file the user saves (the program's own files
    // are its owner's only, and the engine would give a download that mode too); 0 leaves it.
    unsigned downloadFileMode = 0;
    // The deployment's CA bundle in PEM, all its certificates (demo mode and tests: the
    // simulator's CA of that run). An issuer the engine does not know is accepted only when the
    // chain leads to one of these or to a root of the system's own store, as the request
    // routine trusts them; every other certificate error is refused.
    std::string trustedRootPem;
    // Root cannot run the engine's sandbox; only demo mode and tests turn it off.
    bool disableSandbox = false;
};

// The page settings, in the kit's fixed order.
enum class KitSetting {
    ScriptEnabled,
    WebMessageEnabled,
    DefaultScriptDialogsEnabled,
    StatusBarEnabled,
    DevToolsEnabled,
    DefaultContextMenusEnabled,
    HostObjectsAllowed,
    ZoomControlEnabled,
    BuiltInErrorPageEnabled,
    AcceleratorKeysEnabled,
    PasswordAutosaveEnabled,
    GeneralAutofillEnabled,
    PinchZoomEnabled,
    SwipeNavigationEnabled,
    ReputationCheckingRequired,
};
using KitSettings = std::array<bool, 15>;
inline bool& SettingOf(KitSettings& settings, KitSetting which) { return settings[static_cast<std::size_t>(which)]; }

struct KitCookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
};

// Something the engine needs and the machine lacks, with the Debian package that brings it.
struct KitRuntimeProblem {
    std::string missing;
    std::string package;
};

enum class KitImageFormat { Png = 0, Jpeg = 1 };

enum class KitEvent {
    NewWindowRequested,    // args: a new-window request
    WindowCloseRequested,  // args: 0
    SourceChanged,         // args: 0
    DocumentTitleChanged,  // args: 0
    ContextMenuRequested,  // args: the context menu being built
    WebMessageReceived,    // args: the message
};
// sender: the page's controller; args: as listed above, valid while the handler runs (a
// new-window request stays valid until its deferral completes).
using KitEventHandler = std::function<void(KitHandle sender, KitHandle args)>;

class BrowserKit {
public:
    virtual ~BrowserKit() = default;

    // Global.
    std::vector<KitRuntimeProblem> CheckRuntime() { return DoCheckRuntime(); }
    void EnableHighDpiSupport() { DoEnableHighDpiSupport(); }
    KitHandle CreateEnvironment(const KitEnvironmentOptions& options) { return DoCreateEnvironment(options); }

    // Environment. A controller is a page shown in `parent`; its handle also names the page.
    KitHandle CreateController(KitHandle env, QWidget* parent) { return env ? DoCreateController(env, parent) : 0; }
    // `ready` runs later, on the UI thread, with the new controller (0 when none was made).
    void CreateControllerAsync(KitHandle env, QWidget* parent, std::function<void(KitHandle)> ready) {
        if (env) DoCreateControllerAsync(env, parent, std::move(ready));
    }
    KitHandle CreateContextMenuItem(KitHandle env, const std::string& label) {
        return env ? DoCreateContextMenuItem(env, label) : 0;
    }

    // Controller.
    void SetVisible(KitHandle c, bool visible) {
        if (c) DoSetVisible(c, visible);
    }
    void SetBounds(KitHandle c, const QRect& bounds) {
        if (c) DoSetBounds(c, bounds);
    }
    void Close(KitHandle c) {
        if (c) DoClose(c);
    }

    // Page.
    void Navigate(KitHandle c, const std::string& url) {
        if (c) DoNavigate(c, url);
    }
    void GoBack(KitHandle c) {
        if (c) DoGoBack(c);
    }
    void GoForward(KitHandle c) {
        if (c) DoGoForward(c);
    }
    void Reload(KitHandle c) {
        if (c) DoReload(c);
    }
    void Stop(KitHandle c) {
        if (c) DoStop(c);
    }
    std::string Url(KitHandle c) { return c ? DoUrl(c) : std::string(); }
    std::string DocumentTitle(KitHandle c) { return c ? DoDocumentTitle(c) : std::string(); }
    std::string UserAgent(KitHandle c) { return c ? DoUserAgent(c) : std::string(); }
    void SetUserAgent(KitHandle c, const std::string& agent) {
        if (c) DoSetUserAgent(c, agent);
    }
    KitSettings Settings(KitHandle c) { return c ? DoSettings(c) : KitSettings{}; }
    void SetSettings(KitHandle c, const KitSettings& settings) {
        if (c) DoSetSettings(c, settings);
    }
    // The value of the script's last expression as JSON text; nothing when the script threw or
    // the page went away.
    std::optional<std::string> ExecuteScript(KitHandle c, const std::string& script) {
        return c ? DoExecuteScript(c, script) : std::nullopt;
    }
    // The page as an image file's bytes; empty when the capture failed.
    std::string CapturePreview(KitHandle c, KitImageFormat format) {
        return c ? DoCapturePreview(c, format) : std::string();
    }
    KitHandle CookieManager(KitHandle c) { return c ? DoCookieManager(c) : 0; }
    KitHandle Profile(KitHandle c) { return c ? DoProfile(c) : 0; }
    void OpenTaskManager(KitHandle c) {
        if (c) DoOpenTaskManager(c);
    }
    bool IsDefaultDownloadDialogOpen(KitHandle c) { return c && DoIsDownloadDialogOpen(c); }
    void OpenDefaultDownloadDialog(KitHandle c) {
        if (c) DoOpenDownloadDialog(c);
    }
    void CloseDefaultDownloadDialog(KitHandle c) {
        if (c) DoCloseDownloadDialog(c);
    }
    // Nothing is ever detached: a handler lives as long as its page.
    void Attach(KitHandle c, KitEvent event, KitEventHandler handler) {
        if (c) DoAttach(c, event, std::move(handler));
    }

    // New-window request: answered when the handler returns, unless its deferral was taken.
    KitHandle GetDeferral(KitHandle request) { return request ? DoGetDeferral(request) : 0; }
    void SetHandled(KitHandle request, bool handled) {
        if (request) DoSetHandled(request, handled);
    }
    // The requested page opens in `controller`'s page.
    void SetNewWindow(KitHandle request, KitHandle controller) {
        if (request) DoSetNewWindow(request, controller);
    }
    void CompleteDeferral(KitHandle deferral) {
        if (deferral) DoCompleteDeferral(deferral);
    }

    // Context menu: the item goes after the menu's last entry; `selected` runs when it is chosen.
    void AppendMenuItem(KitHandle menu, KitHandle item) {
        if (menu && item) DoAppendMenuItem(menu, item);
    }
    void AttachItemSelected(KitHandle item, std::function<void()> selected) {
        if (item) DoAttachItemSelected(item, std::move(selected));
    }
    // Gives up the caller's reference; a menu that holds the item keeps it.
    void ReleaseObject(KitHandle object) {
        if (object) DoReleaseObject(object);
    }

    std::string MessageAsJson(KitHandle message) { return message ? DoMessageAsJson(message) : std::string(); }

    // Cookie manager. `url` "" means every cookie of the profile, in the profile's order.
    std::vector<KitCookie> Cookies(KitHandle manager, const std::string& url) {
        return manager ? DoCookies(manager, url) : std::vector<KitCookie>{};
    }
    void SetCookie(KitHandle manager, const KitCookie& cookie) {
        if (manager) DoSetCookie(manager, cookie);
    }

    // Profile.
    void ClearAllBrowsingData(KitHandle profile, std::function<void()> done) {
        if (profile) DoClearAllBrowsingData(profile, std::move(done));
    }
    void ClearAllBrowsingDataSync(KitHandle profile) {
        if (profile) DoClearAllBrowsingDataSync(profile);
    }

protected:
    virtual std::vector<KitRuntimeProblem> DoCheckRuntime() = 0;
    virtual void DoEnableHighDpiSupport() = 0;
    virtual KitHandle DoCreateEnvironment(const KitEnvironmentOptions& options) = 0;
    virtual KitHandle DoCreateController(KitHandle env, QWidget* parent) = 0;
    virtual void DoCreateControllerAsync(KitHandle env, QWidget* parent, std::function<void(KitHandle)> ready) = 0;
    virtual KitHandle DoCreateContextMenuItem(KitHandle env, const std::string& label) = 0;
    virtual void DoSetVisible(KitHandle c, bool visible) = 0;
    virtual void DoSetBounds(KitHandle c, const QRect& bounds) = 0;
    virtual void DoClose(KitHandle c) = 0;
    virtual void DoNavigate(KitHandle c, const std::string& url) = 0;
    virtual void DoGoBack(KitHandle c) = 0;
    virtual void DoGoForward(KitHandle c) = 0;
    virtual void DoReload(KitHandle c) = 0;
    virtual void DoStop(KitHandle c) = 0;
    virtual std::string DoUrl(KitHandle c) = 0;
    virtual std::string DoDocumentTitle(KitHandle c) = 0;
    virtual std::string DoUserAgent(KitHandle c) = 0;
    virtual void DoSetUserAgent(KitHandle c, const std::string& agent) = 0;
    virtual KitSettings DoSettings(KitHandle c) = 0;
    virtual void DoSetSettings(KitHandle c, const KitSettings& settings) = 0;
    virtual std::optional<std::string> DoExecuteScript(KitHandle c, const std::string& script) = 0;
    virtual std::string DoCapturePreview(KitHandle c, KitImageFormat format) = 0;
    virtual KitHandle DoCookieManager(KitHandle c) = 0;
    virtual KitHandle DoProfile(KitHandle c) = 0;
    virtual void DoOpenTaskManager(KitHandle c) = 0;
    virtual bool DoIsDownloadDialogOpen(KitHandle c) = 0;
    virtual void DoOpenDownloadDialog(KitHandle c) = 0;
    virtual void DoCloseDownloadDialog(KitHandle c) = 0;
    virtual void DoAttach(KitHandle c, KitEvent event, KitEventHandler handler) = 0;
    virtual KitHandle DoGetDeferral(KitHandle request) = 0;
    virtual void DoSetHandled(KitHandle request, bool handled) = 0;
    virtual void DoSetNewWindow(KitHandle request, KitHandle controller) = 0;
    virtual void DoCompleteDeferral(KitHandle deferral) = 0;
    virtual void DoAppendMenuItem(KitHandle menu, KitHandle item) = 0;
    virtual void DoAttachItemSelected(KitHandle item, std::function<void()> selected) = 0;
    virtual void DoReleaseObject(KitHandle object) = 0;
    virtual std::string DoMessageAsJson(KitHandle message) = 0;
    virtual std::vector<KitCookie> DoCookies(KitHandle manager, const std::string& url) = 0;
    virtual void DoSetCookie(KitHandle manager, const KitCookie& cookie) = 0;
    virtual void DoClearAllBrowsingData(KitHandle profile, std::function<void()> done) = 0;
    virtual void DoClearAllBrowsingDataSync(KitHandle profile) = 0;
};

// The kit library's two entry points (extern "C", resolved by name).
using BrowserKitVersionFunction = int (*)();
using BrowserKitInstanceFunction = BrowserKit* (*)();
inline constexpr const char* kBrowserKitVersionSymbol = "CorvantaBrowserKitVersion";
inline constexpr const char* kBrowserKitInstanceSymbol = "CorvantaBrowserKitInstance";

}  // namespace corvanta
