/*
 * Opens the browser window on the UI thread and makes the caller wait until it is gone. A call on
 * the UI thread runs a nested event loop; one from another thread queues the opening and blocks on
 * a future. Both go through OpenOrJoin, whose callback fires on the window's destruction, when the
 * destructor has already stored the cookies to return.
 */
#include "browser/OpenBrowser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <functional>
#include <future>
#include <memory>

#include "browser/BrowserWindow.h"

namespace corvanta {

namespace {

// Touched on the UI thread only.
struct BrowserState {
    BrowserKit* kit = nullptr;
    BrowserSettings settings;
    QPointer<BrowserWindow> window;
};

BrowserState& State() {
    static BrowserState state;
    return state;
}

bool OnUiThread() { return QThread::currentThread() == qApp->thread(); }

// Opens the window, or brings the open one to the front, and calls `closed` once it is gone
// (or the program ends first). UI thread only.
void OpenOrJoin(const std::string& url, const std::string& caption, const std::string& cookies, bool clearData,
                std::function<void()> closed) {
    BrowserState& state = State();
    if (!state.kit) {
        closed();
        return;
    }
    if (!state.window) {
        BrowserOpenRequest request;
        request.url = url;
        request.caption = caption.empty() ? "浏览器" : caption;
        request.cookieText = cookies;
        request.cookieDomain = state.settings.cookieDomain;
        request.clearData = clearData;
        state.window = new BrowserWindow(*state.kit, state.settings, std::move(request));
        state.window->show();
    } else {
        // The window keeps its page: this call's address, caption, cookies and clearData are not
        // used.
        state.window->raise();
        state.window->activateWindow();
    }
    // Destruction and program end can both fire. Emptying the function before the call lets only
    // the first through, as a second set_value on the promise would throw.
    auto once = std::make_shared<std::function<void()>>(std::move(closed));
    auto fire = [once] {
        if (*once) std::exchange(*once, nullptr)();
    };
    QObject::connect(state.window, &QObject::destroyed, qApp, fire);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, state.window, fire);
}

}  // namespace

std::string OpenBrowser(const std::string& url, const std::string& caption, const std::string& cookiesToPlant,
                        bool clearData) {
    if (!QCoreApplication::instance()) return CapturedCookies();
    if (OnUiThread()) {
        // The caller's stack stays put while every window goes on working.
        QEventLoop loop;
        bool closed = false;
        OpenOrJoin(url, caption, cookiesToPlant, clearData, [&] {
            closed = true;
            loop.quit();
        });
        // Without a kit the callback has already run, and exec would then wait for a quit that
        // came too early.
        if (!closed) loop.exec();
        return CapturedCookies();
    }
    // Another thread waits without holding the UI thread: the window opens there on its own.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = result->get_future();
    QMetaObject::invokeMethod(
        qApp,
        [=] {
            OpenOrJoin(url, caption, cookiesToPlant, clearData, [result] { result->set_value(CapturedCookies()); });
        },
        Qt::QueuedConnection);
    return future.get();
}

bool RaiseBrowserWindow() {
    if (!QCoreApplication::instance()) return false;
    bool open = false;
    auto raise = [&] {
        BrowserState& state = State();
        open = state.window != nullptr;
        if (open) {
            state.window->raise();
            state.window->activateWindow();
        }
    };
    if (OnUiThread()) {
        raise();
    } else {
        // Blocks until done, since raise writes to this function's locals. On the UI thread itself
        // this would deadlock, hence the direct call above.
        QMetaObject::invokeMethod(qApp, raise, Qt::BlockingQueuedConnection);
    }
    return open;
}

void InstallBrowser(BrowserKit* kit, BrowserSettings settings) {
    State().kit = kit;
    State().settings = std::move(settings);
}

// An open window keeps the copy it was given; new settings count from the next one.
void SetBrowserSettings(BrowserSettings settings) { State().settings = std::move(settings); }

}  // namespace corvanta
