#pragma once
// One console request with the shared failure rules, read as JSON. `failure` is a short reason
// for a status cell or a message, empty when the request was answered with JSON; `error` is the
// console's own error text ("error_msg", or a "result" other than 1), empty for a normal answer.
#include <functional>
#include <string>

#include "json/JsonDocument.h"
#include "net/PageFetch.h"

namespace corvanta {

// The console's "result" for a session it no longer accepts (logged out, or expired), which it
// sends with an "error_msg" telling the seller to log in again.
inline constexpr std::string_view kConsoleNotLoggedIn = "109";

struct ConsoleAnswer {
    JsonDocument document;
    std::string failure;
    std::string error;
    // A write whose answer was lost or could not be read: the console may have done it.
    bool outcomeUnknown = false;
    // What went wrong, the transport's reason first; empty for a normal answer.
    std::string Problem() const { return failure.empty() ? error : failure; }
    // The console answered that the login is no longer valid.
    bool LoginExpired() const;
};

ConsoleAnswer ReadConsoleAnswer(const std::function<std::string(int& status)>& send, int retryPauseMs,
                                RetryRule rule = RetryRule::Read);

}  // namespace corvanta
