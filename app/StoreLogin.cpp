#include "app/StoreLogin.h"

#include "secrets/SecretStore.h"
#include "store/StoreControls.h"
#include "store/StoreSession.h"

namespace corvanta {

StoreLogin::StoreLogin(BrowserDoor door, StoreConfig config, StoreSession& session, SecretStore& secrets)
    : door_(std::move(door)), config_(std::move(config)), session_(session), secrets_(secrets) {}

void StoreLogin::Run() {
    if (browserOpen_) {
        if (door_.raiseIfOpen) door_.raiseIfOpen();
        return;
    }
    if (!door_.open) {
        if (!door_.sessionFromFile) return;
        std::optional<std::string> text = door_.sessionFromFile();
        if (text) Adopt(std::move(*text));
        return;
    }
    browserOpen_ = true;
    std::string captured;
    try {
        captured = door_.open(StoreLoginUrl(config_), std::string(store::kLoginWindowCaption));
    } catch (...) {
        browserOpen_ = false;
        throw;
    }
    browserOpen_ = false;
    // Whatever the browser holds becomes the session, also when the user closed it without
    // logging in: the refresh and the saved text then follow that capture.
    Adopt(std::move(captured));
}

void StoreLogin::Adopt(std::string captured) {
    session_.Replace(std::move(captured));
    const std::string merged = RefreshStoreSession(session_, config_);
    secrets_.Write(SecretStore::kCookie, merged);
}

}  // namespace corvanta
