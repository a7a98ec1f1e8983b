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
    if (!door_.open) return;
    const std::string before = session_.Cookie();
    browserOpen_ = true;
    std::string captured;
    try {
        captured = door_.open(StoreLoginUrl(config_), std::string(store::kLoginWindowCaption));
    } catch (...) {
        browserOpen_ = false;
        throw;
    }
    browserOpen_ = false;
    // The very text the session already holds brings nothing new (a browser with nothing to
    // give hands back what it gave before): the session, its token and the saved text stay.
    if (captured == before) return;
    session_.Replace(std::move(captured));
    const std::string merged = RefreshStoreSession(session_, config_);
    secrets_.Write(SecretStore::kCookie, merged);
}

}  // namespace corvanta
