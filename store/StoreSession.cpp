/*
 * Keeps the cookie text behind an atomic shared pointer: replacing it publishes a new string,
 * while readers keep the one they loaded.
 */
#include "store/StoreSession.h"

#include "net/TextBetween.h"
#include "store/ConsoleRequests.h"

namespace corvanta {

std::shared_ptr<const std::string> StoreSession::Snapshot() const { return cookie_.load(); }

void StoreSession::Replace(std::string cookie) {
    cookie_.store(std::make_shared<const std::string>(std::move(cookie)));
}

StoreSession& ProcessStoreSession() {
    static StoreSession session;
    return session;
}

std::string CsrfToken(std::string_view cookie) {
    // The closing ";" lets a last cookie without a separator be found too.
    std::string closed(cookie);
    closed += ';';
    return TextBetween(closed, "KS-CSRF-Token=", ";");
}

std::string RefreshStoreSession(StoreSession& session, const StoreConfig& config) {
    // The request works on a copy, so other threads see the old cookies until Replace publishes
    // the whole new text.
    std::string cookie = session.Cookie();
    CsrfRefreshRequest(config, cookie);
    session.Replace(cookie);
    return cookie;
}

}  // namespace corvanta
