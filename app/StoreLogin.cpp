/*
 * Runs the store login and puts its result into use. Run takes cookie text from the browser door,
 * or from a file when there is no browser, and both paths end in Adopt. Adopt lets
 * HoldsConsoleSession decide whether the text replaces the shared session and is saved.
 */
#include "app/StoreLogin.h"

#include <algorithm>

#include "platform/WindowPort.h"
#include "secrets/SecretStore.h"
#include "store/StoreControls.h"
#include "store/StoreSession.h"

namespace corvanta {

StoreLogin::StoreLogin(BrowserDoor door, StoreConfig config, StoreSession& session, SecretStore& secrets)
    : door_(std::move(door)), config_(std::move(config)), session_(session), secrets_(secrets) {}

bool HoldsConsoleSession(std::string_view cookieText) {
    while (!cookieText.empty()) {
        const std::size_t end = std::min(cookieText.find(';'), cookieText.size());
        std::string_view piece = cookieText.substr(0, end);
        // The last piece has no semicolon, so end equals the size and end + 1 would run past it:
        // for "a=1", 3 is removed, not 4.
        cookieText.remove_prefix(std::min(end + 1, cookieText.size()));
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        const std::size_t equals = piece.find('=');
        // A non-matching piece only moves the search on, as does an empty or "deleted" value, so a
        // later usable cookie of the same name still counts.
        if (equals == std::string_view::npos || piece.substr(0, equals) != kConsoleSessionCookie) continue;
        std::string_view value = piece.substr(equals + 1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        // A logout leaves the cookie behind with this value.
        if (!value.empty() && value != "deleted") return true;
    }
    return false;
}

void StoreLogin::Run(WindowPort& window) {
    if (browserOpen_) {
        if (door_.raiseIfOpen) door_.raiseIfOpen();
        return;
    }
    if (!door_.open) {
        if (!door_.sessionFromFile) return;
        std::optional<std::string> text = door_.sessionFromFile();
        if (text) Adopt(window, std::move(*text));
        return;
    }
    // Set before the door opens, so a call arriving while open is still running raises the window
    // instead of opening a second one.
    browserOpen_ = true;
    std::string captured;
    try {
        const std::string plant = door_.plant ? door_.plant() : std::string();
        captured = door_.open(StoreLoginUrl(config_), std::string(store::kLoginWindowCaption), plant);
    } catch (...) {
        // Without this reset a failed open would leave every later click trying to raise a window.
        browserOpen_ = false;
        throw;
    }
    browserOpen_ = false;
    Adopt(window, std::move(captured));
}

void StoreLogin::Adopt(WindowPort& window, std::string captured) {
    // A window closed before logging in (or a file without a login) would replace a working
    // session with none, and every store button would fail until the next login.
    if (!HoldsConsoleSession(captured)) {
        window.Notify(kLoginKept);
        return;
    }
    session_.Replace(std::move(captured));
    // The refresh works on the session just replaced, so it must come second; its merged text is
    // what gets saved, not the captured one.
    const std::string merged = RefreshStoreSession(session_, config_);
    secrets_.Write(SecretStore::kCookie, merged);
    window.Notify(kLoginDone);
}

}  // namespace corvanta
