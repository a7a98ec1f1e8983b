#pragma once
// The merchant-console session: the cookie text of a logged-in browser, which every store
// request sends, and the CSRF token the console keeps in one of those cookies.
//
// Written on the UI thread (start-up, the login) and read by workers at every request. A read
// takes an immutable snapshot: a login while a feature runs applies from its next request,
// and a worker never sees a half-written or freed text.
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "store/StoreConfig.h"

namespace corvanta {

class StoreSession {
public:
    StoreSession() = default;
    explicit StoreSession(std::string cookie) { Replace(std::move(cookie)); }
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    std::shared_ptr<const std::string> Snapshot() const;
    std::string Cookie() const { return *Snapshot(); }
    void Replace(std::string cookie);

private:
    std::atomic<std::shared_ptr<const std::string>> cookie_{std::make_shared<const std::string>()};
};

// The program's one session, alive until the process ends.
StoreSession& ProcessStoreSession();

// The value of the "KS-CSRF-Token" cookie of a cookie text: from just after the first
// "KS-CSRF-Token=" (case-sensitive) up to the next ";" or the end. Empty when there is none.
std::string CsrfToken(std::string_view cookie);

// Announces the session to the console's CSRF refresh and merges the cookies the answer sets
// into it (`MergeCookies`): the merged text replaces the session and is returned. A failed
// refresh still normalises the text the same way.
std::string RefreshStoreSession(StoreSession& session, const StoreConfig& config);

}  // namespace corvanta
